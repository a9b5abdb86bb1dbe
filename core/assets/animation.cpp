/*
 * Answers class tests for animations and works out the times of a key-framed one. ResolveJumps
 * runs over the finished key-frame list and ends in ComputeDuration, which asks GetKeyFrameTime,
 * and through it ResolveTime, for the length of the timed key frames. The duration is a stored
 * sum, so key frames edited through GetKeyFrames need another ComputeDuration.
 */
#include "core/assets/animation.h"

#include "core/debug/log.h"
#include "core/text/format.h"

namespace KS50 {

namespace {

bool BeginsWithDigit(const TString& text) {
    const char first = text.CStr()[0];
    return first >= '0' && first <= '9';
}

}  // namespace

bool TAnimation::IsKindOf(TAssetClassId id) const {
    if (id == ClassId() || id == TAsset::ClassId()) {
        return true;
    }
    const std::shared_ptr<TAsset> delegate = GetDelegate();
    return delegate && delegate->IsKindOf(id);
}

int TKeyFramedAnimation::FindKeyFrame(const TString& name) const {
    for (int i = 0; i < keyFrames_.GetCount(); ++i) {
        if (keyFrames_[i].name == name) {
            return i;
        }
    }
    return -1;
}

void TKeyFramedAnimation::SetFrameTime(std::int32_t milliseconds) {
    frameTime_ = milliseconds;
    // Key frames carrying the frame-time marker take their length from this value, so the stored
    // sum must be renewed.
    ComputeDuration();
}

std::int32_t TKeyFramedAnimation::ResolveTime(std::int32_t time, std::int32_t fallback) const {
    if (time == kKeyFrameUseFrameTime) {
        // With a frame time of 40, a time of -2 gives 40 when the fallback is -2 too, and 100 when
        // the fallback is 100.
        time = fallback == kKeyFrameUseFrameTime ? frameTime_ : fallback;
    }
    return time < 0 ? 0 : time;
}

std::int32_t TKeyFramedAnimation::GetKeyFrameTime(const T2dKeyFrame& keyFrame,
                                                  std::int32_t fallback) const {
    switch (keyFrame.kind) {
        case kKeyFrameJump:
        case kKeyFrameSwitchTimeline:
        case kKeyFrameScript:
            return 0;
        default:
            return ResolveTime(keyFrame.time, fallback);
    }
}

void TKeyFramedAnimation::ResolveJumps() {
    for (T2dKeyFrame& keyFrame : keyFrames_) {
        // A target written as a number is already a key-frame index.
        if (keyFrame.kind != kKeyFrameJump || BeginsWithDigit(keyFrame.argument)) {
            continue;
        }
        int index = FindKeyFrame(keyFrame.argument);
        if (index < 0) {
            Log(Format("Frame name not found: %s", keyFrame.argument));
            index = 0;
        }
        // The result starts with a digit, so a second run skips this key frame instead of looking
        // up "2;walk" as a name.
        keyFrame.argument = Format("%d;%s", index, keyFrame.argument);
    }
    ComputeDuration();
}

void TKeyFramedAnimation::ComputeDuration() {
    float duration = 0.0f;
    for (const T2dKeyFrame& keyFrame : keyFrames_) {
        if (keyFrame.kind == kKeyFrameShow || keyFrame.kind == kKeyFrameNoFrame) {
            duration +=
                static_cast<float>(GetKeyFrameTime(keyFrame, kKeyFrameUseFrameTime)) / 1000.0f;
        }
    }
    duration_ = duration;
}

}  // namespace KS50
