// TAsset: the base of every resource the framework loads by name (textures, animations,
// sounds, scripts, 3D files). Assets are owned by shared pointers, registered by name in the
// asset manager through weak references, and filled by `LoadData` on the loader thread.
#pragma once

#include <atomic>
#include <memory>

namespace KS50 {

// A class token: the address of a class's own `ClassId` function. Compared for identity only.
using TAssetClassId = const void*;

// Load states of an asset.
constexpr int kAssetNotLoaded = 0;  // also: queued and not yet tried
constexpr int kAssetLoaded = 1;
constexpr int kAssetFailed = 2;

class TAsset : public std::enable_shared_from_this<TAsset> {
public:
    TAsset() = default;
    TAsset(const TAsset&) = delete;
    TAsset& operator=(const TAsset&) = delete;

    // Each class's body names its own address, so no two bodies are alike and no linker or
    // compiler folding can give two classes one token.
    static TAssetClassId ClassId() { return reinterpret_cast<TAssetClassId>(&TAsset::ClassId); }

    virtual const char* GetClassName() const { return "TAsset"; }
    virtual bool IsKindOf(TAssetClassId id) const { return id == ClassId(); }
    virtual bool IsA(TAssetClassId id) const { return IsKindOf(id); }
    virtual ~TAsset() = default;

    // Frees what depends on the graphics device before the device is reset or lost.
    virtual void Release() {}
    // Rebuilds it once the device is back.
    virtual void Restore() {}
    // Reads the asset's file and builds its content; runs on the loader thread.
    virtual bool LoadData() { return false; }

    // Empty when no shared pointer owns the asset (it cannot be queued then).
    std::shared_ptr<TAsset> GetSharedThis();

    // Always loads again: the state returns to "not loaded" even for a loaded or failed asset.
    // With `wait` the call returns once the loader has tried the asset (or at once on the
    // loader thread itself, or when there is no device).
    void Load(bool wait);
    void LoadNow() { Load(true); }

    int GetLoadState() const { return loadState_.load(std::memory_order_acquire); }
    void SetLoadState(int state) { loadState_.store(state, std::memory_order_release); }

    // Loads on first use: only while the state is "not loaded", so a failed asset is not
    // retried by mere use.
    void EnsureLoaded() {
        if (GetLoadState() == kAssetNotLoaded) {
            LoadNow();
        }
    }

private:
    // Written by the loader thread, polled by waiting threads.
    std::atomic<int> loadState_{kAssetNotLoaded};
};

using TAssetPtr = std::shared_ptr<TAsset>;
using TAssetWeak = std::weak_ptr<TAsset>;

// Casts between shared asset pointers go through the class tokens, never through RTTI, so
// that a class answers for exactly the bases it lists.
template <class T>
std::shared_ptr<T> AssetCast(const std::shared_ptr<TAsset>& asset) {
    if (asset && asset->IsKindOf(T::ClassId())) {
        return std::static_pointer_cast<T>(asset);
    }
    return nullptr;
}

}  // namespace KS50
