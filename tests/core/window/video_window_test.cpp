// The movie window on the OpenGL device, headless: clips made by the test are played through
// the window's animation, drawn and read back.
#include "core/window/video_window.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/files/file_index.h"
#include "core/render/renderer.h"
#include "core/render/renderer_impl.h"
#include "core/render/texture.h"
#include "platform/texture_device.h"
#include "core/render/texture_data.h"
#include "core/time/app_time.h"
#include "core/window/screen.h"
#include "core/window/window_manager.h"
#include "core/window/window_style.h"
#include "tests/core/window/fake_platform_services.h"
#include "tests/core/window/theora_clips.h"
#include "tests/platform/render/renderer_fixture.h"
#include "tests/port/gfx/gl_fixture.h"

namespace KS50::test {
namespace {

namespace gfx = port::gfx;

int fakeNow = 0;
int FakeTime() {
    return fakeNow;
}

constexpr std::uint32_t kBackground = 0xFF203040u;
constexpr std::uint32_t kGreyPixel = 0xFF808080u, kRedPixel = 0xFFFF0000u,
                        kGreenPixel = 0xFF00FF01u, kBluePixel = 0xFF0000FFu;

// Counts the ends; may start a follow-up movie from the hook.
class CountingVideoWindow : public TVideoWindow {
public:
    void OnMovieEnd() override {
        ++ends;
        if (!next.IsEmpty()) {
            StartMovie(next, false);
            next = TString();
        }
    }
    int ends = 0;
    TString next;
};

// The renderer on a 64 x 48 OpenGL back buffer, device textures, and a window manager whose
// screen animates on a clock the test moves.
class VideoWindowTest : public RendererOnDeviceTest<gfx::test::GlDeviceTest> {
protected:
    void SetUp() override {
        RendererOnDeviceTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        InstallDeviceTextureData();
        assets_ = std::make_unique<TAssetManager>();
        fakeNow = 1000;
        previousTime_ = SetAppTimeSource(&FakeTime);
        screen_ = new TScreen;
        windows_.SetRootWindow(screen_);
    }

    void TearDown() override {
        windows_.Shutdown();
        SetAppTimeSource(previousTime_);
        RendererOnDeviceTest::TearDown();
        assets_.reset();
        SetTextureDataFactory(nullptr);
        ClearFileIndex();
    }

    CountingVideoWindow* AddWindow(int left, int top, int width, int height) {
        auto* window = new CountingVideoWindow;
        window->SetPosition(left, top);
        window->SetSize(width, height);
        screen_->AdoptChild(window, false);
        return window;
    }

    // Registers a clip under the name; the name.
    TString Clip(const char* name, const std::string& bytes) {
        clips_.push_back(std::make_unique<std::string>(bytes));
        RegisterMemoryFile(name, clips_.back()->data(), clips_.back()->size());
        return TString(name);
    }

    // Moves the time on by one frame period of a 25 fps clip and runs the windows' tasks.
    void Step() {
        fakeNow += 45;
        windows_.Update();
    }
    // Steps until the window's movie ended; the steps taken.
    int PlayToEnd(CountingVideoWindow* window, int ends) {
        int steps = 0;
        while (window->ends < ends && steps < 100) {
            Step();
            ++steps;
        }
        return steps;
    }

    void RemoveWindow(TWindow* window) {
        screen_->OrphanChild(window);
        windows_.SafeDestroyWindow(window);
        windows_.Update();
    }

    // The window drawn over the background colour, read back.
    std::vector<std::uint32_t> Draw(TWindow* window) {
        EXPECT_TRUE(renderer_->LockAndBeginDraw());
        device_->Clear(0, nullptr, gfx::clear::Target, kBackground, 1.0f, 0);
        window->DrawTree(0);
        renderer_->EndDraw();
        return ReadBack();
    }

    static std::uint32_t At(const std::vector<std::uint32_t>& pixels, int x, int y) {
        return pixels[size_t(y) * kWidth + size_t(x)] | 0xFF000000u;
    }

    bool Animating() { return !screen_->GetTaskList().IsEmpty(); }

