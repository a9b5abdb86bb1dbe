/*
 * Drives Window through creation, resizing, full screen, icons, multisampling, cursor mapping and
 * placement, mostly on the driver that UseHeadlessVideo selects. The tests compare what the window
 * reports with what SDL itself says about the same window or GL context, so a value merely
 * remembered by the window is not enough where SDL can be asked. Each test makes its own window,
 * while the video system stays up between them. Placement is tested first as plain arithmetic,
 * then on a real window with that arithmetic as the expected value.
 */
#include "port/window/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "tests/port/window/headless.h"

namespace port {
namespace {

// Starts the video system before each test body; only the first call in the process creates it,
// and later calls find it in place.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { port_test::UseHeadlessVideo(); }
};

// (major, minor) of the current context, read through SDL so the test needs no GL library.
std::pair<int, int> CurrentGlVersion() {
    using GetString = const unsigned char* (*)(unsigned);
    // The lookup and the call need a current GL context. Each failure returns {0, 0}, which
    // compares below any wanted version, so the caller's check fails without a null pointer being
    // called.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (getString == nullptr) {
        return {0, 0};
    }
    const unsigned kGlVersion = 0x1F02;
    const char* text = reinterpret_cast<const char*>(getString(kGlVersion));
    int major = 0;
    int minor = 0;
    // Only the leading numbers are read and any driver text after them is ignored: "4.5 Mesa"
    // gives {4, 5}.
    if (text == nullptr || std::sscanf(text, "%d.%d", &major, &minor) != 2) {
        return {0, 0};
    }
    return {major, minor};
}

TEST_F(WindowTest, CreatesAWindowWithAGl21ContextAtTheRequestedSize) {
    std::string error;
    WindowOptions options;
    options.title = "port window test";
    options.size = {800, 600};
    std::unique_ptr<Window> window = Window::Create(options, &error);
    ASSERT_NE(window, nullptr) << error;
    EXPECT_NE(window->NativeHandle(), nullptr);
    EXPECT_NE(window->GlContext(), nullptr);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), window->GlContext());
    // Pairs compare by major first and then minor, so 3.0 passes as well as 2.1.
    EXPECT_GE(CurrentGlVersion(), std::make_pair(2, 1));
    EXPECT_EQ(window->ClientSize(), (Size{800, 600}));
    EXPECT_EQ(window->WindowSize(), (Size{800, 600}));
    EXPECT_EQ(window->DrawableSize(), (Size{800, 600}));
    EXPECT_EQ(window->Geometry().PresentRect(), (Rect{0, 0, 800, 600}));
    EXPECT_EQ(SDL_GetWindowFromID(window->Id()), window->NativeHandle());
    window->Swap();
}

TEST_F(WindowTest, ResizesAndKeepsTheGameAreaMapping) {
    std::string error;
    WindowOptions options;
    options.size = {640, 480};
    std::unique_ptr<Window> window = Window::Create(options, &error);
    ASSERT_NE(window, nullptr) << error;
    ASSERT_TRUE(window->SetMode({1000, 700}, false));
    EXPECT_EQ(window->ClientSize(), (Size{1000, 700}));
    EXPECT_EQ(window->WindowSize(), (Size{1000, 700}));
    EXPECT_FALSE(window->IsFullScreen());
    window->SetGameSize({800, 600});
    // Half the spare room on each axis: (1000 - 800) / 2 = 100 and (700 - 600) / 2 = 50.
    EXPECT_EQ(window->Geometry().GameOffset(), (Point{100, 50}));
    // A size with a zero side is refused, and the size set before it stays in force.
    EXPECT_FALSE(window->SetMode({0, 700}, false));
    EXPECT_EQ(window->ClientSize(), (Size{1000, 700}));
}

