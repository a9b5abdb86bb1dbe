/*
 * Turns a sound request into a registered TSound, and that sound into playing voices. LoadSound
 * splits off the options, looks for the request among the registered assets, and only when that
 * fails searches for a file, registers a new sound and loads or queues it. Loading ends in
 * LoadData, which takes the source from the builder for the file's extension. Play and GetLength
 * load on demand and touch source_ only once the load state is "loaded". Both managers are
 * optional: the code that asks for one tests it for null.
 */
#include "core/sound/sound.h"

#include "core/assets/asset_manager.h"
#include "core/debug/log.h"
#include "core/files/file_index.h"
#include "core/sound/sound_data_source.h"
#include "core/sound/sound_instance.h"
#include "core/sound/sound_manager.h"
#include "core/text/format.h"

namespace KS50 {

namespace {

constexpr const char* kNoValidFile = "TSound Loader: No valid sound file found: %s";
constexpr const char* kGroupOption = "group=";
constexpr const char* kInMemoryOption = "inmemory";
const char* const kSoundExtensions[] = {"ogg", "spx"};

TAssetPtr MakeSoundAsset(const TString& fileAndOptions) {
    return LoadSound(fileAndOptions, false);
}

}  // namespace

TSound::TSound(const TString& fileName, int group, bool inMemory)
    : group_(group), fileName_(fileName), inMemory_(inMemory) {}

TSound::~TSound() = default;

bool TSound::LoadData() {
    // The state is the loader's to set: only it knows whether this load stands or overlapped
    // a device reset and is done again, and a sound seen "loaded" before that would be read
    // while its source is built anew.
    source_ = CreateSoundDataSource(fileName_, !inMemory_);
    if (source_) {
        return true;
    }
    Log(Format(kNoValidFile, fileName_));
    return false;
}

std::shared_ptr<TSoundInstance> TSound::Play(bool loop, float fadeIn) {
    EnsureLoaded();
    // A wait for the loader can end before the load does: only a loaded sound has a source.
    if (GetLoadState() != kAssetLoaded || !source_) {
        return nullptr;
    }
    auto voice = std::make_shared<TSoundInstance>(GetSharedThis(), loop);
    voice->AttachOwner();
    TSoundManager* manager = TSoundManager::Get();
    // Set before Start so that the voice does not begin at a level other than its group's. Without
    // a manager it plays at full level and is registered nowhere.
    voice->SetGroupVolume(manager != nullptr ? manager->GetEffectiveVolume(group_) : 1.0f);
    voice->Start(fadeIn);
    if (manager != nullptr) {
        manager->AddInstance(voice);
    }
    return voice;
}

float TSound::GetLength() {
    EnsureLoaded();
    if (GetLoadState() != kAssetLoaded || !source_) {
        return 0.0f;
    }
    return source_->GetDuration();
}

void TSound::Stop() {
    if (TSoundManager* manager = TSoundManager::Get()) {
        manager->KillSound(GetSharedThis());
    }
}

std::shared_ptr<TSound> TSound::GetSharedThis() {
    return std::static_pointer_cast<TSound>(TAsset::GetSharedThis());
}

std::shared_ptr<TSoundDataSource> TSound::GetDataSource() const {
    // Unlike Play and GetLength, this starts no load: until the state is "loaded" the caller gets
    // null, even if LoadData has already set source_.
    return GetLoadState() == kAssetLoaded ? source_ : nullptr;
}

std::shared_ptr<TSound> LoadSound(const TString& request, bool loadNow) {
    if (request.IsEmpty()) {
        return nullptr;
    }
    int group = 0;
    bool inMemory = false;
    TString filePart = request;
    const int question = request.FindChar('?');
    if (question >= 0) {
        const TString groupOption(kGroupOption);
        // For "sfx/door?group=2,inmemory" question is 8 and at is 9, so ToInt gets the text from
        // index 15, "2,inmemory", and has to stop at the comma. Without the option group stays 0.
        const int at = request.Find(groupOption, 0, question);
        if (at >= 0) {
            group = request.Substring(at + groupOption.Length(), -1).ToInt();
        }
        inMemory = request.Find(kInMemoryOption, 0, question) >= 0;
        filePart = request.Substring(0, question);
    }
    TAssetManager* assets = TAssetManager::Get();
    if (assets != nullptr) {
        // The whole request is the key, options included, so the same file asked for with another
        // group becomes a TSound of its own.
        if (std::shared_ptr<TSound> found = AssetCast<TSound>(assets->FindAsset(request))) {
            return found;
        }
    }
    const TString fileName = FindSoundFile(filePart);
    // Nothing has been registered at this point, so a later request searches for the file again.
    if (fileName.IsEmpty()) {
        return nullptr;
    }
    std::shared_ptr<TSound> sound = CreateSound(request, fileName, group, inMemory);
    if (loadNow) {
        sound->EnsureLoaded();
    } else {
        sound->Load(false);
    }
    return sound;
}

TString FindSoundFile(const TString& name) {
    if (FileExists(name)) {
        return name;
    }
    for (const TString& extension : GetSoundDataSourceExtensions()) {
        const TString candidate = name + "." + extension;
        if (FileExists(candidate)) {
            return candidate;
        }
    }
    return TString();
}

std::shared_ptr<TSoundDataSource> CreateSoundDataSource(const TString& fileName, bool stream) {
    const int dot = fileName.FindChar('.', kStringReverse);
    if (dot >= 0) {
        if (TSoundDataSourceBuilder* builder =
                FindSoundDataSourceBuilder(fileName.Substring(dot + 1, -1))) {
            return builder->Build(fileName, stream);
        }
    }
    // Reached when the name has no dot, or no builder is registered for what follows the last one.
    // For "door.v2" with "door.v2.ogg" on disk, the "ogg" builder gets "door.v2" and its Open
    // appends the ending itself.
    for (const TString& extension : GetSoundDataSourceExtensions()) {
        if (FileExists(fileName + "." + extension)) {
            return FindSoundDataSourceBuilder(extension)->Build(fileName, stream);
        }
    }
    return nullptr;
}

std::shared_ptr<TSound> CreateSound(const TString& request, const TString& fileName, int group,
                                    bool inMemory) {
    auto sound = std::make_shared<TSound>(fileName, group, inMemory);
    if (TAssetManager* assets = TAssetManager::Get()) {
        assets->RegisterAsset(request, sound, false);
    }
    return sound;
}

void RegisterSoundAssetMakers() {
    for (const char* extension : kSoundExtensions) {
        TAssetManager::SetMaker(extension, &MakeSoundAsset);
    }
}

}  // namespace KS50
