// Skeletal animation: evenly spaced keys of rotation, translation and scale per animated bone.
// An animation only answers samples; all playback state lives in the caller's animation
// states, which the skeleton reads at every draw of a skinned model.
#pragma once

#include <memory>
#include <vector>

#include "core/math/vector.h"
#include "core/assets/animation.h"
#include "core/text/string.h"

namespace KS50 {

// One animated bone. Every key list is as long as the rotation keys.
struct TAnimationChannel {
    TString name;  // the node identifier of the bone
    std::vector<TVec4> rotations;
    std::vector<TVec3> translations;
    std::vector<TVec3> scales;
};

class T3dAnimation : public TAnimation {
public:
    using TAnimation::TAnimation;

    static TAssetClassId ClassId() {
        return reinterpret_cast<TAssetClassId>(&T3dAnimation::ClassId);
    }
    bool IsKindOf(TAssetClassId id) const override {
        return id == ClassId() || TAnimation::IsKindOf(id);
    }

    // Writes the pose of the bone at the time (clamped to the animation) and returns true
    // when the animation moves that bone; false, outputs untouched, otherwise.
    virtual bool Sample(const TString& boneId, float time, TVec4& rotation, TVec3& translation,
                        TVec3& scale) const = 0;
    virtual float GetFrameRate() const = 0;
};

class TSkeletalAnimation : public T3dAnimation {
public:
    // Channels without keys are dropped; longer key lists are cut to the shortest (logged).
    TSkeletalAnimation(const TString& name, const std::vector<TAnimationChannel>& channels,
                       float duration);

    static TAssetClassId ClassId() {
        return reinterpret_cast<TAssetClassId>(&TSkeletalAnimation::ClassId);
    }
    const char* GetClassName() const override { return "TSkeletalAnimation"; }
    bool IsKindOf(TAssetClassId id) const override {
        return id == ClassId() || T3dAnimation::IsKindOf(id);
    }
    bool IsA(TAssetClassId id) const override { return IsKindOf(id); }

    // The animation of the message, registered under its key.
    static std::shared_ptr<TSkeletalAnimation> CreateFromMessage(
        const TString& baseName, const KsProtoBuf::SkeletalAnimation& message);

    bool LoadData() override { return GetLoadState() == kAssetLoaded; }
    float GetDuration() const override { return duration_; }
    void SaveToMessage(KsProtoBuf::SkeletalAnimation& message) const override;
    // A duration of 0 or below samples key 0.
    bool Sample(const TString& boneId, float time, TVec4& rotation, TVec3& translation,
                TVec3& scale) const override;
    float GetFrameRate() const override;
    // The key count of the first channel with at least two keys; 0 when none has.
    int CountKeys() const;

    const std::vector<TAnimationChannel>& GetChannels() const { return channels_; }

private:
    std::vector<TAnimationChannel> channels_;
    float duration_;
};

// One entry of the list a model is drawn with: an animation, its weight and the time at which
// it is sampled. The caller makes the concrete state, with a clock of its own.
class TAnimationState {
public:
    TAnimationState(const std::shared_ptr<TAnimation>& animation, float weight)
        : animation_(animation), weight_(weight) {}
    virtual ~TAnimationState() = default;
    // Advances the state; called once per posing of a skeleton.
    virtual void Update() = 0;
    // Seconds; read once per bone, so it must not change the state.
    virtual float GetTime() const = 0;

    const std::shared_ptr<TAnimation>& GetAnimation() const { return animation_; }
    void SetAnimation(const std::shared_ptr<TAnimation>& animation) { animation_ = animation; }
    float GetWeight() const { return weight_; }
    void SetWeight(float weight) { weight_ = weight; }

private:
    std::shared_ptr<TAnimation> animation_;
    float weight_;
};

// The asset as a 3D animation (itself, or what its delegate is), else empty.
std::shared_ptr<T3dAnimation> CastTo3dAnimation(const TAssetPtr& asset);

// Spherical interpolation along the shorter arc; near-parallel rotations are interpolated
// linearly and normalised.
TVec4 QuatSlerp(const TVec4& q0, const TVec4& q1, float f);

}  // namespace KS50
