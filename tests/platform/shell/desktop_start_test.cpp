// A start on a desktop keeps its connections to the X server for its whole run: the desktop
// check, the display-mode queries and the window share one start of SDL's video. Each start and
// end of it is a connection made and lost, and an X server with no other client resets as the
// last one leaves and turns away whoever connects meanwhile; SDL then settles on its offscreen
// driver without a word. The server logs the connections as they come and go, and the run goes
// in a process of its own: SDL keeps the driver it started with.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/device_host.h"
#include "platform/display_modes.h"
#include "platform/framework_main.h"
#include "platform/platform.h"
#include "port/window/window.h"
#include "tests/port/support/temp_folder.h"
#include "tests/port/window/virtual_x.h"

namespace {

// Handed from the test to the copy of it that runs the program.
constexpr const char* kDisplayVariable = "KS50_TEST_X_DISPLAY";
constexpr const char* kDataVariable = "KS50_TEST_DATA_HOME";
constexpr const char* kRuntimeVariable = "KS50_TEST_RUNTIME";

bool g_shownOnTheDesktop = false;

// As the game starts: the display's modes, then the window.
bool QueryModesAndShowTheWindow(const char*) {
    KS50::TPlatform* platform = KS50::TPlatform::Get();
    KS50::TDisplayModeList modes;
    platform->GetDisplayModes(&modes);
    platform->SetDisplayMode(640, 480, false, false, 0);
    const port::Window* window = KS50::TDeviceHost::Get()->GetWindow();
    const char* driver = SDL_GetCurrentVideoDriver();
    g_shownOnTheDesktop = window != nullptr && window->IsVisible() && driver != nullptr &&
                          std::strcmp(driver, "x11") == 0;
    return true;
}

bool NoEvent(KS50::TEvent&) {
    return true;
}

void QuitAtTheFirstFrame() {
    KS50::TPlatform::Get()->PostQuit(0);
}

// A start as a player's: no video driver asked for, on the desktop the parent's X server is
// (none when `onTheDesktop` is false). A start without --multiple takes the single-instance
// lock in the runtime folder the parent names.
[[noreturn]] void Start(bool onTheDesktop, const char* commandLine) {
    if (onTheDesktop) {
        setenv("DISPLAY", std::getenv(kDisplayVariable), 1);
    } else {
        unsetenv("DISPLAY");
    }
    setenv("XDG_DATA_HOME", std::getenv(kDataVariable), 1);
    if (const char* runtime = std::getenv(kRuntimeVariable)) {
        setenv("XDG_RUNTIME_DIR", runtime, 1);
    }
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // SDL's X11 driver would also join the desktop's message bus: no business of a test.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    const int code =
        KS50::FrameworkMain(nullptr, nullptr, commandLine, 1, &QueryModesAndShowTheWindow, &NoEvent,
                            &QuitAtTheFirstFrame, nullptr, nullptr, false);
    std::fprintf(stderr, "ended with %d, %s\n", code,
                 g_shownOnTheDesktop ? "shown on the desktop" : "not shown");
    std::fflush(stderr);
    std::_Exit(0);
}

// The server's connection events from the first client that got in ("c" connected, "d" left),
// in order. The server's ready check before that is a connection that never became a client.
std::string ConnectionEvents(const std::string& log) {
    std::ifstream in(log);
    std::string events;
    for (std::string line; std::getline(in, line);) {
        if (line.find(" connected from ") != std::string::npos) {
            events += 'c';
        } else if (!events.empty() && line.find(" disconnected") != std::string::npos) {
            events += 'd';
        }
    }
    return events;
}

TEST(DesktopStart, TheWholeRunKeepsOneConnectionToTheXServer) {
    // The copy that runs the program goes through this body too, on the parent's server.
    std::unique_ptr<port_test::TempFolder> folder;
    std::unique_ptr<port_test::virtual_x> server;
    std::string log;
    if (std::getenv(kDisplayVariable) == nullptr) {
        folder = std::make_unique<port_test::TempFolder>();
        log = *folder / "connections.txt";
        port_test::virtual_x_options options;
        options.connectionLog = log;
        server = std::make_unique<port_test::virtual_x>(options);
        // Xvfb is installed with the test dependencies (scripts/deps).
        ASSERT_FALSE(server->display.empty()) << "no X server: Xvfb did not start";
        setenv(kDisplayVariable, server->display.c_str(), 1);
        setenv(kDataVariable, (*folder / "data").c_str(), 1);
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Start(true, "--multiple"), ::testing::ExitedWithCode(0),
                "ended with 0, shown on the desktop");
    unsetenv(kDisplayVariable);
    unsetenv(kDataVariable);
    // SDL's X11 driver opens its connections together when the video starts and keeps them
    // to its end: one start makes them all before any is lost, a second start after a loss.
    const std::string events = ConnectionEvents(log);
    std::ifstream in(log);
    std::stringstream lines;
    lines << in.rdbuf();
    EXPECT_NE(events.find('c'), std::string::npos) << lines.str();
    EXPECT_EQ(events.find("dc"), std::string::npos)
        << "the video started again after a connection was lost\n"
        << lines.str();
}

// Started where there is no desktop at all (a text console, ssh, an autostart entry without a
// desktop), the program would run unseen on SDL's offscreen driver for as long as nobody ended
// it, and hold the single-instance lock: every later start on the desktop would only hand over
// to it. It ends at once instead, saying what to set, before it takes the lock; the player's
// next start on the desktop shows its window.
TEST(DesktopStart, AStartWithNoDesktopEndsSayingWhyAndTheNextOnTheDesktopShowsItsWindow) {
    std::unique_ptr<port_test::TempFolder> folder;
    std::unique_ptr<port_test::virtual_x> server;
    if (std::getenv(kDisplayVariable) == nullptr) {
        folder = std::make_unique<port_test::TempFolder>();
        server = std::make_unique<port_test::virtual_x>();
        ASSERT_FALSE(server->display.empty()) << "no X server: Xvfb did not start";
        ASSERT_EQ(mkdir((*folder / "runtime").c_str(), 0700), 0);
        setenv(kDisplayVariable, server->display.c_str(), 1);
        setenv(kDataVariable, (*folder / "data").c_str(), 1);
        setenv(kRuntimeVariable, (*folder / "runtime").c_str(), 1);
    }
    const std::string runtime = std::getenv(kRuntimeVariable);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Start(false, ""), ::testing::ExitedWithCode(0),
                "ks50_platform_tests: no desktop to show the window on: neither DISPLAY nor "
                "WAYLAND_DISPLAY is set \\(set one of them to the desktop, or "
                "SDL_VIDEODRIVER=offscreen to run without a window\\)\nended with 1, not shown");
    EXPECT_TRUE(std::filesystem::is_empty(runtime)) << "the start took the single-instance lock";
    EXPECT_EXIT(Start(true, ""), ::testing::ExitedWithCode(0),
                "ended with 0, shown on the desktop");
    unsetenv(kDisplayVariable);
    unsetenv(kDataVariable);
    unsetenv(kRuntimeVariable);
}

