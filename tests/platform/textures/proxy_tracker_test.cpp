/*
 * Checks that a proxy texture acts as a rectangle of its page, and that the texture tracker counts
 * the bytes a limited video memory would have to take in. The proxy tests compare what reaches the
 * source, recorded draw parameters or real pixels, with values worked out by hand. The tracker
 * tests begin a frame under a capacity, touch textures, then read the thrash and the resident
 * bytes. That capacity travels through the process-wide "virtualvram" setting, which the base
 * fixture clears after the test.
 */
#include <gtest/gtest.h>

#include "core/render/proxy_texture.h"
#include "core/render/texture_tracker.h"
#include "tests/platform/textures/texture_fixture.h"

namespace KS50 {
namespace {

// A texture that keeps the parameters of its last draw.
class TRecordingSource : public TSurfaceTexture {
public:
    // Null until the first draw and replaced by a copy on each later one, so it has to be read
    // before the next draw.
    void Draw(const TDrawParams& params) override { last = std::make_unique<TDrawParams>(params); }
    std::unique_ptr<TDrawParams> last;
};

class ProxyTextureTest : public testing_textures::TTextureTest {
protected:
    std::shared_ptr<TSurfaceTexture> Page() {
        // With a side of 1024, a power of two, the window fractions expected below are exact in a
        // float: 100 / 1024 is 0.09765625.
        return TSurfaceTexture::CreateEmpty(1024, 1024, true, kEmptyManaged, false, false);
    }
};

TEST_F(ProxyTextureTest, WindowAndSizeFollowThePlacement) {
    auto page = Page();
    for (bool turned : {false, true}) {
        auto proxy =
            TProxyTexture::Create("atlas/img.png?norotate", TRect(512, 0, 612, 50), page, turned);
        ASSERT_TRUE(proxy);
        TTexCoordWindow window;
        // Starts as the opposite of the expected value, so the check fails unless GetSourceRect
        // writes it.
        bool rotated = !turned;
        ASSERT_TRUE(proxy->GetSourceRect(&window, &rotated));
        EXPECT_EQ(rotated, turned);
        EXPECT_FLOAT_EQ(window.offsetU, 0.5f);
        EXPECT_FLOAT_EQ(window.offsetV, 0.0f);
        EXPECT_FLOAT_EQ(window.scaleU, 0.09765625f);
        EXPECT_FLOAT_EQ(window.scaleV, 0.048828125f);
        // Turning swaps the size the proxy reports, while the window above stays that of the
        // rectangle on the page.
        EXPECT_EQ(proxy->GetWidth(), turned ? 50 : 100);
        EXPECT_EQ(proxy->GetHeight(), turned ? 100 : 50);
        EXPECT_TRUE(proxy->IsNoRotate());
        EXPECT_EQ(proxy->GetLoadState(), kAssetLoaded);
        // Registered with and without options: a later Get finds the proxy, not the file.
        EXPECT_EQ(TTexture::Get("atlas/img.png"), proxy);
        EXPECT_EQ(TTexture::Get("atlas/img"), proxy);
    }
    // Without a source there is nothing to stand for, and Create gives back an empty pointer.
    EXPECT_FALSE(TProxyTexture::Create("x", TRect(0, 0, 1, 1), nullptr, false));
}

TEST_F(ProxyTextureTest, DrawingDrawsTheRectangleOfTheSource) {
    auto source = std::make_shared<TRecordingSource>();
    struct Case {
        bool turned;
        bool withSource;
        TRect expected;
        int flags;
    };
    // The caller's rectangle is relative to the proxy. Unturned, it is shifted by the corner (512,
    // 0): 10..20 across becomes 522..532. Turned, the axes change places as well: 0..5 down
    // becomes 512..517 across, and 10..20 across becomes 10..20 down. Without kDrawSourceRect the
    // caller's rectangle is ignored and the whole placement is drawn.
    const Case cases[] = {
        {false, true, TRect(522, 0, 532, 5), kDrawSourceRect},
        {true, true, TRect(512, 10, 517, 20), kDrawSourceRect | kDrawSourceRotated},
        {false, false, TRect(512, 0, 612, 50), kDrawSourceRect},
        {true, false, TRect(512, 0, 612, 50), kDrawSourceRect | kDrawSourceRotated},
    };
    for (const Case& c : cases) {
        auto proxy = TProxyTexture::Create("p", TRect(512, 0, 612, 50), source, c.turned);
        TDrawParams params(TVec2(0, 0), 1.0f, 1.0f, c.withSource ? kDrawSourceRect : 0);
        params.sourceRect = TRect(10, 0, 20, 5);
        proxy->Draw(params);
        ASSERT_TRUE(source->last);
        EXPECT_EQ(source->last->sourceRect, c.expected) << c.turned << c.withSource;
        EXPECT_EQ(source->last->flags, c.flags) << c.turned << c.withSource;
    }
}

TEST_F(ProxyTextureTest, PixelWorkIsRefusedButCopiesIntoAProxyReachItsSource) {
    auto page = Page();
    auto proxy = TProxyTexture::Create("p", TRect(100, 200, 110, 210), page, false);
    std::uint32_t* bits = nullptr;
    int pitch = 0;
    EXPECT_FALSE(proxy->Lock(&bits, &pitch, kLockReadWrite));
    EXPECT_FALSE(proxy->Save("user:p.png", 1.0f));
    auto image = TTexture::CreateEmpty(2, 2, true, kEmptyManaged);
    Fill(*image, testing_images::Plain(2, 2, testing_images::Bgra(1, 2, 3, 4)));
    // The target position counts from the page's corner, not the proxy's: the 2 x 2 image put at
    // (100, 200) has its last pixel at (101, 201).
    image->CopyPixels(100, 200, nullptr, proxy);
    EXPECT_EQ(Read(*page).At(101, 201), testing_images::Bgra(1, 2, 3, 4));
}

class TextureTrackerTest : public testing_textures::TTextureTest {
protected:
    void SetUp() override {
        testing_textures::TTextureTest::SetUp();
        tracker_.Reset();
    }
    void Frame(const char* capacity) {
        // BeginFrame takes up the capacity, so the setting has to be in place before it runs.
        TSettings::Set("virtualvram", capacity);
        tracker_.BeginFrame();
    }
    TTextureTracker tracker_;
};

TEST_F(TextureTrackerTest, EvictsTheLeastRecentlyUsed) {
    constexpr int kMiB = 1024 * 1024;
    auto a = TTexture::CreateEmpty(512, 512, true, kEmptyManaged);
    auto b = TTexture::CreateEmpty(512, 512, true, kEmptyManaged);
    Frame("1048576");
    for (int i = 0; i < 3; ++i) {
        tracker_.Touch(a);
        tracker_.Touch(a);  // the same texture again counts nothing
        tracker_.Touch(b);
    }
    // Each texture is 512 x 512 x 4 bytes, exactly the capacity, so a and b push each other out.
    // Every round has two misses of 1 MiB, and three rounds make six.
    EXPECT_EQ(tracker_.GetThrash(), 6 * kMiB);
    EXPECT_EQ(tracker_.GetResidentBytes(), kMiB);

    Frame("4194304");  // a new capacity empties the simulation
    EXPECT_EQ(tracker_.GetResidentBytes(), 0);
    tracker_.Touch(a);
    tracker_.Touch(b);
    EXPECT_EQ(tracker_.GetThrash(), 2 * kMiB);
    // An unchanged capacity keeps the resident textures and only starts the thrash count again, so
    // both touches find their texture in place.
    Frame("4194304");
    tracker_.Touch(a);
    tracker_.Touch(b);
    EXPECT_EQ(tracker_.GetThrash(), 0);
}

TEST_F(TextureTrackerTest, ProxiesCountAsTheirPageAndPaddingCounts) {
    // With power-of-two sizes the 300 x 200 page takes 512 x 256 on the device, and it is that
    // padded size the tracker counts. It does so once, at the first proxy; the second proxy and
    // the page itself are then already resident.
    Publish(true, false);
    auto page = TTexture::CreateEmpty(300, 200, true, kEmptyManaged);
    auto first = TProxyTexture::Create("one", TRect(0, 0, 10, 10), page, false);
    auto second = TProxyTexture::Create("two", TRect(10, 0, 20, 10), page, false);
    Frame("100000000");
    tracker_.Touch(first);
    tracker_.Touch(second);
    tracker_.Touch(page);
    EXPECT_EQ(tracker_.GetThrash(), 512 * 256 * 4);
    tracker_.Touch(nullptr);
    EXPECT_EQ(tracker_.GetThrash(), 512 * 256 * 4);
}

TEST_F(TextureTrackerTest, NoCapacityCountsEveryTouch) {
    auto a = TTexture::CreateEmpty(4, 4, true, kEmptyManaged);
    Frame("");
    tracker_.Touch(a);
    tracker_.Touch(a);
    // Nothing stays resident here, so the second touch of the same texture costs its 64 bytes
    // again.
    EXPECT_EQ(tracker_.GetThrash(), 2 * 4 * 4 * 4);
    EXPECT_EQ(tracker_.GetResidentBytes(), 0);
}

}  // namespace
}  // namespace KS50
