// TSound: the asset of one sound file. It holds the file's source of samples and the sound's
// group, and makes the voices the sound manager services. `LoadSound` turns a request such as
// "sfx/door?group=2,inmemory" into a shared sound: "group=" picks the group (0 without it),
// "inmemory" keeps the file in memory (decoded at load when short) instead of streaming it.
#pragma once

#include <memory>

#include "core/assets/asset.h"
#include "core/text/string.h"

namespace KS50 {

class TSoundDataSource;
class TSoundInstance;

class TSound : public TAsset {
public:
    TSound(const TString& fileName, int group, bool inMemory);
    ~TSound() override;

    static TAssetClassId ClassId() { return reinterpret_cast<TAssetClassId>(&TSound::ClassId); }
    const char* GetClassName() const override { return "TSound"; }
    bool IsKindOf(TAssetClassId id) const override {
        return id == ClassId() || TAsset::IsKindOf(id);
    }
    bool IsA(TAssetClassId id) const override { return IsKindOf(id); }

    // Builds the source of samples on the loader thread; the loader sets the load state from
    // the result.
    bool LoadData() override;

    // A new voice, started and handed to the manager; empty unless the sound loaded (a load
    // that is still "not loaded" is done here first).
    std::shared_ptr<TSoundInstance> Play(bool loop, float fadeIn);
    // Seconds; loads first when not yet loaded; 0 without a source.
    float GetLength();
    // Kills every voice of this sound at once.
    void Stop();

    std::shared_ptr<TSound> GetSharedThis();
    std::shared_ptr<TSoundDataSource> GetDataSource() const;
    TString GetFileName() const { return fileName_; }
    int GetGroup() const { return group_; }
    bool IsInMemory() const { return inMemory_; }

private:
    int group_;
    TString fileName_;
    bool inMemory_;
    // Set by LoadData before the load state becomes "loaded"; read only after that.
    std::shared_ptr<TSoundDataSource> source_;
};

// The sound for a request, registered under the request as written; empty when no file is
// found (nothing logged). With `loadNow` it is loaded before the call returns, else queued.
std::shared_ptr<TSound> LoadSound(const TString& request, bool loadNow);

// The name itself when such a file exists, else the name with the first registered extension
// (in key order) for which a file exists, else empty.
TString FindSoundFile(const TString& name);

// The source for a file by its extension's builder, or by the first registered extension
// that names an existing file; empty when none is built.
std::shared_ptr<TSoundDataSource> CreateSoundDataSource(const TString& fileName, bool stream);

// A sound in state "not loaded", registered under the request exactly (no short forms).
std::shared_ptr<TSound> CreateSound(const TString& request, const TString& fileName, int group,
                                    bool inMemory);

// Makes the asset manager send names of ".ogg" and ".spx" files here (LoadSound, queued).
void RegisterSoundAssetMakers();

}  // namespace KS50
