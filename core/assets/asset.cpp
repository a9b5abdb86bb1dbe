#include "core/assets/asset.h"

#include "core/assets/asset_manager.h"

namespace KS50 {

std::shared_ptr<TAsset> TAsset::GetSharedThis() {
    return weak_from_this().lock();
}

void TAsset::Load(bool wait) {
    SetLoadState(kAssetNotLoaded);
    TAssetManager* manager = TAssetManager::Get();
    std::shared_ptr<TAsset> self = GetSharedThis();
    // Without a manager or an owner there is no loader to hand the asset to; it stays
    // "not loaded" and its next use asks again.
    if (manager == nullptr || !self) {
        return;
    }
    manager->QueueLoad(self, wait);
}

}  // namespace KS50
