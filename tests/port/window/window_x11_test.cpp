// The game window on a real X server (Xvfb, a screen larger than the window and no window
// manager): a full-screen request that nothing carries out leaves SDL believing the window
// covers the screen while it kept its size. The picture and the pointer follow the size the
// window really has. Skipped where Xvfb is not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "port/window/window.h"
#include "tests/port/window/virtual_x.h"

namespace port {
namespace {

constexpr const char* kDisplayVariable = "KS50_TEST_X_DISPLAY";

// In a process of its own (SDL keeps the video driver it started with): the window, full
// screen as asked, measured.
[[noreturn]] void MeasureFullScreenWindow() {
    setenv("DISPLAY", std::getenv(kDisplayVariable), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    std::string error;
    WindowOptions options;
    options.size = {1024, 768};
    std::unique_ptr<Window> window = Window::Create(options, &error);
    if (window == nullptr) {
        std::fprintf(stderr, "no window: %s\n", error.c_str());
        std::_Exit(2);
    }
    const bool asked = window->SetMode({1024, 768}, true);
    const ViewGeometry view = window->Geometry();
    const Rect present = view.PresentRect();
    const Point pointer = view.WindowToGame(512, 384);
    std::fprintf(stderr, "asked %d window %dx%d drawable %dx%d present %d,%d %dx%d point %d,%d\n",
                 asked, view.Window().width, view.Window().height, view.Drawable().width,
                 view.Drawable().height, present.x, present.y, present.width, present.height,
                 pointer.x, pointer.y);
    const bool kept = view.Window() == Size{1024, 768} && view.Drawable() == Size{1024, 768} &&
                      present == Rect{0, 0, 1024, 768} && pointer == Point{512, 384};
    window.reset();
    std::_Exit(kept ? 0 : 1);
}

TEST(WindowOnX11, AFullScreenNobodyCarriesOutKeepsThePictureAndPointerAtTheRealSize) {
    std::unique_ptr<port_test::virtual_x> server;
    if (std::getenv(kDisplayVariable) == nullptr) {
        server = std::make_unique<port_test::virtual_x>();
        if (server->display.empty()) {
            // Xvfb is installed with the test dependencies (scripts/deps): a server that does
            // not start is a failure, never a check left out.
            FAIL() << "no X server: Xvfb did not start";
        }
        setenv(kDisplayVariable, server->display.c_str(), 1);
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(MeasureFullScreenWindow(), ::testing::ExitedWithCode(0), "");
    unsetenv(kDisplayVariable);
}

}  // namespace
}  // namespace port
