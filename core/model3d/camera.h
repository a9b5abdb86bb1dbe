// Cameras: a name and one matrix read from a model file, handed out as stored. Cameras live in
// their container's camera list only; they are not registered under a key of their own.
#pragma once

#include <memory>

#include "core/assets/asset.h"
#include "core/math/matrix.h"
#include "core/text/string.h"

namespace KsProtoBuf {
class Camera;
}

namespace KS50 {

class TCamera : public TAsset {
public:
    // Complete when made: the load state is "loaded".
    explicit TCamera(const TString& name) : name_(name) { SetLoadState(kAssetLoaded); }

    static TAssetClassId ClassId() { return reinterpret_cast<TAssetClassId>(&TCamera::ClassId); }
    const char* GetClassName() const override { return "TCamera"; }
    bool IsKindOf(TAssetClassId id) const override {
        return id == ClassId() || TAsset::IsKindOf(id);
    }

    virtual const TMat4& GetMatrix() const = 0;
    virtual void SetMatrix(const TMat4& matrix) = 0;
    virtual void SaveToMessage(KsProtoBuf::Camera* message) const = 0;

    const TString& GetName() const { return name_; }

private:
    TString name_;
};

class TCameraImpl : public TCamera {
public:
    using TCamera::TCamera;

    static TAssetClassId ClassId() {
        return reinterpret_cast<TAssetClassId>(&TCameraImpl::ClassId);
    }
    const char* GetClassName() const override { return "TCameraImpl"; }
    bool IsKindOf(TAssetClassId id) const override {
        return id == ClassId() || TCamera::IsKindOf(id);
    }

    // Always makes one; an absent matrix reads as all zeros. The base name is not used.
    static std::shared_ptr<TCameraImpl> CreateFromMessage(const TString& baseName,
                                                          const KsProtoBuf::Camera& message);

    bool LoadData() override { return GetLoadState() == kAssetLoaded; }
    const TMat4& GetMatrix() const override { return matrix_; }
    void SetMatrix(const TMat4& matrix) override { matrix_ = matrix; }
    void SaveToMessage(KsProtoBuf::Camera* message) const override;

private:
    TMat4 matrix_;
};

}  // namespace KS50
