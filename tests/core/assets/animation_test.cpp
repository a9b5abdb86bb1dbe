/*
 * Builds short timelines of key frames in memory and checks what is derived from them: durations,
 * single key frame times, jump targets, name lookup, the link to a texture and the class tests.
 * Key makes one key frame, and Timeline pushes a list of them into an animation and then resolves
 * its jumps, so most tests start from a finished timeline. Times go in as milliseconds and
 * durations come out as seconds. One test uses a fixture because it also reads the log.
 */
#include "core/assets/animation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/assets/animated_texture.h"
#include "core/render/texture.h"
#include "tests/core/image/image_fixture.h"

namespace KS50 {
namespace {

// The defaults leave the time to the timeline and both texts empty, so a case spells out only what
// it is about.
T2dKeyFrame Key(int32_t kind, int32_t time = kKeyFrameUseFrameTime, const char* name = "",
                const char* argument = "") {
    T2dKeyFrame keyFrame;
    keyFrame.kind = kind;
    keyFrame.time = time;
    keyFrame.name = name;
    keyFrame.argument = argument;
    return keyFrame;
}

std::shared_ptr<TKeyFramedAnimation> Timeline(int32_t frameTime,
                                              const std::vector<T2dKeyFrame>& keyFrames) {
    auto timeline = std::make_shared<TKeyFramedAnimation>("walk", frameTime);
    for (const T2dKeyFrame& keyFrame : keyFrames) {
        timeline->GetKeyFrames().PushBack(keyFrame);
    }
    // Runs after the last push because a jump may name a key frame further down the list, as the
    // jump at index 1 to "loop" at index 3 does below.
    timeline->ResolveJumps();
    return timeline;
}

TEST(KeyFramedAnimation, Durations) {
    struct TCase {
        const char* what;
        int32_t frameTime;
        std::vector<T2dKeyFrame> keyFrames;
        float seconds;
    };
    const T2dKeyFrame show = Key(kKeyFrameShow);
    // The expected value is the sum of the times that count: own times give 250 + 40 = 290 ms, so
    // 0.29 s, and a pause adds nothing, so 100 + 0 + 100 gives 0.2 s. In the jump case four key
    // frames carry 500 ms each, yet only the shown one's 10 ms remain.
    const TCase cases[] = {
        {"three frames at the frame time", 100, {show, show, show}, 0.3f},
        {"one of them a pause", 100, {show, Key(kKeyFrameShow, kKeyFramePause), show}, 0.2f},
        {"own times", 100, {Key(kKeyFrameShow, 250), Key(kKeyFrameNoFrame, 40)}, 0.29f},
        {"empty key frames count", 20, {Key(kKeyFrameNoFrame), show}, 0.04f},
        {"jumps, switches, scripts and comments do not",
         10,
         {show, Key(kKeyFrameJump, 500, "", "0"), Key(kKeyFrameSwitchTimeline, 500),
          Key(kKeyFrameScript, 500), Key(kKeyFrameComment, 500)},
         0.01f},
        {"a time below the frame-time marker counts 0", 100, {Key(kKeyFrameShow, -7), show}, 0.1f},
        {"a negative frame time counts 0", -100, {show, Key(kKeyFrameShow, 30)}, 0.03f},
        {"no key frames", 100, {}, 0.0f},
    };
    for (const TCase& c : cases) {
        EXPECT_FLOAT_EQ(Timeline(c.frameTime, c.keyFrames)->GetDuration(), c.seconds) << c.what;
    }

    // Setting the frame time computes the duration again.
    std::shared_ptr<TKeyFramedAnimation> timeline = Timeline(100, {show, show});
    // Both key frames follow the frame time, so the sum goes from 2 * 100 to 2 * 250 ms.
    timeline->SetFrameTime(250);
    EXPECT_EQ(timeline->GetFrameTime(), 250);
    EXPECT_FLOAT_EQ(timeline->GetDuration(), 0.5f);
}

TEST(KeyFramedAnimation, ResolveTimeTakesTheFallbackThenTheFrameTime) {
    TKeyFramedAnimation timeline("t", 80);
    // A pause wins over the fallback, and so does an own time. The fallback of 30 is used only for
    // the marker, and the timeline's 80 only when the fallback is the marker too.
    EXPECT_EQ(timeline.ResolveTime(kKeyFramePause, 30), 0);
    EXPECT_EQ(timeline.ResolveTime(120, 30), 120);
    EXPECT_EQ(timeline.ResolveTime(kKeyFrameUseFrameTime, 30), 30);
    EXPECT_EQ(timeline.ResolveTime(kKeyFrameUseFrameTime, kKeyFrameUseFrameTime), 80);
    // ResolveTime sees just a time, while GetKeyFrameTime also looks at the kind: a script takes 0
    // ms despite its own 120.
    EXPECT_EQ(timeline.GetKeyFrameTime(Key(kKeyFrameScript, 120), 30), 0);
}

// Has a suite name of its own because GoogleTest does not allow TEST and TEST_F to share one.
class KeyFramedAnimationLog : public testing_images::TImageFolder {};

TEST_F(KeyFramedAnimationLog, JumpsBecomeIndexAndName) {
    std::shared_ptr<TKeyFramedAnimation> timeline =
        Timeline(50, {Key(kKeyFrameShow, kKeyFrameUseFrameTime, "start"),
                      Key(kKeyFrameJump, kKeyFrameUseFrameTime, "", "loop"),
                      Key(kKeyFrameJump, kKeyFrameUseFrameTime, "", "2"),
                      Key(kKeyFrameShow, kKeyFrameUseFrameTime, "loop"),
                      Key(kKeyFrameJump, kKeyFrameUseFrameTime, "", "nowhere"),
                      Key(kKeyFrameSwitchTimeline, kKeyFrameUseFrameTime, "", "loop")});
    const TKeyFrameList& keyFrames = timeline->GetKeyFrames();
    // The index is put in front and the name is kept behind the semicolon.
    EXPECT_EQ(keyFrames[1].argument, TString("3;loop"));
    EXPECT_EQ(keyFrames[2].argument, TString("2"));  // a number is an index already
    // An unknown name resolves to index 0, keeps its text and is logged.
    EXPECT_EQ(keyFrames[4].argument, TString("0;nowhere"));
    EXPECT_EQ(keyFrames[5].argument, TString("loop"));  // only jumps are resolved
    EXPECT_NE(LogText().find("Frame name not found: nowhere"), std::string::npos);
    EXPECT_EQ(LogText().find("Frame name not found: loop"), std::string::npos);
}

TEST(KeyFramedAnimation, FindKeyFrameGivesTheFirstOfItsExactName) {
    std::shared_ptr<TKeyFramedAnimation> timeline =
        Timeline(50, {Key(kKeyFrameShow), Key(kKeyFrameShow, 10, "step"),
                      Key(kKeyFrameShow, 10, "Step"), Key(kKeyFrameShow, 10, "step")});
    // Indexes 1 and 3 both hold "step", and the lower one is returned; "Step" at index 2 differs
    // by case and is a separate name.
    EXPECT_EQ(timeline->FindKeyFrame("step"), 1);
    EXPECT_EQ(timeline->FindKeyFrame("Step"), 2);
    EXPECT_EQ(timeline->FindKeyFrame("STEP"), -1);
    EXPECT_EQ(timeline->FindKeyFrame(""), 0);
}

TEST(KeyFramedAnimation, TheTextureIsWatchedNotOwned) {
    auto texture = std::make_shared<TAnimatedTexture>("walk.xml");
    TKeyFramedAnimation timeline("walk", 50);
    EXPECT_FALSE(timeline.GetTexture());
    timeline.SetTexture(texture);
    EXPECT_EQ(timeline.GetTexture(), texture);
    // This drops the last strong reference, so the empty result below holds only if the timeline
    // has none of its own.
    texture.reset();
    EXPECT_FALSE(timeline.GetTexture());
}

// An animation standing for a texture answers the class test for it too, but IsA does not.
class TDelegatingAnimation : public TKeyFramedAnimation {
public:
    explicit TDelegatingAnimation(std::shared_ptr<TAsset> delegate)
        : TKeyFramedAnimation("d", 0), delegate_(std::move(delegate)) {}
    std::shared_ptr<TAsset> GetDelegate() const override { return delegate_; }

private:
    std::shared_ptr<TAsset> delegate_;
};

TEST(KeyFramedAnimation, ClassTest) {
    TKeyFramedAnimation timeline("walk", 50);
    EXPECT_STREQ(timeline.GetClassName(), "TKeyFramedAnimation");
    for (TAssetClassId id : {TKeyFramedAnimation::ClassId(), T2dAnimation::ClassId(),
                             TAnimation::ClassId(), TAsset::ClassId()}) {
        EXPECT_TRUE(timeline.IsKindOf(id));
        EXPECT_TRUE(timeline.IsA(id));
    }
    EXPECT_FALSE(timeline.IsKindOf(TTexture::ClassId()));
    EXPECT_FALSE(timeline.LoadData());  // built with their texture, never loaded

    TDelegatingAnimation delegating(std::make_shared<TAnimatedTexture>("x.xml"));
    // The qualified call runs TAnimation's own version without virtual dispatch. That version also
    // asks the delegate, here an animated texture, which answers for TTexture.
    EXPECT_TRUE(delegating.TAnimation::IsKindOf(TTexture::ClassId()));
    EXPECT_FALSE(delegating.TAnimation::IsA(TTexture::ClassId()));
}

}  // namespace
}  // namespace KS50
