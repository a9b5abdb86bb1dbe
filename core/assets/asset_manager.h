// TAssetManager: the registry through which every asset is found by name. It holds weak
// references only, so an asset lives as long as its users hold it. It owns the background
// loader and walks every live asset when the graphics device is lost or reset.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>

#include "core/assets/asset.h"
#include "core/text/string.h"

namespace KS50 {

class TLoader;

// Makes the asset for a file name with its extension, followed by the request's options
// ("pics/a.png?alpha"); empty when it cannot.
using TAssetMaker = TAssetPtr (*)(const TString& fileAndOptions);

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
    // register or look up assets. Called after a device reset, which is then over: the loader
    // goes back to the loads that the reset interrupted.
    void RestoreAll() override;
    // Calls `Release` on every live asset and drops entries whose asset has died. Called when
    // the device is lost or destroyed. Only while the loader is paused are the assets released
    // under the registry lock; otherwise a load holding the renderer's lock and waiting for
    // the registry would wait for ever on a release waiting for the renderer's lock.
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

    // The asset for a request name ("path<object>?options"): the registered one, else one made
    // from the file that `FindAssetFile` finds, by the maker of its extension, and registered
    // with its short names. `load` loads it at once when it is not loaded yet; `quiet` keeps a
    // name that finds no file out of the log. With an object part the container is registered
    // and looked up under the name without that part, and the result is the container's object.
    TAssetPtr LoadAsset(const TString& name, bool load, bool quiet);

    // The maker for a file extension (compared exactly, without the dot); a null maker removes
    // it. Textures, animated textures and scripts have theirs from the start; other kinds add
    // theirs as they come.
    static void SetMaker(const TString& extension, TAssetMaker maker);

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
    // Whether the loader cannot be inside a load: none, stopped, or held by the calling thread
    // while the device is gone.
    bool IsLoaderPaused() const;

    // Hashed: a look-up is one hash and about one comparison, where a tree of tens of
    // thousands of names costs some fifteen comparisons of long, alike paths. The walks over
    // every entry (device loss and reset) sort the names to keep their key order.
    struct TNameHash {
        // Not noexcept: the standard library then keeps each entry's hash beside it, and a
        // look-up does not hash every name it passes in a bucket again.
        std::size_t operator()(const TString& name) const;
    };
    using TRegistry = std::unordered_map<TString, TAssetWeak, TNameHash>;

    TRegistry registry_;
    std::unique_ptr<TLoader> loader_;
};

// The name itself when such a file exists, else the name with the first standard extension
// that makes one (".xml" and ".anm" first: a description wins over an image of the same base
// name), else empty.
TString FindAssetFile(const TString& name);

}  // namespace KS50