// Without the run's own check before it (a layer made on its own), the window itself meets a
// desktop that does not answer: the game ends without a window, and whoever started it reads
// why on standard error, once, however often the window is tried again.
[[noreturn]] void MakeTheWindowTwice(const std::string& display) {
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
    ::testing::internal::CaptureStderr();
    KS50::TDeviceHost host;
    const bool made = host.CreateGameWindow("game") || host.CreateGameWindow("game");
    const std::string told = ::testing::internal::GetCapturedStderr();
    const std::string line =
        "Creating the game window failed: could not open the display \"" + display + "\" (DISPLAY)";
    int times = 0;
    for (size_t at = told.find(line); at != std::string::npos; at = told.find(line, at + 1)) {
        ++times;
    }
    std::fprintf(stderr, "%s, told %d times, exit code %d\n", made ? "made" : "not made", times,
                 host.GetExitCode());
    std::fflush(stderr);
    std::_Exit(0);
}

TEST(DesktopStart, AWindowOnADesktopThatDoesNotAnswerIsRefusedAndToldOnce) {
    const std::string display = port_test::UnservedDisplay();
    ASSERT_FALSE(display.empty()) << "every display from :97 to :199 is served";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(MakeTheWindowTwice(display), ::testing::ExitedWithCode(0),
                "not made, told 1 times, exit code -1");
}

}  // namespace
