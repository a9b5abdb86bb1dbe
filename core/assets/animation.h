// The framework's animations: TAnimation, the asset base that 3D skeletal animations share, and
// its 2D branch, TKeyFramedAnimation: the key frames of one "timeline" of an animation
// description, kept by the animated texture whose frames they name.
//
// Nothing here steps through the key frames over time: the records carry what a player needs
// (which frame, how long, where to jump, which timeline or script text comes next), and game
// code that plays a timeline does the stepping itself.
#pragma once

#include <cstdint>
#include <memory>

#include "core/assets/asset.h"
#include "core/text/string.h"
#include "core/window/lh_list.h"

namespace KsProtoBuf {
class SkeletalAnimation;
}

namespace KS50 {

class TAnimatedTexture;

// What a key frame does.
enum : std::int32_t {
    kKeyFrameShow = 0,            // shows its frame for its time
    kKeyFrameJump = 1,            // continues at another key frame of the timeline
    kKeyFrameSwitchTimeline = 2,  // continues with another timeline of the texture
    kKeyFrameScript = 3,          // carries a script text
    kKeyFrameNoFrame = 4,         // shows nothing for its time
    kKeyFrameComment = 5,
};

// Key-frame times with a meaning of their own; any other value is milliseconds.
constexpr std::int32_t kKeyFramePause = -1;
constexpr std::int32_t kKeyFrameUseFrameTime = -2;

struct T2dKeyFrame {
    std::int32_t time = kKeyFrameUseFrameTime;
    std::int32_t frame = 0;  // counted from 0
    std::int32_t kind = kKeyFrameNoFrame;
    TString name;
    // The jump target ("index;name" once resolved, or a key-frame index), the timeline's name,
    // the script text or the comment, by kind.
    TString argument;
};

class TAnimation : public TAsset {
public:
    explicit TAnimation(const TString& name) : name_(name) {}

    static TAssetClassId ClassId() { return reinterpret_cast<TAssetClassId>(&TAnimation::ClassId); }
    const char* GetClassName() const override { return "TAnimation"; }
    // A delegate extends the class test, so an animation can answer for the asset it wraps.
    bool IsKindOf(TAssetClassId id) const override;
    bool IsA(TAssetClassId id) const override { return id == ClassId() || id == TAsset::ClassId(); }

    virtual std::shared_ptr<TAsset> GetDelegate() const { return nullptr; }
    // Seconds.
    virtual float GetDuration() const = 0;
    // Writes the animation into a 3D container's message; 2D animations are not stored there.
    virtual void SaveToMessage(KsProtoBuf::SkeletalAnimation& /*message*/) const {}

    const TString& GetName() const { return name_; }

private:
    TString name_;
};

// Key frames are records held by value in file order; players read them by index.
using TKeyFrameList = TLhVectorList<T2dKeyFrame>;

class T2dAnimation : public TAnimation {
public:
    using TAnimation::TAnimation;

    static TAssetClassId ClassId() {
        return reinterpret_cast<TAssetClassId>(&T2dAnimation::ClassId);
    }
    const char* GetClassName() const override { return "T2dAnimation"; }
    bool IsKindOf(TAssetClassId id) const override {
        return id == ClassId() || TAnimation::IsKindOf(id);
    }
    bool IsA(TAssetClassId id) const override { return IsKindOf(id); }

    virtual TKeyFrameList& GetKeyFrames() = 0;
    virtual const TKeyFrameList& GetKeyFrames() const = 0;
    // The index of the first key frame of exactly that name (case matters); -1 when none.
    virtual int FindKeyFrame(const TString& name) const = 0;
    // Milliseconds per frame, for key frames that take the timeline's frame time.
    virtual std::int32_t GetFrameTime() const = 0;
    virtual void SetFrameTime(std::int32_t milliseconds) = 0;
    // The texture whose frames the key frames name; empty once it is gone.
    virtual std::shared_ptr<TAnimatedTexture> GetTexture() const = 0;
};

class TKeyFramedAnimation : public T2dAnimation {
public:
    TKeyFramedAnimation(const TString& name, std::int32_t frameTime)
        : T2dAnimation(name), frameTime_(frameTime) {}

    static TAssetClassId ClassId() {
        return reinterpret_cast<TAssetClassId>(&TKeyFramedAnimation::ClassId);
    }
    const char* GetClassName() const override { return "TKeyFramedAnimation"; }
    bool IsKindOf(TAssetClassId id) const override {
        return id == ClassId() || T2dAnimation::IsKindOf(id);
    }
    bool IsA(TAssetClassId id) const override { return IsKindOf(id); }

    float GetDuration() const override { return duration_; }

    TKeyFrameList& GetKeyFrames() override { return keyFrames_; }
    const TKeyFrameList& GetKeyFrames() const override { return keyFrames_; }
    int FindKeyFrame(const TString& name) const override;
    std::int32_t GetFrameTime() const override { return frameTime_; }
    void SetFrameTime(std::int32_t milliseconds) override;
    std::shared_ptr<TAnimatedTexture> GetTexture() const override { return texture_.lock(); }
    // The texture owns its animations, so the animation only watches it.
    void SetTexture(const std::shared_ptr<TAnimatedTexture>& texture) { texture_ = texture; }

    // Milliseconds a time stands for: a pause lasts 0; the frame-time marker takes the
    // fallback, or the frame time when the fallback is the marker too. Times below the marker,
    // and negative frame times, count 0: a timeline never runs backwards.
    std::int32_t ResolveTime(std::int32_t time, std::int32_t fallback) const;
    // Jumps, timeline switches and script texts take no time.
    std::int32_t GetKeyFrameTime(const T2dKeyFrame& keyFrame, std::int32_t fallback) const;

    // Turns each jump to a named key frame into "index;name" (index 0, logged, when no key frame
    // has that name) and computes the duration. Run once after the key frames are read.
    void ResolveJumps();
    // The sum of the shown and the empty key frames' times; comments count nothing.
    void ComputeDuration();

private:
    TKeyFrameList keyFrames_;
    float duration_ = 0.0f;
    std::int32_t frameTime_;
    std::weak_ptr<TAnimatedTexture> texture_;
};

}  // namespace KS50
