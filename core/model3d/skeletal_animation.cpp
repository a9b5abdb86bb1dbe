/*
 * Stores keyframes per bone, samples them at a given time and blends several weighted animations
 * into a skeleton's pose. The constructor trims the channels so that sampling and saving can index
 * the three key lists with one number. ApplyAnimations first updates the states, then for each
 * bone samples the animations and sums the results by weight. Keys carry no times of their own:
 * their spacing follows from the key count and the duration.
 */
#include "core/model3d/skeletal_animation.h"

#include <algorithm>
#include <cmath>

#include "core/debug/log.h"
#include "core/model3d/message_conversions.h"
#include "core/model3d/mesh.h"
#include "core/model3d/proto/skeletalanimation.pb.h"
#include "core/model3d/skeleton.h"
#include "core/text/format.h"

namespace KS50 {

// Establishes the rule the other methods rely on: each stored channel has at least one key, and
// its three lists are equally long. Lists of 10, 10 and 8 keys are all cut to 8. The cutting is
// done on the stored copy, so the caller's channels stay unchanged.
TSkeletalAnimation::TSkeletalAnimation(const TString& name,
                                       const std::vector<TAnimationChannel>& channels,
                                       float duration)
    : T3dAnimation(name), duration_(duration) {
    int cut = 0;
    for (const TAnimationChannel& channel : channels) {
        const size_t keys = std::min(
            {channel.rotations.size(), channel.translations.size(), channel.scales.size()});
        // A channel without keys has nothing to sample.
        if (keys == 0) {
            continue;
        }
        channels_.push_back(channel);
        TAnimationChannel& kept = channels_.back();
        if (kept.rotations.size() != keys || kept.translations.size() != keys ||
            kept.scales.size() != keys) {
            ++cut;
            kept.rotations.resize(keys);
            kept.translations.resize(keys);
            kept.scales.resize(keys);
        }
    }
    if (cut > 0) {
        Log(
            Format("TSkeletalAnimation : %d channels of %s have key lists of unequal length, "
                   "cut to the shortest",
                   cut, name));
    }
    // The data is complete once constructed, so there is nothing left to load.
    SetLoadState(kAssetLoaded);
}

std::shared_ptr<TSkeletalAnimation> TSkeletalAnimation::CreateFromMessage(
    const TString& baseName, const KsProtoBuf::SkeletalAnimation& message) {
    std::vector<TAnimationChannel> channels;
    channels.reserve(size_t(message.channels_size()));
    for (const auto& from : message.channels()) {
        TAnimationChannel channel;
        channel.name = TString(from.bone().data(), int(from.bone().size()));
        for (const auto& rotation : from.rotations()) {
            channel.rotations.emplace_back();
            Vec4FromMessage(rotation.value(), channel.rotations.back());
        }
        for (const auto& translation : from.translations()) {
            channel.translations.emplace_back();
            Vec3FromMessage(translation, channel.translations.back());
        }
        for (const auto& scale : from.scales()) {
            channel.scales.emplace_back();
            Vec3FromMessage(scale, channel.scales.back());
        }
        channels.push_back(std::move(channel));
    }
    const TString name(message.name().data(), int(message.name().size()));
    auto animation = std::make_shared<TSkeletalAnimation>(name, channels, message.duration());
    // The registered object and the returned one are the same, so the container's list and a
    // lookup by name share it.
    RegisterObject(baseName, name, animation);
    return animation;
}

void TSkeletalAnimation::SaveToMessage(KsProtoBuf::SkeletalAnimation& message) const {
    message.set_name(GetName().CStr(), size_t(GetName().ByteLength()));
    message.set_duration(GetDuration());
    for (const TAnimationChannel& channel : channels_) {
        auto* to = message.add_channels();
        to->set_bone(channel.name.CStr(), size_t(channel.name.ByteLength()));
        // One index serves all three lists because the constructor made them equally long. What is
        // saved is the trimmed data, without the channels that had no keys.
        for (size_t i = 0; i < channel.rotations.size(); ++i) {
            Vec4ToMessage(channel.rotations[i], to->add_rotations()->mutable_value());
            Vec3ToMessage(channel.translations[i], to->add_translations());
            Vec3ToMessage(channel.scales[i], to->add_scales());
        }
    }
}

// Takes the count from the first channel with at least two keys and lets it stand for the whole
// animation. A channel with one key is constant and says nothing about the rate. The result is 0
// when no channel has two.
int TSkeletalAnimation::CountKeys() const {
    for (const TAnimationChannel& channel : channels_) {
        if (channel.rotations.size() >= 2) {
            return static_cast<int>(channel.rotations.size());
        }
    }
    return 0;
}

// Divides by the number of keys, not by the gaps between them: 4 keys over 2 seconds give a rate
// of 2, so key 3 falls at 1.5 seconds and is held until the end. The duration must not be zero;
// Sample checks that before it calls this.
float TSkeletalAnimation::GetFrameRate() const {
    return float(CountKeys()) / GetDuration();
}

bool TSkeletalAnimation::Sample(const TString& boneId, float time, TVec4& rotation,
                                TVec3& translation, TVec3& scale) const {
    const float d = GetDuration();
    // Clamps the time to 0..d, so sampling neither loops nor runs past the ends. A time that is
    // not a number fails the comparison and becomes d.
    float t = time < d ? time : d;
    t = t > 0.0f ? t : 0.0f;
    const TAnimationChannel* channel = nullptr;
    // The first channel with the bone's name wins; a later duplicate is never sampled. Without a
    // match the outputs are left unwritten, so the caller must check the result.
    for (const TAnimationChannel& candidate : channels_) {
        if (candidate.name == boneId) {
            channel = &candidate;
            break;
        }
    }
    if (channel == nullptr) {
        return false;
    }
    const int n = static_cast<int>(channel->rotations.size());
    auto writeKey = [&](int k) {
        rotation = channel->rotations[size_t(k)];
        translation = channel->translations[size_t(k)];
        scale = channel->scales[size_t(k)];
        return true;
    };
    // Without a positive duration there is no frame rate to place keys by.
    if (n <= 1 || !(d > 0.0f)) {
        // Key 0 exists because the constructor drops empty channels.
        return writeKey(0);
    }
    // The rate belongs to the animation, not to this channel. With 4 keys over 2 seconds, t = 0.75
    // gives u = 1.5, which blends keys 1 and 2 half and half.
    const float u = GetFrameRate() * t;
    int k = static_cast<int>(u);
    // At t = d, u equals the key count, one past the last index, so it is pulled back. A channel
    // with fewer keys than the one that set the rate holds its last key in the same way.
    k = std::min(std::max(k, 0), n - 1);
    const int k1 = k + 1 >= n - 1 ? n - 1 : k + 1;
    if (k == k1) {
        return writeKey(k);
    }
    const float f = u - float(k);
    rotation = QuatSlerp(channel->rotations[size_t(k)], channel->rotations[size_t(k1)], f);
    translation =
        channel->translations[size_t(k)] * (1.0f - f) + channel->translations[size_t(k1)] * f;
    scale = channel->scales[size_t(k)] * (1.0f - f) + channel->scales[size_t(k1)] * f;
    return true;
}

// Blends two unit quaternions along the shorter arc. A negative dot product flips the sign of q1's
// weight, since q1 and -q1 are the same rotation. With a dot product of -0.5 the angle used is 60
// degrees, and at f = 0.5 the weights are about 0.577 and -0.577.
TVec4 QuatSlerp(const TVec4& q0, const TVec4& q1, float f) {
    const float c = std::min(1.0f, std::max(-1.0f, TVec4::Dot(q0, q1)));
    const float s = c < 0.0f ? -1.0f : 1.0f;
    const float m = std::fabs(c);
    // For nearly equal rotations the sine approaches zero and the division would lose precision or
    // fail. A straight blend, normalised afterwards, is close enough there.
    if (m < 0.99f) {
        const float theta = std::acos(m);
        const float sinTheta = std::sin(theta);
        return q0 * (std::sin((1.0f - f) * theta) / sinTheta) +
               q1 * (s * std::sin(f * theta) / sinTheta);
    }
    TVec4 result = q0 * (1.0f - f) + q1 * (s * f);
    result.Normalize();
    return result;
}

// Follows delegates until one is a T3dAnimation, and returns empty when the chain ends or meets
// something that is not an animation. The chain must be finite, because the recursion has no other
// stop.
std::shared_ptr<T3dAnimation> CastTo3dAnimation(const TAssetPtr& asset) {
    if (!asset) {
        return nullptr;
    }
    if (asset->IsA(T3dAnimation::ClassId())) {
        return std::static_pointer_cast<T3dAnimation>(asset);
    }
    const std::shared_ptr<TAnimation> animation = AssetCast<TAnimation>(asset);
    return animation ? CastTo3dAnimation(animation->GetDelegate()) : nullptr;
}

void TSkeleton::ApplyAnimations(const TAnimationStateList& states) {
    // Updating is a separate pass so that each state advances once per call, not once per bone,
    // and all bones are sampled after the same update. States with zero weight are not updated.
    for (auto it = states.Begin(); it != states.End(); ++it) {
        const std::shared_ptr<TAnimationState>& state = *it;
        if (state && state->GetAnimation() && state->GetWeight() != 0.0f) {
            state->Update();
        }
    }
    for (TBone& bone : bones_) {
        TVec4 rotationSum;
        TVec3 translationSum;
        TVec3 scaleSum;
        float total = 0.0f;
        TVec4 first;
        bool haveFirst = false;
        for (auto it = states.Begin(); it != states.End(); ++it) {
            const std::shared_ptr<TAnimationState>& state = *it;
            if (!state) {
                continue;
            }
            const std::shared_ptr<T3dAnimation> animation =
                CastTo3dAnimation(state->GetAnimation());
            const float w = state->GetWeight();
            if (!animation || w == 0.0f) {
                continue;
            }
            TVec4 rotation;
            TVec3 translation;
            TVec3 scale;
            if (!animation->Sample(bone.GetNodeId(), state->GetTime(), rotation, translation,
                                   scale)) {
                continue;
            }
            // q and -q are one rotation; summed as written they would cancel.
            if (!haveFirst) {
                first = rotation;
                haveFirst = true;
            } else if (TVec4::Dot(first, rotation) < 0.0f) {
                rotation = -rotation;
            }
            // Only states that have keys for this bone count towards the total. A bone moved by
            // one state of weight 0.5 therefore gets that state's pose in full, not half of it.
            total += w;
            rotationSum += rotation * w;
            translationSum += translation * w;
            scaleSum += scale * w;
        }
        // Weights 0.75 and 0.25 with translations 4 and 8 along one axis give 3 + 2 = 5. The
        // rotation is normalised instead of divided, because a weighted sum of unit quaternions
        // does not keep unit length.
        if (total != 0.0f) {
            rotationSum.Normalize();
            bone.SetPose(rotationSum, translationSum * (1.0f / total), scaleSum * (1.0f / total));
        } else {
            // Reached when no state moves the bone, and also when weights cancel out, such as 1
            // and -1, where the division above would be by zero.
            bone.ResetPose();
        }
    }
}

}  // namespace KS50