TEST_F(WindowTest, SwitchesToFullScreenAndBack) {
    std::string error;
    WindowOptions options;
    options.size = {640, 480};
    std::unique_ptr<Window> window = Window::Create(options, &error);
    ASSERT_NE(window, nullptr) << error;
    ASSERT_TRUE(window->SetMode({1024, 768}, true)) << SDL_GetError();
    EXPECT_TRUE(window->IsFullScreen());
    // SDL's desktop full screen flag contains this bit too, so either kind of full screen passes.
    EXPECT_NE(SDL_GetWindowFlags(window->NativeHandle()) & SDL_WINDOW_FULLSCREEN, 0u);
    // Whatever size the screen gave us, the back buffer keeps the size asked for and fills it.
    EXPECT_EQ(window->ClientSize(), (Size{1024, 768}));
    const Rect present = window->Geometry().PresentRect();
    const Size drawable = window->DrawableSize();
    // Scaling keeps the aspect, so only one axis has to match: 1024 x 768 on a 1920 x 1080
    // drawable becomes 1440 x 1080, with bars at the sides.
    EXPECT_TRUE(present.width == drawable.width || present.height == drawable.height);
    ASSERT_TRUE(window->SetMode({800, 600}, false));
    EXPECT_FALSE(window->IsFullScreen());
    EXPECT_EQ(SDL_GetWindowFlags(window->NativeHandle()) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_EQ(window->WindowSize(), (Size{800, 600}));
}

TEST_F(WindowTest, TakesAnIconAndRefusesAnEmptyOne) {
    std::string error;
    std::unique_ptr<Window> window = Window::Create(WindowOptions(), &error);
    ASSERT_NE(window, nullptr) << error;
    std::vector<std::uint32_t> pixels(32 * 32, 0xFF2040A0u);
    EXPECT_TRUE(window->SetIcon(pixels.data(), 32, 32));
    EXPECT_FALSE(window->SetIcon(nullptr, 32, 32));
    EXPECT_FALSE(window->SetIcon(pixels.data(), 0, 32));
}

TEST_F(WindowTest, FallsBackToFewerSamplesWhenMultisamplingIsUnavailable) {
    std::string error;
    WindowOptions options;
    options.size = {320, 240};
    options.multisample = 6;
    std::unique_ptr<Window> window = Window::Create(options, &error);
    ASSERT_NE(window, nullptr) << error;
    const int samples = window->Multisample();
    EXPECT_TRUE(samples == 0 || samples == 2 || samples == 4 || samples == 6) << samples;
    // Starting at -1 keeps a failed query from matching a window that reports 0 samples.
    int actual = -1;
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &actual);
    EXPECT_EQ(actual, samples);
}

TEST_F(WindowTest, ReportsCursorPositionInGameSpace) {
    std::string error;
    WindowOptions options;
    options.size = {640, 480};
    std::unique_ptr<Window> window = Window::Create(options, &error);
    ASSERT_NE(window, nullptr) << error;
    window->SetGameSize({600, 480});
    // The offscreen driver has no pointer of its own; warping moves SDL's idea of it.
    window->WarpCursor({100, 50});
    SDL_PumpEvents();
    Point buffer;
    Point game;
    window->CursorPosition(&buffer, &game);
    EXPECT_EQ(buffer, (Point{100, 50}));
    // The 600 wide game area is centred in the 640 wide buffer, so x loses (640 - 600) / 2 = 20
    // and becomes 80; the heights are equal and y stays 50.
    EXPECT_EQ(game, (Point{80, 50}));
}

TEST(WindowPlacement, CentresOnTheDisplayAndKeepsALargerWindowsCornerOnIt) {
    struct Case {
        Rect area;
        Size window;
        Point at;
    };
    // Each axis is centred and clamped on its own. In the last case x would be 100 + (800 - 1024)
    // / 2 = -12 and is held at the area's left edge, 100, while y fits and is 50 + (600 - 500) / 2
    // = 100.
    const Case cases[] = {
        {{0, 0, 1280, 1024}, {1024, 768}, {128, 128}},
        {{0, 0, 1280, 1024}, {640, 480}, {320, 272}},
        {{1920, 30, 1280, 994}, {1024, 768}, {2048, 143}},  // a second screen, a panel on top
        {{0, 0, 1024, 768}, {1024, 768}, {0, 0}},
        {{0, 0, 800, 600}, {1024, 768}, {0, 0}},
        {{100, 50, 800, 600}, {1024, 500}, {100, 100}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaceOnDisplay(c.area, c.window), c.at)
            << c.area.width << "x" << c.area.height << " " << c.window.width;
    }
}

// The display area a window is placed on, as the window itself finds it.
Rect UsableArea(SDL_Window* window) {
    // SDL returns a negative index on failure, which becomes display 0.
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
    SDL_Rect area{};
    if (SDL_GetDisplayUsableBounds(display, &area) != 0) {
        SDL_GetDisplayBounds(display, &area);
    }
    return Rect{area.x, area.y, area.w, area.h};
}

TEST_F(WindowTest, AWindowMadeOrResizedForTheGameIsCentredOnItsDisplay) {
    std::string error;
    WindowOptions options;
    options.size = {320, 240};
    std::unique_ptr<Window> window = Window::Create(options, &error);
    ASSERT_NE(window, nullptr) << error;
    const Rect area = UsableArea(window->NativeHandle());
    Point at;
    SDL_GetWindowPosition(window->NativeHandle(), &at.x, &at.y);
    EXPECT_EQ(at, PlaceOnDisplay(area, {320, 240}));

    // The second size is larger than the area on both axes; plain centring would put its corner
    // 100 left of and 50 above the area, so it must be held at the area's corner.
    for (const Size size : {Size{800, 600}, Size{area.width + 200, area.height + 100}}) {
        ASSERT_TRUE(window->SetMode(size, false));
        SDL_GetWindowPosition(window->NativeHandle(), &at.x, &at.y);
        EXPECT_EQ(at, PlaceOnDisplay(area, size)) << size.width << "x" << size.height;
        EXPECT_GE(at.x, area.x);
        EXPECT_GE(at.y, area.y);
    }
}

}  // namespace
}  // namespace port
