/*
 * These tests pin how an animated texture turns a description file and its sheet image into frames
 * that can be selected and drawn. Each test writes small files through the atlas fixture, loads
 * them by a "user:" name, then checks the rectangles, the frame textures found in the asset
 * manager, or the log. With the "proxyload" option the test registers its own frame textures and
 * must do so before BuildFrameTextures, which takes them by name. The drawing test uses this to
 * put recorders in place of real frames.
 */
#include "core/assets/animated_texture.h"

#include <gtest/gtest.h>

#include "core/render/proxy_texture.h"
#include "tests/core/render/atlas_fixture.h"
#include "tests/core/render/sized_texture.h"

namespace KS50 {
namespace testing_atlas {
namespace {

using AnimatedTextureTest = TAtlasTest;

// The description gives x, y, width and height, while TRect holds the two corners: {10, 0, 12, 18}
// is read back as (10, 0, 22, 18). An index on either side of the table gives an empty rectangle.
TEST_F(AnimatedTextureTest, FramesOfTheDescription) {
    WriteImage("anim/walk.png", MakeTagged(40, 20, 1));
    const std::string name =
        WriteAnimation("walk", "walk.png", {{0, 0, 10, 20}, {10, 0, 12, 18}, {30, 5, 10, 15}});
    std::shared_ptr<TAnimatedTexture> walk = LoadAnimatedTexture(name.c_str(), true);
    ASSERT_TRUE(walk);
    EXPECT_EQ(walk->GetLoadState(), kAssetLoaded);
    EXPECT_EQ(walk->GetFrameCount(), 3);
    EXPECT_EQ(walk->GetFrameRect(1), TRect(10, 0, 22, 18));
    EXPECT_EQ(walk->GetFrameRect(3), TRect());
    EXPECT_EQ(walk->GetFrameRect(-1), TRect());

    // Each frame is a proxy over the sheet, registered under "<name>[i]".
    walk->SetFrame(2);
    EXPECT_EQ(walk->GetWidth(), 10);
    EXPECT_EQ(walk->GetHeight(), 15);
    std::shared_ptr<TProxyTexture> frame = AssetCastToProxyTexture(walk->GetCurrentFrameTexture());
    ASSERT_TRUE(frame);
    // The proxy covers 30 to 30 + 10 across and 5 to 5 + 15 down on the sheet.
    EXPECT_EQ(frame->GetRect(), TRect(30, 5, 40, 20));
    EXPECT_EQ(frame->GetSource(), walk->GetFrameData().sheet);
    EXPECT_EQ(TTexture::Find((name + "[2]").c_str()), frame);
}

TEST_F(AnimatedTextureTest, SetFrameAcceptsMinusOneToTheLastFrame) {
    WriteImage("anim/blink.png", MakeTagged(20, 10, 2));
    const std::string name =
        WriteAnimation("blink", "blink.png", {{0, 0, 10, 10}, {10, 0, 10, 10}});
    std::shared_ptr<TAnimatedTexture> blink = LoadAnimatedTexture(name.c_str(), true);
    ASSERT_TRUE(blink);
    struct TCase {
        int index;
        int expected;
    };
    // Starting at frame 1 makes a refused index visible: 2 and -2 must leave the 1 in place, while
    // -1 is accepted and hides the texture. The list ends with -1 so that the checks after the
    // loop see the hidden state.
    blink->SetFrame(1);
    for (const TCase& c : {TCase{2, 1}, TCase{-2, 1}, TCase{-1, -1}, TCase{0, 0}, TCase{-1, -1}}) {
        blink->SetFrame(c.index);
        EXPECT_EQ(blink->GetFrame(), c.expected) << c.index;
    }
    // Hidden: no size and no frame texture.
    EXPECT_EQ(blink->GetWidth(), 0);
    EXPECT_FALSE(blink->GetCurrentFrameTexture());
}

TEST_F(AnimatedTextureTest, ProxyLoadLeavesTheFramesToBuildFrameTextures) {
    WriteImage("anim/run.png", MakeTagged(20, 10, 3));
    const std::string name = WriteAnimation("run", "run.png", {{0, 0, 10, 10}, {10, 0, 10, 10}});
    std::shared_ptr<TAnimatedTexture> run =
        LoadAnimatedTexture((name + "?norotate,keepsurface,proxyload").c_str(), false);
    ASSERT_TRUE(run);
    // This has to be checked before GetFrameData, since asking for the frame data is what starts
    // the load.
    EXPECT_EQ(run->GetLoadState(), kAssetNotLoaded);  // not queued
    EXPECT_TRUE(run->IsNoRotate());
    EXPECT_TRUE(run->GetFrameData().keepSurface);  // loads on this first use
    EXPECT_EQ(run->GetFrameCount(), 2);
    EXPECT_FALSE(run->GetCurrentFrameTexture());  // no proxies were made

    // Whoever provides the frames registers them under the frame names.
    std::shared_ptr<TSurfaceTexture> first =
        TSurfaceTexture::CreateEmpty(4, 4, true, 0, true, true);
    std::shared_ptr<TSurfaceTexture> second =
        TSurfaceTexture::CreateEmpty(4, 4, true, 0, true, true);
    // The registered names carry no options: they are the plain name plus the index, although the
    // texture itself was asked for with "?norotate,keepsurface,proxyload".
    manager_->RegisterAsset((name + "[0]").c_str(), first, false);
    manager_->RegisterAsset((name + "[1]").c_str(), second, false);
    run->BuildFrameTextures();
    run->SetFrame(1);
    EXPECT_EQ(run->GetCurrentFrameTexture(), second);
    run->SetFrame(0);
    EXPECT_EQ(run->GetCurrentFrameTexture(), first);
}

TEST_F(AnimatedTextureTest, NamesWithoutADescriptionGiveNothing) {
    // An image alone is not an animation, and here the result is a null pointer. A description
    // that exists but is broken gives a texture in the failed state instead, as the next test
    // shows.
    WriteImage("anim/still.png", MakeTagged(8, 8, 4));
    EXPECT_FALSE(LoadAnimatedTexture("user:anim/still.png", true));
    EXPECT_FALSE(LoadAnimatedTexture("user:anim/missing", false));
    EXPECT_EQ(ResolveAnimationFile("user:anim/missing?x"), TString());
}

TEST_F(AnimatedTextureTest, BrokenDescriptionsFailTheLoadWithTheirMessage) {
    struct TCase {
        const char* xml;
        const char* message;
    };
    // Each text gets one step further than the one before it. The messages differ, so a line
    // logged for an earlier case cannot satisfy a later one.
    const TCase cases[] = {
        {"not xml", "does not contain a sequence node"},
        {"<s><framelist/></s>", "does not contain an img node"},
        {"<s><img name=\"x.png\"/></s>", "does not contain a framelist node"},
        {"<s><img name=\"x.png\"/><framelist/></s>", "does not contain any frames!"},
    };
    int serial = 0;
    for (const TCase& c : cases) {
        // A new file name for each case gives each its own asset, so no case meets the texture of
        // the one before.
        const std::string file = "anim/broken" + std::to_string(serial++) + ".xml";
        WriteUserFile(file, c.xml);
        std::shared_ptr<TAnimatedTexture> broken =
            LoadAnimatedTexture(("user:" + file).c_str(), true);
        ASSERT_TRUE(broken) << c.xml;
        EXPECT_EQ(broken->GetLoadState(), kAssetFailed) << c.xml;
        EXPECT_NE(LogText().find(c.message), std::string::npos) << c.xml;
    }
}

// A frame texture that remembers how it was asked to draw.
class TRecordingTexture : public testing_render::TSizedTexture {
public:
    // The size is that of the frames in the description the recorder stands in for.
    TRecordingTexture() : TSizedTexture(10, 10) {}
    void Draw(const TDrawParams& params) override { drawn.push_back(params); }
    TString GetName() override { return TString(); }
    bool HasAlpha() override { return true; }

