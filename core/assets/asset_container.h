// TAssetContainer: an asset file that holds named objects, such as a 3D container's cameras,
// meshes, models and animations. A request "room.p3d<cam>" gives the object "cam" of the
// container "room.p3d"; the container kinds derive from this class so that the asset manager
// can ask any of them for an object.
#pragma once

#include "core/assets/asset.h"
#include "core/text/string.h"

namespace KS50 {

class TAssetContainer : public TAsset {
public:
    static TAssetClassId ClassId() {
        return reinterpret_cast<TAssetClassId>(&TAssetContainer::ClassId);
    }
    const char* GetClassName() const override { return "TAssetContainer"; }
    bool IsKindOf(TAssetClassId id) const override {
        return id == ClassId() || TAsset::IsKindOf(id);
    }

    // The object held under that name (given without angle brackets); empty when the
    // container holds none.
    virtual TAssetPtr FindObject(const TString& objectName) = 0;
};

}  // namespace KS50
