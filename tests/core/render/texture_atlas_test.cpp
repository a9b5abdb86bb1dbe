#include "core/render/texture_atlas.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/assets/animated_texture.h"
#include "core/assets/asset_names.h"
#include "core/assets/loader.h"
#include "core/render/proxy_texture.h"
#include "core/render/render_texture_glue.h"
#include "core/render/texture_tracker.h"
#include "tests/core/render/atlas_fixture.h"

namespace KS50 {
namespace testing_atlas {
namespace {

class TextureAtlasTest : public TAtlasTest {
protected:
    std::shared_ptr<TProxyTexture> Proxy(const std::string& name) {
        return AssetCastToProxyTexture(TTexture::Find(name.c_str()));
    }

    // The proxy's rectangle on its page shows the image: unturned pixel for pixel, or turned
    // as the atlas turns (source row i is the placement's column i, its first pixel at the
    // bottom).
    void ExpectShows(const std::shared_ptr<TProxyTexture>& proxy, const TImage& image,
                     const TRect& sourceRect) {
        ASSERT_TRUE(proxy);
        const TImage page = Read(*proxy->GetSource());
        const TRect at = proxy->GetRect();
        const int w = sourceRect.Width();
        const int h = sourceRect.Height();
        if (!proxy->IsRotated()) {
            ASSERT_EQ(at.Width(), w);
            ASSERT_EQ(at.Height(), h);
        } else {
            ASSERT_EQ(at.Width(), h);
            ASSERT_EQ(at.Height(), w);
        }
        for (int i = 0; i < h; ++i) {
            for (int j = 0; j < w; ++j) {
                const uint32_t want = image.At(sourceRect.left + j, sourceRect.top + i);
                const uint32_t got = proxy->IsRotated() ? page.At(at.left + i, at.top + w - 1 - j)
                                                        : page.At(at.left + j, at.top + i);
                ASSERT_EQ(got, want) << "source pixel " << j << "," << i;
            }
        }
    }
};

TEST_F(TextureAtlasTest, ImagesAreDrawnFromTheirPages) {
    const TImage flat = MakeTagged(40, 12, 1);
    const TImage tall = MakeTagged(30, 60, 2);
    WriteImage("flat.png", flat);
    WriteImage("tall.png", tall);
    std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create("");
    atlas->AddImage("user:flat.png");
    atlas->AddImage("user:tall.png");
    atlas->AddImage("user:nothing.png");  // neither an image nor an animation: ignored
    EXPECT_EQ(atlas->GetProgress(), 0.0f);
    atlas->LoadAll(true);
    ASSERT_EQ(atlas->GetLoadState(), kAssetLoaded);
    EXPECT_EQ(atlas->GetProgress(), 1.0f);
    EXPECT_EQ(atlas->GetData().pages.size(), 1u);
    EXPECT_TRUE(atlas->GetData().images.empty());

    // The names find the proxies now, with or without the atlas's options.
    std::shared_ptr<TProxyTexture> flatProxy = Proxy("user:flat.png");
    std::shared_ptr<TProxyTexture> tallProxy = Proxy("user:tall.png");
    ExpectShows(flatProxy, flat, TRect(0, 0, 40, 12));
    ExpectShows(tallProxy, tall, TRect(0, 0, 30, 60));
    EXPECT_TRUE(tallProxy->IsRotated());  // 60 of a 64-wide page: turned
    EXPECT_EQ(AssetCastToProxyTexture(TTexture::Get("user:tall.png")), tallProxy);

    // The atlas is registered under its own address.
    EXPECT_EQ(manager_->FindAsset(atlas->GetName()), atlas);
    EXPECT_EQ(std::string(atlas->GetName().CStr()).rfind("atlas:", 0), 0u);
}

TEST_F(TextureAtlasTest, IdenticalFramesShareOnePlacement) {
    const TImage sheet = MakeTagged(30, 10, 3);
    WriteImage("anim/blink.png", sheet);
    const std::string name = WriteAnimation(
        "blink", "blink.png", {{0, 0, 10, 10}, {10, 0, 10, 10}, {0, 0, 10, 10}, {20, 0, 8, 9}});
    std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create("frames");
    atlas->AddImage(name.c_str());
    atlas->LoadAll(true);
    ASSERT_EQ(atlas->GetLoadState(), kAssetLoaded);

    std::shared_ptr<TProxyTexture> frames[4];
    for (int i = 0; i < 4; ++i) {
        frames[i] = Proxy(name + "[" + std::to_string(i) + "]");
        ASSERT_TRUE(frames[i]) << i;
    }
    EXPECT_NE(frames[0], frames[2]);
    EXPECT_EQ(frames[0]->GetRect(), frames[2]->GetRect());
    EXPECT_EQ(frames[0]->GetSource(), frames[2]->GetSource());
    EXPECT_NE(frames[0]->GetRect(), frames[1]->GetRect());
    EXPECT_EQ(atlas->GetData().proxies.size(), 4u);
    EXPECT_TRUE(atlas->GetData().aliases.empty());
    ExpectShows(frames[1], sheet, TRect(10, 0, 20, 10));
    ExpectShows(frames[3], sheet, TRect(20, 0, 28, 9));

    // The animation draws its frames from the atlas.
    std::shared_ptr<TAnimatedTexture> blink =
        FindAnimatedTexture(MergeAssetOptions(name.c_str(), "slow,alpha,proxyload,keepsurface"));
    ASSERT_TRUE(blink);
    blink->SetFrame(2);
    EXPECT_EQ(blink->GetCurrentFrameTexture(), frames[2]);
    // Drawing it binds and counts the page its frame lies on.
    std::shared_ptr<TTexture> bind = blink;
    EXPECT_EQ(ResolveRealTexture(bind), frames[2]->GetSource());
    EXPECT_EQ(bind, frames[2]);
    EXPECT_EQ(ResolveTrackedTexture(blink), frames[2]->GetSource());
}

TEST_F(TextureAtlasTest, BuildRunsOnTheLoaderThreadWithoutWaiting) {
    const TImage image = MakeTagged(33, 17, 11);
    WriteImage("later.png", image);
    std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create("later");
    atlas->AddImage("user:later.png");
    atlas->LoadAll(false);
    // However late a loaded machine runs the loader thread: a build that never ends shows as
    // the test's time-out.
    while (atlas->GetLoadState() == kAssetNotLoaded) {
        manager_->FlushReleaseList();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(atlas->GetLoadState(), kAssetLoaded);
    EXPECT_EQ(atlas->GetProgress(), 1.0f);
    ExpectShows(Proxy("user:later.png"), image, TRect(0, 0, 33, 17));
}

// The loader thread registers an atlas image under a name while the main thread asks for a
// picture of it: between the main thread's look and its making, the name may come to hold the
// atlas image, and the answer is then that image, never nothing. Each name is raced once.
TEST_F(TextureAtlasTest, APictureAskedForWhileItsAtlasImageIsRegisteredIsAlwaysFound) {
    WriteImage("race.png", MakeTagged(4, 4, 3));
    const std::shared_ptr<TTexture> page = TTexture::Get("user:race.png?noqueue");
    ASSERT_TRUE(page);
    constexpr int kNames = 3000;
    auto name = [](int i) {
        return TString(("user:race.png?noqueue,n" + std::to_string(i)).c_str());
    };
    std::atomic<bool> go{false};
    std::vector<std::shared_ptr<TProxyTexture>> proxies(kNames);
    std::thread loader([&] {
        while (!go.load()) {
        }
        for (int i = 0; i < kNames; ++i) {
            proxies[i] = TProxyTexture::Create(name(i), TRect(0, 0, 4, 4), page, false);
        }
    });
    int missing = 0;
    go.store(true);
    for (int i = 0; i < kNames; ++i) {
        missing += TTexture::Get(name(i)) == nullptr ? 1 : 0;
    }
    loader.join();
    EXPECT_EQ(missing, 0);
}

TEST_F(TextureAtlasTest, AnEmptyAtlasBuildsNothingAndSucceeds) {
    std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create("empty");
    atlas->LoadAll(true);
    EXPECT_EQ(atlas->GetLoadState(), kAssetLoaded);
    EXPECT_TRUE(atlas->GetData().pages.empty());
    EXPECT_EQ(atlas->GetProgress(), 0.0f);
}

TEST_F(TextureAtlasTest, LoadAllStartsTheBuildOnce) {
    WriteImage("once.png", MakeTagged(16, 16, 5));
    std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create("once");
    atlas->AddImage("user:once.png");
    atlas->LoadAll(true);
    atlas->LoadAll(true);
    EXPECT_EQ(atlas->GetLoadState(), kAssetLoaded);
    EXPECT_EQ(atlas->GetData().pages.size(), 1u);
    EXPECT_EQ(atlas->GetData().proxies.size(), 1u);
}

TEST_F(TextureAtlasTest, AnImageThatFitsNoPageIsSkippedAndTheBuildEnds) {
    const TImage small = MakeTagged(20, 20, 6);
    WriteImage("small.png", small);
    WriteImage("huge.png", MakeTagged(2049, 1, 7));
    WriteUserFile("broken.png", "not a png");  // loads as nothing: no pixels to place
    std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create("huge");
    atlas->AddImage("user:huge.png");
    atlas->AddImage("user:broken.png");
    atlas->AddImage("user:small.png");
    atlas->LoadAll(true);
    EXPECT_EQ(atlas->GetLoadState(), kAssetLoaded);
    EXPECT_TRUE(atlas->GetData().images.empty());
    EXPECT_NE(LogText().find("[user:huge.png?proxyload,slow] (2049x1) fits no page and is skipped"),
              std::string::npos);
    EXPECT_NE(LogText().find("has no pixels and is skipped"), std::string::npos);
    ExpectShows(Proxy("user:small.png"), small, TRect(0, 0, 20, 20));
    EXPECT_FALSE(Proxy("user:huge.png"));
}

TEST_F(TextureAtlasTest, StopRequestAbortsTheBuildAndKeepsTheImagesWaiting) {
    WriteImage("wait.png", MakeTagged(16, 16, 8));
    std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create("stopped");
    atlas->AddImage("user:wait.png");
    // The image's own queued load ends first: the build below runs on this thread, and the
    // loader must not be reading the same texture meanwhile.
    atlas->GetData().textures.front()->EnsureLoaded();
    manager_->GetLoader()->RequestStop();  // program shutdown
    EXPECT_FALSE(atlas->LoadData());
    EXPECT_NE(LogText().find("TTextureAtlasData::BuildTextures: Aborting the build!"),
              std::string::npos);
    EXPECT_NE(LogText().find("TTextureAtlasData::Process: Error! Aborting the build!"),
              std::string::npos);
    EXPECT_TRUE(atlas->GetData().pages.empty());
    EXPECT_EQ(atlas->GetData().images.size(), 1u);
}

TEST_F(TextureAtlasTest, RestoreRefillsThePagesFromTheirCopies) {
    const TImage image = MakeTagged(24, 8, 9);
    WriteImage("kept.png", image);
    std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create("kept");
    atlas->AddImage("user:kept.png");
    atlas->LoadAll(true);
    ASSERT_EQ(atlas->GetData().pages.size(), 1u);
    std::shared_ptr<TTexture> page = atlas->GetData().pages[0];
    page->Clear();  // what a lost device leaves
    EXPECT_EQ(Read(*page).At(0, 0), 0u);
    atlas->Restore();
    ExpectShows(Proxy("user:kept.png"), image, TRect(0, 0, 24, 8));
}

TEST_F(TextureAtlasTest, BadSourceRectanglesAreLoggedAndClamped) {
    struct TCase {
        TRect given;
        TRect clamped;
    };
    std::shared_ptr<TSurfaceTexture> source =
        TSurfaceTexture::CreateEmpty(8, 6, true, 0, true, true);
    for (const TCase& c : {TCase{TRect(0, 0, 8, 6), TRect(0, 0, 8, 6)},
                           TCase{TRect(-2, -1, 9, 7), TRect(0, 0, 8, 6)},
                           TCase{TRect(2, 3, 20, 4), TRect(2, 3, 8, 4)}}) {
        TTextureImageInfo info;
        info.source = source;
        info.name = "img";
        info.sourceRect = c.given;
        info.CheckSourceRect();
        EXPECT_EQ(info.sourceRect, c.clamped);
    }
    EXPECT_NE(LogText().find("Bad TTextureInfo [img] sourceRect[-2,-1][9,7] sourceTexture 8,6"),
              std::string::npos);
}

TEST_F(TextureAtlasTest, TurnedCopyIsCutToBothTextures) {
    const TImage image = MakeTagged(6, 4, 10);
    std::shared_ptr<TSurfaceTexture> source =
        TSurfaceTexture::CreateEmpty(6, 4, true, 0, true, true);
    std::shared_ptr<TSurfaceTexture> page = TSurfaceTexture::CreateEmpty(8, 5, true, 0, true, true);
    uint32_t* bits = nullptr;
    int pitch = 0;
    ASSERT_TRUE(source->Lock(&bits, &pitch, kLockReadWrite));
    std::copy(image.pixels.begin(), image.pixels.end(), bits);
    source->Unlock();

    // Source rows 0..2 of columns 0..5 would need 6 rows of the 5-row page from row 1.
    TTextureAtlasData::CopyPixelsRotated(TRect(2, 1, 5, 7), page, TRect(0, 0, 6, 3), source);
    EXPECT_NE(LogText().find("CopyPixelsRotated given bad dest rect."), std::string::npos);
    const TImage out = Read(*page);
    // w was cut to 4: source columns 0..3, the last one at the placement's top.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(out.At(2 + i, 1 + 3 - j), image.At(j, i)) << j << "," << i;
        }
    }
    EXPECT_EQ(out.At(0, 0), 0u);
}

}  // namespace
}  // namespace testing_atlas
}  // namespace KS50
