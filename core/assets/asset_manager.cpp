#include "core/assets/asset_manager.h"

#include <atomic>
#include <cstring>

#include "core/assets/asset_names.h"
#include "core/assets/loader.h"
#include "core/thread/mutex.h"

namespace KS50 {

namespace {

std::atomic<TAssetManager*> gManager{nullptr};

// One process-wide registry lock, kept until the process ends: loader-thread code may still
// reach the registry while the manager is being torn down.
TMutex& RegistryLock() {
    static TMutex* lock = new TMutex();
    return *lock;
}

TString WithoutExtension(const TString& name) {
    const char* text = name.CStr();
    const char* dot = std::strrchr(text, '.');
    if (dot == nullptr) {
        return name;
    }
    return TString(text, static_cast<int>(dot - text));
}

}  // namespace

TAssetManager::TAssetManager() {
    RegistryLock();
    TAssetManager* expected = nullptr;
    gManager.compare_exchange_strong(expected, this);
}

TAssetManager::~TAssetManager() {
    ReleaseAll();
    StopLoader();
    loader_.reset();
    TAssetManager* self = this;
    gManager.compare_exchange_strong(self, nullptr);
}

TAssetManager* TAssetManager::Get() {
    return gManager.load();
}

void TAssetManager::RestoreAll() {
    std::map<TString, TAssetWeak> copy;
    {
        TLock lock(RegistryLock());
        copy = registry_;
    }
    for (auto& entry : copy) {
        if (TAssetPtr asset = entry.second.lock()) {
            asset->Restore();
        }
    }
}

void TAssetManager::ReleaseAll() {
    TLock lock(RegistryLock());
    for (auto it = registry_.begin(); it != registry_.end();) {
        auto current = it++;
        TAssetPtr asset = current->second.lock();
        if (!asset) {
            registry_.erase(current);
            continue;
        }
        asset->Release();
    }
}

void TAssetManager::QueueLoad(const TAssetPtr& asset, bool wait) {
    // Queueing before the loader exists would lose the asset; make it instead.
    EnsureLoader();
    loader_->Queue(asset, wait);
}

void TAssetManager::ReleaseLater(const TAssetPtr& asset) {
    if (!asset) {
        return;
    }
    EnsureLoader();
    loader_->ReleaseLater(asset);
}

void TAssetManager::CancelLoad(const TAssetPtr& asset) {
    if (loader_ && asset) {
        loader_->Cancel(asset);
    }
}

TAssetPtr TAssetManager::FindAsset(const TString& name) {
    TLock lock(RegistryLock());
    auto found = registry_.find(name);
    if (found == registry_.end()) {
        return nullptr;
    }
    return found->second.lock();
}

void TAssetManager::RegisterAsset(const TString& name, const TAssetPtr& asset,
                                  bool alsoShortNames) {
    TLock lock(RegistryLock());
    registry_[name] = asset;
    if (!alsoShortNames) {
        return;
    }
    const TString shortName = StripAssetOptions(name);
    registry_[shortName] = asset;
    const int length = shortName.ByteLength();
    if (length > 0 && shortName.CStr()[length - 1] == ']') {
        return;
    }
    registry_[WithoutExtension(shortName)] = asset;
}

void TAssetManager::RemoveAsset(const TString& name) {
    TLock lock(RegistryLock());
    registry_.erase(name);
}

void TAssetManager::EnsureLoader() {
    if (!loader_) {
        loader_ = std::make_unique<TLoader>();
    }
}

void TAssetManager::FlushReleaseList() {
    EnsureLoader();
    loader_->FlushReleaseList();
}

void TAssetManager::ClearPendingLoads() {
    EnsureLoader();
    loader_->ClearPending();
}

void TAssetManager::StopLoader() {
    if (!loader_) {
        return;
    }
    loader_->Stop();
    loader_->ClearPending();
    loader_->FlushReleaseList();
}

}  // namespace KS50
