// The animation asset base that 3D skeletal animations derive from, with the slot through
// which a 3D container's animation is written into its message. Only what 3D animations need.
#pragma once

#include <memory>

#include "core/assets/asset.h"
#include "core/text/string.h"

namespace KsProtoBuf {
class SkeletalAnimation;
}

namespace KS50 {

class TAnimation : public TAsset {
public:
    explicit TAnimation(const TString& name) : name_(name) {}

    static TAssetClassId ClassId() { return reinterpret_cast<TAssetClassId>(&TAnimation::ClassId); }
    const char* GetClassName() const override { return "TAnimation"; }
    // A delegate extends the class test, so an animation can answer for the asset it wraps.
    bool IsKindOf(TAssetClassId id) const override {
        if (id == ClassId() || id == TAsset::ClassId()) {
            return true;
        }
        const std::shared_ptr<TAsset> delegate = GetDelegate();
        return delegate && delegate->IsKindOf(id);
    }
    bool IsA(TAssetClassId id) const override { return id == ClassId() || id == TAsset::ClassId(); }

    virtual std::shared_ptr<TAsset> GetDelegate() const { return nullptr; }
    // Seconds.
    virtual float GetDuration() const = 0;
    // Writes the animation into a 3D container's message.
    virtual void SaveToMessage(KsProtoBuf::SkeletalAnimation& /*message*/) const {}

    const TString& GetName() const { return name_; }

private:
    TString name_;
};

}  // namespace KS50