    std::unique_ptr<TAssetManager> assets_;
    TAppTimeSource previousTime_ = nullptr;
    FakePlatformServices platform_;
    TWindowManager windows_;
    TScreen* screen_ = nullptr;
    std::vector<std::unique_ptr<std::string>> clips_;
};

TEST_F(VideoWindowTest, EachPixelFormatShowsItsExactColoursCentredInTheWindow) {
    for (th_pixel_fmt format : {TH_PF_420, TH_PF_422, TH_PF_444}) {
        SCOPED_TRACE(testing::Message() << "pixel format " << int(format));
        // Quadrants on whole blocks of every plane: grey, red / green, blue.
        TClipOptions clip;
        clip.width = 32;
        clip.height = 32;
        clip.format = format;
        clip.colour = [](int, int x, int y) {
            return y < 16 ? (x < 16 ? kGrey : kRed) : (x < 16 ? kGreen : kBlue);
        };
        auto* window = AddWindow(8, 4, 48, 40);
        window->StartMovie(Clip("quadrants.ogv", MakeTheoraClip(clip)), false);
        Step();
        ASSERT_TRUE(window->IsFrameReady());
        const auto pixels = Draw(window);
        // The movie lies at (8, 4) in the window: (16, 8) to (48, 40) on the screen.
        EXPECT_EQ(At(pixels, 16, 8), kGreyPixel);
        EXPECT_EQ(At(pixels, 24, 16), kGreyPixel);
        EXPECT_EQ(At(pixels, 40, 16), kRedPixel);
        EXPECT_EQ(At(pixels, 47, 8), kRedPixel);
        EXPECT_EQ(At(pixels, 24, 32), kGreenPixel);
        EXPECT_EQ(At(pixels, 16, 39), kGreenPixel);
        EXPECT_EQ(At(pixels, 40, 32), kBluePixel);
        EXPECT_EQ(At(pixels, 47, 39), kBluePixel);
        for (auto [x, y] : {std::pair{15, 24}, {48, 24}, {32, 7}, {32, 40}, {10, 6}}) {
            EXPECT_EQ(At(pixels, x, y), kBackground) << x << "," << y;
        }
        RemoveWindow(window);
    }
}

TEST_F(VideoWindowTest, AnOddPictureIsTakenFromItsOffsetInTheFrame) {
    // 47 x 41 at (17, 9) in a 64 x 64 frame, quadrants split on the frame's block grid (frame
    // column 48, row 32) and sampled where every block around lies inside the picture, so each
    // colour survives exactly. The frame outside the picture repeats its nearest edge: a window
    // reading from the frame's corner would show the top-left quadrant at every sample but its
    // own.
    TClipOptions clip;
    clip.width = 47;
    clip.height = 41;
    clip.pictureX = 17;
    clip.pictureY = 9;
    clip.colour = [](int, int x, int y) {
        return y < 23 ? (x < 31 ? kGrey : kRed) : (x < 31 ? kGreen : kBlue);
    };
    auto* window = AddWindow(0, 0, 47, 41);
    window->StartMovie(Clip("odd.ogv", MakeTheoraClip(clip)), false);
    Step();
    const auto pixels = Draw(window);
    EXPECT_EQ(At(pixels, 23, 16), kGreyPixel);
    EXPECT_EQ(At(pixels, 39, 16), kRedPixel);
    EXPECT_EQ(At(pixels, 23, 31), kGreenPixel);
    EXPECT_EQ(At(pixels, 39, 31), kBluePixel);
    EXPECT_EQ(At(pixels, 47, 10), kBackground);
    EXPECT_EQ(At(pixels, 10, 41), kBackground);
}

// A device reset (a full-screen switch) makes the frame's texture again, cleared; the frame on
// show is written into it again before it is drawn, not left black until the movie's next.
TEST_F(VideoWindowTest, TheFrameOnShowComesBackAfterADeviceReset) {
    auto* window = AddWindow(0, 0, 64, 48);
    window->StartMovie(Clip("reset.ogv", MakeTheoraClip(Flat(kRed))), true);
    Step();
    ASSERT_TRUE(window->IsFrameReady());
    EXPECT_EQ(At(Draw(window), 32, 24), kRedPixel);
    for (int round = 0; round < 2; ++round) {
        impl_->HandleDeviceEvent(kDeviceLost);
        assets_->ReleaseAll();
        const gfx::PresentParameters params = device_->GetPresentParameters();
        ASSERT_EQ(device_->Reset(params), gfx::Result::Ok);
        impl_->HandleDeviceEvent(kDeviceReset);
        assets_->RestoreAll();
        impl_->HandleDeviceEvent(kDeviceResetDone);
        const auto pixels = Draw(window);
        EXPECT_EQ(At(pixels, 32, 24), kRedPixel) << "reset " << round;
        EXPECT_EQ(At(pixels, 0, 0), kRedPixel) << "reset " << round;
    }
}

TEST_F(VideoWindowTest, StretchedFillsTheWindowAndOversizedStartsAtItsCorner) {
    auto* stretched = AddWindow(8, 4, 48, 40);
    stretched->StartMovie(Clip("small.ogv", MakeTheoraClip(Flat(kRed))), true);
    Step();
    auto pixels = Draw(stretched);
    for (auto [x, y] : {std::pair{8, 4}, {55, 4}, {8, 43}, {55, 43}, {32, 24}}) {
        EXPECT_EQ(At(pixels, x, y), kRedPixel) << x << "," << y;
    }
    for (auto [x, y] : {std::pair{7, 4}, {56, 43}, {32, 3}, {32, 44}}) {
        EXPECT_EQ(At(pixels, x, y), kBackground) << x << "," << y;
    }

    // 64 x 48 with a red band of 16 columns on its left, in a window of 24 x 30: centring
    // would put the band off the window's left edge.
    TClipOptions banded;
    banded.width = 64;
    banded.height = 48;
    banded.colour = [](int, int x, int) { return x < 16 ? kRed : kGrey; };
    auto* oversized = AddWindow(10, 10, 24, 30);
    oversized->StartMovie(Clip("large.ogv", MakeTheoraClip(banded)), false);
    Step();
    pixels = Draw(oversized);
    EXPECT_EQ(At(pixels, 12, 12), kRedPixel);
    EXPECT_EQ(At(pixels, 30, 25), kGreyPixel);
    EXPECT_EQ(At(pixels, 33, 39), kGreyPixel);
    EXPECT_EQ(At(pixels, 34, 25), kBackground);  // clipped to the window
    EXPECT_EQ(At(pixels, 30, 40), kBackground);
}

TEST_F(VideoWindowTest, InitReadsTheMovieAndWhetherToStretch) {
    Clip("init.ogv", MakeTheoraClip(Flat(kGrey)));
    lua_State* lua = luaL_newstate();
    struct Case {
        const char* description;
        bool playing, stretched;
    } cases[] = {
        {"{ moviename = 'init.ogv', size = 160000 }", true, true},
        {"{ moviename = 'init.ogv', size = 159999 }", true, false},
        {"{ moviename = 'init.ogv' }", true, false},
        {"{ size = 160000 }", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        auto* window = AddWindow(0, 0, 0, 0);
        ASSERT_EQ(luaL_dostring(lua, (std::string("return ") + c.description).c_str()), 0);
        TWindowStyle style(lua, -1);
        window->Init(style);
        lua_pop(lua, 1);
        window->SetSize(48, 40);  // the window is larger than the 32 x 24 movie
        EXPECT_EQ(window->IsMovieEnded(), !c.playing);
        if (c.playing) {
            Step();
            const auto pixels = Draw(window);
            EXPECT_EQ(At(pixels, 0, 0), c.stretched ? kGreyPixel : kBackground);
            EXPECT_EQ(At(pixels, 24, 20), kGreyPixel);
        }
        RemoveWindow(window);
    }
    lua_close(lua);
}

TEST_F(VideoWindowTest, TheEndComesOnceAndOnlyThenIsANewMovieTaken) {
    const TString first = Clip("first.ogv", MakeTheoraClip(Flat(kRed, 3)));
    const TString second = Clip("second.ogv", MakeTheoraClip(Flat(kBlue, 2)));
    auto* window = AddWindow(0, 0, 32, 24);
    window->StartMovie(first, false);
    EXPECT_FALSE(window->IsMovieEnded());
    window->StartMovie(second, false);  // ignored while the first plays
    EXPECT_EQ(window->GetMovieName(), first);

    EXPECT_EQ(PlayToEnd(window, 1), 4);  // three frames, then the end
    EXPECT_EQ(At(Draw(window), 5, 5), kBackground);
    EXPECT_TRUE(window->IsMovieEnded());
    EXPECT_FALSE(window->GetFrameTexture());
    EXPECT_FALSE(Animating());
    for (int i = 0; i < 5; ++i) {
        Step();
    }
    EXPECT_EQ(window->ends, 1);

    window->StartMovie(second, false);
    EXPECT_EQ(window->GetMovieName(), second);
    Step();
    EXPECT_EQ(At(Draw(window), 5, 5), kBluePixel);
    EXPECT_EQ(PlayToEnd(window, 2), 2);
}

TEST_F(VideoWindowTest, AMovieStartedWhenTheLastEndsKeepsTheAnimationGoing) {
    auto* window = AddWindow(0, 0, 32, 24);
    window->next = Clip("then.ogv", MakeTheoraClip(Flat(kBlue, 2)));
    window->StartMovie(Clip("now.ogv", MakeTheoraClip(Flat(kRed, 2))), false);
    EXPECT_EQ(PlayToEnd(window, 1), 3);
    EXPECT_TRUE(Animating());
    Step();
    EXPECT_EQ(At(Draw(window), 5, 5), kBluePixel);
    EXPECT_EQ(PlayToEnd(window, 2), 2);
    EXPECT_FALSE(Animating());
}

// Kept, the last frame bridges the wait for the next movie's first: no empty frame between.
TEST_F(VideoWindowTest, AKeptLastFrameStaysUntilTheNextMovieShowsItsFirst) {
    auto* window = AddWindow(0, 0, 32, 24);
    window->KeepLastFrame(true);
    window->StartMovie(Clip("now.ogv", MakeTheoraClip(Flat(kRed, 2))), false);
    EXPECT_EQ(PlayToEnd(window, 1), 3);
    EXPECT_FALSE(window->GetFrameTexture());
    EXPECT_EQ(At(Draw(window), 5, 5), kRedPixel);
    window->StartMovie(Clip("then.ogv", MakeTheoraClip(Flat(kBlue, 2))), false);
    EXPECT_EQ(At(Draw(window), 5, 5), kRedPixel);
    Step();
    EXPECT_EQ(At(Draw(window), 5, 5), kBluePixel);
    EXPECT_FALSE(window->HasLastFrame());
}

TEST_F(VideoWindowTest, DamagedFilesPlayWhatTheyCanAndEndOnce) {
    TClipOptions five = Flat(kGreen, 5);
    const std::string whole = MakeTheoraClip(five);
    auto* cut = AddWindow(0, 0, 32, 24);
    cut->StartMovie(Clip("cut.ogv", whole.substr(0, whole.size() - 3)), false);
    EXPECT_EQ(PlayToEnd(cut, 1), 5);  // four whole frames, then the end
    for (int i = 0; i < 3; ++i) {
        Step();
    }
    EXPECT_EQ(cut->ends, 1);

    for (const std::string& bytes : {std::string("not a movie at all"), whole.substr(0, 100)}) {
        auto* refused = AddWindow(32, 0, 32, 24);
        refused->StartMovie(Clip("refused.ogv", bytes), false);
        EXPECT_TRUE(refused->IsMovieEnded());
        EXPECT_FALSE(refused->GetFrameTexture());
        EXPECT_EQ(At(Draw(refused), 50, 10), kBackground);
        Step();
        EXPECT_EQ(refused->ends, 0);
    }
}

}  // namespace
}  // namespace KS50::test