    std::vector<TDrawParams> drawn;
};

TEST_F(AnimatedTextureTest, DrawAppliesTheFramesHotSpotTransformAndOpacity) {
    WriteImage("anim/fx.png", MakeTagged(20, 10, 5));
    // Frame 0 has a registration point and an opacity but no transform; frame 1 has only a
    // transform. Each drawn value can so be traced to one frame.
    WriteUserFile("anim/fx.xml",
                  "<sequence><img name=\"fx.png\"/><framelist>"
                  "<frame x=\"0\" y=\"0\" w=\"10\" h=\"10\" regx=\"1\" regy=\"2\" alpha=\"0.5\"/>"
                  "<frame x=\"10\" y=\"0\" w=\"10\" h=\"10\" xform=\"2 0 0 3 5 6\"/>"
                  "</framelist></sequence>");
    std::shared_ptr<TAnimatedTexture> fx = LoadAnimatedTexture("user:anim/fx.xml?proxyload", true);
    ASSERT_TRUE(fx);
    ASSERT_EQ(fx->GetFrameCount(), 2);
    auto frame0 = std::make_shared<TRecordingTexture>();
    auto frame1 = std::make_shared<TRecordingTexture>();
    manager_->RegisterAsset("user:anim/fx.xml[0]", frame0, false);
    manager_->RegisterAsset("user:anim/fx.xml[1]", frame1, false);
    fx->BuildFrameTextures();

    const TDrawParams plain(TVec2(100, 50), 0.5f, 1.0f, 0);
    fx->SetFrame(0);
    fx->Draw(plain);
    ASSERT_EQ(frame0->drawn.size(), 1u);
    // The frame's opacity multiplies the caller's: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(frame0->drawn[0].alpha, 0.25f);
    EXPECT_TRUE(frame0->drawn[0].flags & kDrawHotSpot);
    EXPECT_EQ(frame0->drawn[0].hotSpot, TVec2(1, 2));
    EXPECT_EQ(frame0->drawn[0].transform, plain.transform);  // no transform of its own

    // A hot spot the caller sets together with its flag wins over the frame's own (1, 2).
    TDrawParams withHotSpot = plain;
    withHotSpot.flags |= kDrawHotSpot;
    withHotSpot.hotSpot = TVec2(7, 7);
    fx->Draw(withHotSpot);
    ASSERT_EQ(frame0->drawn.size(), 2u);
    EXPECT_EQ(frame0->drawn[1].hotSpot, TVec2(7, 7));

    // The second frame keeps the first one's registration point and applies its transform
    // before the caller's.
    fx->SetFrame(1);
    fx->Draw(plain);
    ASSERT_EQ(frame1->drawn.size(), 1u);
    EXPECT_EQ(frame1->drawn[0].hotSpot, TVec2(1, 2));
    // The six numbers "2 0 0 3 5 6" fill the first two columns row by row, so the offset 5, 6 sits
    // in the last row.
    EXPECT_EQ(frame1->drawn[0].transform, TMat3(2, 0, 0, 0, 3, 0, 5, 6, 1) * plain.transform);
    // Opacity is not carried over from frame 0: without an alpha the frame counts as 1, and the
    // caller's 0.5 stays.
    EXPECT_FLOAT_EQ(frame1->drawn[0].alpha, 0.5f);

    // Frame -1 draws nothing, so the total stays at two draws of frame 0 and one of frame 1.
    fx->SetFrame(-1);
    fx->Draw(plain);
    EXPECT_EQ(frame0->drawn.size() + frame1->drawn.size(), 3u);
}

TEST(AnimatedTextureNames, AssetFolder) {
    // The options are cut off before the last separator is sought; otherwise the slash in "x/y"
    // would be taken for a folder. Both kinds of slash count, and the separator stays in the
    // result.
    EXPECT_EQ(GetAssetFolder("scenes/a/walk.xml?alpha,x/y"), TString("scenes/a/"));
    EXPECT_EQ(GetAssetFolder("scenes\\walk.xml"), TString("scenes\\"));
    EXPECT_EQ(GetAssetFolder("walk.xml"), TString());
}

}  // namespace
}  // namespace testing_atlas
}  // namespace KS50
