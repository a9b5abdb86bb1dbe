// Which driver a window is made on when the environment names a desktop. Left to choose, SDL
// falls back to its offscreen driver without a word when the desktop does not answer (an X
// server resetting as its last client left, a stale DISPLAY); a window made there shows
// nowhere, so it is refused, naming the desktop. Offscreen asked for by name, or no desktop
// named at all, still gets its window. Each case runs in a process of its own: SDL keeps the
// driver it started with.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "port/window/video.h"
#include "port/window/window.h"
#include "tests/port/window/virtual_x.h"
#include "tests/scoped_environment.h"

namespace port {
namespace {

// The served display, handed to the copy of the test that makes the window.
constexpr const char* kServedVariable = "KS50_TEST_X_DISPLAY";

struct DesktopCase {
    const char* what;
    // "served", "unserved" or "" (no DISPLAY at all).
    const char* display;
    const char* videoDriver;  // SDL_VIDEODRIVER; null: unset
    // What the copy prints: "window on <driver>" or "no window: <reason>".
    const char* outcome;
};

[[noreturn]] void MakeAWindow(const std::string& display, const char* videoDriver) {
    unsetenv("WAYLAND_DISPLAY");
    if (display.empty()) {
        unsetenv("DISPLAY");
    } else {
        setenv("DISPLAY", display.c_str(), 1);
    }
    if (videoDriver != nullptr) {
        setenv("SDL_VIDEODRIVER", videoDriver, 1);
    } else {
        unsetenv("SDL_VIDEODRIVER");
    }
    // SDL's X11 driver would also join the desktop's message bus: no business of a test.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    std::string error;
    WindowOptions options;
    options.visible = false;
    std::unique_ptr<Window> window = Window::Create(options, &error);
    if (window != nullptr) {
        std::fprintf(stderr, "window on %s\n", SDL_GetCurrentVideoDriver());
    } else {
        std::fprintf(stderr, "no window: %s\n", error.c_str());
    }
    std::fflush(stderr);
    std::_Exit(0);
}

TEST(Video, AWindowIsMadeOnTheDesktopNamedOrOnTheDriverAskedFor) {
    std::unique_ptr<port_test::virtual_x> server;
    if (std::getenv(kServedVariable) == nullptr) {
        server = std::make_unique<port_test::virtual_x>();
        // Xvfb is installed with the test dependencies (scripts/deps).
        ASSERT_FALSE(server->display.empty()) << "no X server: Xvfb did not start";
        setenv(kServedVariable, server->display.c_str(), 1);
    }
    const std::string served = std::getenv(kServedVariable);
    const std::string unserved = port_test::UnservedDisplay();
    ASSERT_FALSE(unserved.empty()) << "every display from :97 to :199 is served";
    const std::string refusal = "no window: could not open the display \"" + unserved + "\"";
    const DesktopCase cases[] = {
        {"a desktop that answers", "served", nullptr, "window on x11"},
        {"a desktop that does not answer", "unserved", nullptr, refusal.c_str()},
        {"offscreen asked for by name", "unserved", "offscreen", "window on offscreen"},
        {"no desktop named", "", nullptr, "window on offscreen"},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const DesktopCase& c : cases) {
        const std::string display = std::string(c.display) == "served"     ? served
                                    : std::string(c.display) == "unserved" ? unserved
                                                                           : "";
        EXPECT_EXIT(MakeAWindow(display, c.videoDriver), ::testing::ExitedWithCode(0), c.outcome)
            << c.what;
    }
    unsetenv(kServedVariable);
}

// A start has nowhere to show its window only when nothing names a desktop and no driver is
// asked for; any one of the three gives it somewhere (or asks to run unseen).
TEST(Video, AStartWithNoDesktopAndNoDriverAskedForIsToldWhatToSet) {
    const struct {
        const char* display;
        const char* wayland;
        const char* driver;
        bool missing;
    } cases[] = {
        {nullptr, nullptr, nullptr, true},      {"", "", "", true},  // set but empty names nothing
        {":0", nullptr, nullptr, false},        {nullptr, "wayland-0", nullptr, false},
        {nullptr, nullptr, "offscreen", false},
    };
    for (const auto& c : cases) {
        ks50_testing::TScopedEnvironment environment;
        const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
        const char* values[] = {c.display, c.wayland, c.driver};
        for (int i = 0; i < 3; ++i) {
            if (values[i] != nullptr) {
                environment.Set(names[i], values[i]);
            } else {
                environment.Unset(names[i]);
            }
        }
        const std::string missing = MissingDesktop();
        if (c.missing) {
            EXPECT_NE(missing.find("neither DISPLAY nor WAYLAND_DISPLAY is set"), std::string::npos)
                << missing;
            EXPECT_NE(missing.find("SDL_VIDEODRIVER=offscreen"), std::string::npos) << missing;
        } else {
            EXPECT_EQ(missing, "") << (c.display ? c.display : "") << (c.wayland ? c.wayland : "")
                                   << (c.driver ? c.driver : "");
        }
    }
}

}  // namespace
}  // namespace port
