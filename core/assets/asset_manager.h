// TAssetManager: the registry through which every asset is found by name. It holds weak
// references only, so an asset lives as long as its users hold it. It owns the background
// loader and walks every live asset when the graphics device is lost or reset.
#pragma once

#include <map>
#include <memory>

#include "core/assets/asset.h"
#include "core/text/string.h"

namespace KS50 {

class TLoader;

class TAssetManagerBase {
public:
    virtual void RestoreAll() = 0;
    virtual void ReleaseAll() = 0;
    virtual void QueueLoad(const TAssetPtr& asset, bool wait) = 0;
    virtual void ReleaseLater(const TAssetPtr& asset) = 0;
    virtual ~TAssetManagerBase() = default;
};

class TAssetManager : public TAssetManagerBase {
public:
    // The first manager constructed becomes the process-wide one (the platform record makes
    // it); it stops being so when it is destroyed.
    TAssetManager();
    ~TAssetManager() override;

    TAssetManager(const TAssetManager&) = delete;
    TAssetManager& operator=(const TAssetManager&) = delete;

    // The process-wide manager; null before start-up and after shutdown.
    static TAssetManager* Get();

    // Calls `Restore` on every live asset, on a copy of the registry so that restoring may
    // register or look up assets. Called after a device reset.
    void RestoreAll() override;
    // Calls `Release` on every live asset and drops entries whose asset has died. Called when
    // the device is lost or destroyed.
    void ReleaseAll() override;
    // Hands the asset to the loader (which must exist).
    void QueueLoad(const TAssetPtr& asset, bool wait) override;
    // Keeps a reference until the release list is next flushed outside the loader thread, so
    // that assets dropped by loader-thread code are destroyed on the main thread.
    void ReleaseLater(const TAssetPtr& asset) override;
    // Takes the asset out of the loader's queue; an asset not pending is ignored.
    virtual void CancelLoad(const TAssetPtr& asset);

    // The live asset registered under exactly this name (options included), else empty.
    TAssetPtr FindAsset(const TString& name);

    // Registers the asset under the name, replacing what was there. With `alsoShortNames`
    // also under the name before its "?", and (unless that ends with "]", which keeps frame
    // names such as "walk[3]" whole) under that name without its extension.
    void RegisterAsset(const TString& name, const TAssetPtr& asset, bool alsoShortNames);

    // Erases exactly that key (not its short forms); an absent name is ignored.
    void RemoveAsset(const TString& name);

    // Creates the loader thread on first use, then drops the references the loader handed
    // back. Also called by a caller waiting for a load each time it polls.
    void FlushReleaseList();

    // Creates the loader thread on first use and empties its pending list.
    void ClearPendingLoads();

    // The loader; null until the first flush or clear.
    TLoader* GetLoader() const { return loader_.get(); }

    // Stops the loader thread and drops everything it still holds (shutdown).
    void StopLoader();

private:
    void EnsureLoader();

    std::map<TString, TAssetWeak> registry_;
    std::unique_ptr<TLoader> loader_;
};

}  // namespace KS50
