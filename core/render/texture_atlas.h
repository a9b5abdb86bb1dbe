// TTextureAtlas: gathers many images (whole textures and every frame of animated textures) and,
// on the asset loader's thread, packs them into a few large page textures. Once built, every
// image is found under its own name as a proxy texture pointing at its rectangle on a page,
// possibly turned by 90 degrees; identical frames of one animation share one rectangle. The
// atlas keeps a system-memory copy of each page to refill it after the device was reset.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "core/assets/asset.h"
#include "core/render/rect.h"
#include "core/render/rect_packer.h"
#include "core/text/string.h"
#include "core/thread/mutex.h"

namespace KS50 {

class TTexture;
class TAnimatedTexture;

// One image waiting for, or placed on, a page.
struct TTextureImageInfo : TImageInfo {
    std::shared_ptr<TTexture> source;  // where the pixels come from
    // The rectangle in the source; a right edge of 0 stands for the whole source.
    TRect sourceRect;
    TString name;  // the proxy's name

    // Logs a source rectangle that reaches outside the source and clamps it to the source.
    void CheckSourceRect();
};

class TTextureAtlasData {
public:
    TTextureAtlasData() = default;
    ~TTextureAtlasData();
    TTextureAtlasData(const TTextureAtlasData&) = delete;
    TTextureAtlasData& operator=(const TTextureAtlasData&) = delete;

    // The build: collects the images, makes pages until none is left waiting, then lets each
    // animated texture take its frames from the proxies. False when the loader was asked to
    // stop (what was built so far stays valid) or a page could not be made.
    bool Process();
    // Turns the queued textures and every frame of the queued animations into waiting images.
    void BuildTextures();
    // Makes one page from the waiting images. False when the build must end: the loader was
    // asked to stop or no page texture could be made.
    bool BuildPage();
    // Copies the source rectangle of `source` turned by 90 degrees into the placement
    // rectangle of the page; rectangles reaching outside either texture are logged and cut.
    static void CopyPixelsRotated(const TRect& placement, const std::shared_ptr<TTexture>& page,
                                  const TRect& sourceRect, const std::shared_ptr<TTexture>& source);

    void Release();
    void Restore();

    std::deque<std::shared_ptr<TTexture>> textures;
    std::deque<std::shared_ptr<TAnimatedTexture>> animations;
    std::list<std::shared_ptr<TAnimatedTexture>> keptAnimations;
    std::list<std::shared_ptr<TTexture>> proxies;
    std::vector<TImageInfo*> images;  // owned TTextureImageInfo records
    // Frames that share the placement of an earlier frame: (alias, target), both owned.
    std::list<std::pair<TTextureImageInfo*, TTextureImageInfo*>> aliases;
    std::vector<std::shared_ptr<TTexture>> pages;
    // One copy per page, page width x page height pixels, rows top to bottom.
    std::vector<std::vector<uint32_t>> pageCopies;
    TMutex lock;
    // Read by the main thread while the loader thread counts.
    std::atomic<int32_t> totalSteps{0};
    std::atomic<int32_t> doneSteps{0};
    std::atomic<bool> started{false};

private:
    bool PlaceImages(int count, const std::shared_ptr<TTexture>& page);
    void AddProxy(const TString& imageName, const std::shared_ptr<TTexture>& page,
                  const TImageInfo& placement);
    void KeepPageCopy(const std::shared_ptr<TTexture>& page);
    void DropUnplaceableImages();
    void DropImage(size_t index, const char* why);
    void StepDone(int32_t amount, int32_t margin);
};

class TTextureAtlas : public TAsset {
public:
    TTextureAtlas();
    ~TTextureAtlas() override;

    static TAssetClassId ClassId() {
        return reinterpret_cast<TAssetClassId>(&TTextureAtlas::ClassId);
    }
    const char* GetClassName() const override { return "TTextureAtlas"; }
    bool IsKindOf(TAssetClassId id) const override {
        return id == ClassId() || TAsset::IsKindOf(id);
    }

    void Release() override;
    void Restore() override;
    // The build, on the loader thread.
    bool LoadData() override;
    // Done steps over total steps once started; 0 before, and while there is nothing to do.
    virtual float GetProgress();

    // Registered under the name, or "atlas:<address in hex>" when it is empty; not loaded yet.
    static std::shared_ptr<TTextureAtlas> Create(const TString& name);

    // Adds an image or an animated texture by asset name; a name that is neither is ignored.
    void AddImage(const TString& name);
    // Starts the build once; with `wait` loads the images first and returns after the build.
    void LoadAll(bool wait);

    TTextureAtlasData& GetData() { return *data_; }
    const TString& GetName() const { return name_; }

private:
    std::unique_ptr<TTextureAtlasData> data_;
    TString name_;
    TString registeredName_;
};

}  // namespace KS50
