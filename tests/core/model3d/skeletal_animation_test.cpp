// Skeletal animations: sampling by time, interpolation of rotations, and the weighted blend of
// animation states into a skeleton's pose.
#include "core/model3d/skeletal_animation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/model3d/skeleton.h"

namespace KS50 {
namespace {

// Key k: rotation about z by k/10 (half angle), translation (k, 0, 0), scale (1 + k).
TAnimationChannel Channel(const char* bone, int keys) {
    // Each key carries its own index in every part, so one sampled number tells which key, or
    // which blend of two keys, was used. Key 2, for example, has translation x 2 and scale 3. The
    // quaternion (0, 0, sin, cos) has length 1 for every k.
    TAnimationChannel channel;
    channel.name = bone;
    for (int k = 0; k < keys; ++k) {
        channel.rotations.emplace_back(0.0f, 0.0f, std::sin(k * 0.1f), std::cos(k * 0.1f));
        channel.translations.emplace_back(float(k), 0.0f, 0.0f);
        channel.scales.emplace_back(1.0f + k, 1.0f + k, 1.0f + k);
    }
    return channel;
}

TEST(SkeletalAnimationTest, SamplesFollowTheEvenlySpacedKeys) {
    TSkeletalAnimation animation("walk", {Channel("arm", 4), Channel("one", 1)}, 2.0f);
    EXPECT_FLOAT_EQ(animation.GetFrameRate(), 2.0f);
    struct TCase {
        const char* bone;
        float time;
        float x;  // the translation's x tells the key
    };
    // Four keys over a duration of 2 are 0.5 apart. Time 0.75 therefore falls halfway between keys
    // 1 and 2 and gives x 1.5. Time 1.9 is past the last key at 1.5, which holds at 3 instead of
    // blending back to key 0. Times outside the duration clamp to the first or last key.
    const TCase cases[] = {
        {"arm", 0.5f, 1.0f},  {"arm", 0.75f, 1.5f}, {"arm", 1.5f, 3.0f}, {"arm", 1.9f, 3.0f},
        {"arm", -1.0f, 0.0f}, {"arm", 10.0f, 3.0f}, {"one", 1.0f, 0.0f},
    };
    for (const TCase& c : cases) {
        TVec4 rotation;
        // No key has x -9, so a call that returned true without writing the translation would fail
        // below.
        TVec3 translation(-9, -9, -9);
        TVec3 scale;
        ASSERT_TRUE(animation.Sample(c.bone, c.time, rotation, translation, scale));
        EXPECT_NEAR(translation.x, c.x, 1e-5f) << c.bone << " at " << c.time;
        EXPECT_NEAR(scale.y, 1.0f + c.x, 1e-5f);
        EXPECT_NEAR(rotation.Length(), 1.0f, 1e-4f);
    }
    // Bone names match by case. A failed lookup must leave the caller's rotation as it was, hence
    // the marker value.
    TVec4 r(7, 7, 7, 7);
    TVec3 t;
    TVec3 s;
    EXPECT_FALSE(animation.Sample("Arm", 0.5f, r, t, s));
    EXPECT_EQ(r, TVec4(7, 7, 7, 7));
}

TEST(SkeletalAnimationTest, BrokenChannelsAndDurationsAreMadeSafe) {
    TAnimationChannel uneven = Channel("arm", 4);
    // Rotations and scales keep four keys while translations have two. The channel is cut to its
    // shortest list, so no key index can run past any of them.
    uneven.translations.resize(2);
    TSkeletalAnimation animation("a", {Channel("empty", 0), uneven}, 0.0f);
    ASSERT_EQ(animation.GetChannels().size(), 1u);
    EXPECT_EQ(animation.GetChannels()[0].rotations.size(), 2u);
    TVec4 r;
    TVec3 t(5, 5, 5);
    TVec3 s;
    ASSERT_TRUE(animation.Sample("arm", 1.0f, r, t, s));
    EXPECT_EQ(t, TVec3(0, 0, 0)) << "no duration: key 0";
    EXPECT_FALSE(animation.Sample("empty", 0.0f, r, t, s));
}

TEST(SkeletalAnimationTest, SlerpTakesTheShorterArc) {
    // The inputs are the same rotation with opposite signs. Blending them as they stand would pass
    // through zero at the midpoint.
    const TVec4 q = QuatSlerp(TVec4(0, 0, 0, 1), TVec4(0, 0, 0, -1), 0.5f);
    EXPECT_NEAR(q.w, 1.0f, 1e-6f);
    // sin and cos of 45 degrees make a 90 degree turn, so the midpoint has a half angle of 22.5
    // degrees, or pi / 8.
    const float h = std::sqrt(0.5f);
    const TVec4 mid = QuatSlerp(TVec4(0, 0, 0, 1), TVec4(0, 0, h, h), 0.5f);
    EXPECT_NEAR(mid.z, std::sin(3.14159265f / 8), 1e-5f);
    const TVec4 flipped = QuatSlerp(TVec4(0, 0, 0, 1), TVec4(0, 0, -h, -h), 0.5f);
    EXPECT_NEAR(flipped.z, mid.z, 1e-5f);
}

class TFixedState : public TAnimationState {
public:
    using TAnimationState::TAnimationState;
    // Counting calls shows which states the skeleton advances, and the constant time keeps every
    // sample at key 0.
    void Update() override { ++updates; }
    float GetTime() const override { return 0.0f; }
    int updates = 0;
};

TEST(SkeletalAnimationTest, StatesBlendByWeight) {
    TAnimationChannel still;
    still.name = "arm";
    still.rotations = {TVec4(0, 0, 0, 1)};
    still.translations = {TVec3(0, 0, 0)};
    still.scales = {TVec3(1, 1, 1)};
    TAnimationChannel moved = still;
    moved.rotations = {TVec4(0, 0, 0, -1)};  // the same rotation, written with the other sign
    moved.translations = {TVec3(4, 0, 0)};
    auto a = std::make_shared<TSkeletalAnimation>("a", std::vector<TAnimationChannel>{still}, 1.0f);
    auto b = std::make_shared<TSkeletalAnimation>("b", std::vector<TAnimationChannel>{moved}, 1.0f);

    TSkeleton skeleton("sk", {TBone("arm", "arm", -1, TMat4()), TBone("leg", "leg", -1, TMat4())});
    TLhLinkList<std::shared_ptr<TAnimationState>> states;
    auto first = std::make_shared<TFixedState>(a, 1.0f);
    auto second = std::make_shared<TFixedState>(b, 3.0f);
    auto idle = std::make_shared<TFixedState>(b, 0.0f);
    states.PushBack(first);
    states.PushBack(second);
    states.PushBack(idle);
    skeleton.ApplyAnimations(states);
    const TBone& arm = skeleton.GetBones()[0];
    // Weights 1 and 3 give (0 * 1 + 4 * 3) / 4 = 3.
    EXPECT_EQ(arm.GetTranslation(), TVec3(3, 0, 0));
    EXPECT_NEAR(std::fabs(arm.GetRotation().w), 1.0f, 1e-6f) << "q and -q do not cancel";
    EXPECT_FALSE(skeleton.GetBones()[1].HasPose()) << "no channel moves the leg";
    EXPECT_EQ(first->updates, 1);
    // A state of weight 0 is skipped before its update, not just left out of the sum.
    EXPECT_EQ(idle->updates, 0);
    EXPECT_EQ(CastTo3dAnimation(a), a);
}

}  // namespace
}  // namespace KS50
