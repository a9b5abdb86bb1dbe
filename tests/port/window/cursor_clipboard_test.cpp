#include <SDL.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "port/window/clipboard.h"
#include "port/window/cursor.h"
#include "port/window/video.h"
#include "port/window/window.h"
#include "tests/port/window/headless.h"
#include "tests/port/window/virtual_x.h"

extern char** environ;

namespace port {
namespace {

// Set in the copy of the test program that runs a test on an X server.
constexpr const char* kOnXVariable = "KS50_TEST_ON_X";

// The offscreen driver has no colour pointers, so a test of them runs again in a copy of this
// program on an X server of its own (virtual_x: a display the server itself found free, so
// X tests running beside it never race for one), through scripts/run_test: the copy has its
// leak check as every test program does. In the copy this selects SDL's X11 driver and returns
// true, and the caller goes on with the test; here it checks that the copy passed and returns
// false. Xvfb is installed with the test dependencies (scripts/deps): an X server that does not
// start fails the test.
bool OnAnXServer() {
    if (std::getenv(kOnXVariable) != nullptr) {
        setenv("SDL_VIDEODRIVER", "x11", 1);
        // SDL's X11 driver also joins the session's message bus, and the connection would live
        // as long as the video system (to the end of the program), its buffers taken for
        // leaks: a test has no business on the desktop's bus.
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        return true;
    }
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    char self[4096] = {};
    ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    EXPECT_GT(length, 0);
    port_test::virtual_x server;
    if (server.display.empty()) {
        ADD_FAILURE() << "Xvfb did not start";
        return false;
    }
    const char* argv[] = {KS50_RUN_TEST, self, filter.c_str(), nullptr};
    std::vector<std::string> variables = {std::string(kOnXVariable) + "=1",
                                          "DISPLAY=" + server.display};
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (std::strncmp(*variable, "DISPLAY=", 8) != 0) {
            variables.emplace_back(*variable);
        }
    }
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    int out[2];
    EXPECT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&files, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&files, out[0]);
    pid_t pid = 0;
    const int spawned =
        posix_spawnp(&pid, argv[0], &files, nullptr, const_cast<char**>(argv), envp.data());
    posix_spawn_file_actions_destroy(&files);
    close(out[1]);
    std::string output;
    char buffer[4096];
    while ((length = read(out[0], buffer, sizeof(buffer))) > 0) {
        output.append(buffer, std::size_t(length));
    }
    close(out[0]);
    EXPECT_EQ(spawned, 0) << KS50_RUN_TEST << " could not be started";
    int status = -1;
    if (spawned == 0) {
        waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                output.find("[  PASSED  ] 1 test.") != std::string::npos)
        << "on the X server:\n"
        << output;
    return false;
}

TEST(CursorPixels, AreReadInMemoryOrderBlueGreenRedAlpha) {
    port_test::UseHeadlessVideo();
    // Bytes in memory: B, G, R, A. As a little-endian word: 0xAARRGGBB.
    const std::uint8_t bytes[2][4] = {{0x10, 0x20, 0x30, 0x40}, {0xFF, 0x00, 0x00, 0x80}};
    std::uint32_t pixels[2];
    std::memcpy(pixels, bytes, sizeof(pixels));
    SDL_Surface* surface = WrapBgraPixels(pixels, 2, 1);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    Uint8 r, g, b, a;
    SDL_GetRGBA(pixels[0], surface->format, &r, &g, &b, &a);
    EXPECT_EQ((std::uint32_t{r} << 24) | (g << 16) | (b << 8) | a, 0x30201040u);
    SDL_GetRGBA(pixels[1], surface->format, &r, &g, &b, &a);
    EXPECT_EQ((std::uint32_t{r} << 24) | (g << 16) | (b << 8) | a, 0x0000FF80u);
    SDL_FreeSurface(surface);
}

TEST(ColorCursor, RefusesAnEmptyPicture) {
    port_test::UseHeadlessVideo();
    std::string error;
    const std::uint32_t pixel = 0;
    EXPECT_EQ(ColorCursor::Create(nullptr, 32, 32, 0, 0, &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ColorCursor::Create(&pixel, 0, 1, 0, 0, &error), nullptr);
}

TEST(ColorCursor, LeavesThePointerAloneWhereTheDriverHasNoColourPointers) {
    port_test::UseHeadlessVideo();
    std::string error;
    std::unique_ptr<Window> window = Window::Create(WindowOptions(), &error);
    ASSERT_NE(window, nullptr) << error;
    std::vector<std::uint32_t> arrow(32 * 32, 0xFFFFFFFFu);
    EXPECT_EQ(ColorCursor::Create(arrow.data(), 32, 32, 0, 0, &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(window->SetCursorImage(arrow.data(), 32, 32, 0, 0));
    EXPECT_EQ(SDL_GetCursor(), SDL_GetDefaultCursor());
}

TEST(ColorCursor, BecomesTheWindowsPointerWhereTheDriverHasColourPointers) {
    if (!OnAnXServer()) {
        return;
    }
    port_test::UseHeadlessVideo();
    std::string error;
    std::unique_ptr<Window> window = Window::Create(WindowOptions(), &error);
    ASSERT_NE(window, nullptr) << error;
    std::vector<std::uint32_t> arrow(32 * 32, 0xFFFFFFFFu);
    // A hot spot outside the picture is moved into it.
    EXPECT_NE(ColorCursor::Create(arrow.data(), 32, 32, 40, -3, &error), nullptr) << error;
    ASSERT_TRUE(window->SetCursorImage(arrow.data(), 32, 32, 5, 5));
    EXPECT_NE(SDL_GetCursor(), SDL_GetDefaultCursor());
    // Replacing the picture frees the old one only after SDL has let go of it.
    ASSERT_TRUE(window->SetCursorImage(arrow.data(), 16, 16, 0, 0));
    window->SetDefaultCursor();
    EXPECT_EQ(SDL_GetCursor(), SDL_GetDefaultCursor());
}

TEST(Clipboard, RoundTripsUtf8Text) {
    port_test::UseHeadlessVideo();
    VideoSystem video;
    ASSERT_TRUE(video.IsReady()) << video.Error();
    const std::string text = "Grüße, 世界 \xF0\x9F\x8E\xB2";
    if (!SetClipboardText(text)) {
        GTEST_SKIP() << "the video driver keeps no clipboard: " << SDL_GetError();
    }
    EXPECT_EQ(GetClipboardText(), text);
    ASSERT_TRUE(SetClipboardText(""));
    EXPECT_EQ(GetClipboardText(), "");
}

}  // namespace
}  // namespace port
