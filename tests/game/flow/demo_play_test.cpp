// The demo game played headless by the real program: started as a child process on the
// offscreen video and dummy audio drivers, the demo assets beside it and a fresh player
// folder, with the input script tools/demo_play.txt pushing its clicks through SDL's queue and
// capturing frames. The pictures show the loading bar, the hall, a curtain half down, the
// garden and the cellar at their probe points; the developer log shows the scene changes
// and the flow states; a quit event ends the program with code 0 and no sanitizer report.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/port/support/temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The walk takes about 12 s in the sanitizer build on a quiet machine (its frames are paced at
// 30 a second); a machine busy with other builds can more than double that, so the limit that
// fails the test is wider. The time taken is recorded with the result.
constexpr auto kEndLimit = std::chrono::seconds(120);

struct rgb {
    int r = -1;
    int g = -1;
    int b = -1;
};

// The demo's colours (tools/make_demo_pictures.cpp).
constexpr rgb kHall{196, 148, 92};
constexpr rgb kGarden{84, 156, 76};
constexpr rgb kCellar{72, 84, 140};
constexpr rgb kBar{230, 150, 40};

// A captured frame, read as 8-bit RGB.
class picture {
public:
    explicit picture(const fs::path& file) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, file.c_str())) {
            return;
        }
        image.format = PNG_FORMAT_RGB;
        pixels_.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels_.data(), 0, nullptr)) {
            pixels_.clear();
            return;
        }
        width_ = static_cast<int>(image.width);
        height_ = static_cast<int>(image.height);
    }
    bool read() const { return !pixels_.empty(); }
    rgb at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) {
            return rgb{};
        }
        const size_t i = (static_cast<size_t>(y) * width_ + x) * 3;
        return rgb{pixels_[i], pixels_[i + 1], pixels_[i + 2]};
    }

private:
    std::vector<std::uint8_t> pixels_;
    int width_ = 0;
    int height_ = 0;
};

bool near(const rgb& seen, const rgb& wanted, int tolerance) {
    return std::abs(seen.r - wanted.r) <= tolerance && std::abs(seen.g - wanted.g) <= tolerance &&
           std::abs(seen.b - wanted.b) <= tolerance;
}

std::string text(const rgb& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ")";
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool HasLine(const std::string& log, const std::string& line) {
    return ("\n" + log).find("\n" + line + "\n") != std::string::npos;
}

struct play_run {
    int status = 0;
    bool ended = false;
    double seconds = 0;
    std::string output;
};

// Starts the program with the input script and a fresh player folder; waits for its end.
play_run Play(const fs::path& data, const fs::path& output) {
    const std::string program = KS50_TEST_BINARY_DIR "/quennary";
    // The source tree holds tests/data and tools/.
    const std::string script =
        (fs::path(KS50_TEST_DATA).parent_path().parent_path() / "tools" / "demo_play.txt").string();
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string line = *entry;
        bool replaced = false;
        for (const char* name :
             {"XDG_DATA_HOME=", "ASAN_OPTIONS=", "KS50_INPUT_SCRIPT=", "SDL_VIDEODRIVER=",
              "SDL_AUDIODRIVER=", "DISPLAY=", "WAYLAND_DISPLAY="}) {
            replaced = replaced || line.rfind(name, 0) == 0;
        }
        if (!replaced) {
            environment.push_back(line);
        }
    }
    for (const std::string& line :
         {"XDG_DATA_HOME=" + data.string(), std::string("SDL_VIDEODRIVER=offscreen"),
          std::string("SDL_AUDIODRIVER=dummy"), std::string("LP_NUM_THREADS=0"),
          std::string("MESA_SHADER_CACHE_DISABLE=true"), "KS50_INPUT_SCRIPT=" + script,
          std::string("ASAN_OPTIONS=detect_leaks=1")}) {
        environment.push_back(line);
    }
    std::vector<char*> env;
    for (std::string& line : environment) {
        env.push_back(line.data());
    }
    env.push_back(nullptr);
    // A developer run writes the game's log lines to "user:debug_output.txt".
    std::string multiple = "--multiple";
    std::string options = "options=cheatmode=1&debug_file_output=1";
    char* argv[] = {const_cast<char*>(program.c_str()), multiple.data(), options.data(), nullptr};

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    play_run run;
    pid_t child = 0;
    const auto began = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&child, program.c_str(), &files, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) {
        run.output = "the program did not start";
        return run;
    }
    while (std::chrono::steady_clock::now() - began < kEndLimit) {
        if (waitpid(child, &run.status, WNOHANG) == child) {
            run.ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    if (!run.ended) {
        kill(child, SIGKILL);
        waitpid(child, &run.status, 0);
    }
    run.output = ReadAll(output);
    return run;
}

TEST(DemoPlay, TheDemoPlaysThroughItsScenesAndQuitsCleanly) {
    const fs::path program = KS50_TEST_BINARY_DIR "/quennary";
    ASSERT_TRUE(fs::exists(program)) << program;
    ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/assets/settings.xml"))
        << "the demo assets lie beside the program";
    port_test::TempFolder scratch;
    const fs::path data = fs::path(scratch.Path()) / "data";
    const play_run run = Play(data, fs::path(scratch.Path()) / "output.txt");

    const fs::path folder = data / "Fenwright" / "Quennary";
    ASSERT_TRUE(run.ended) << "still running after " << run.seconds << " s\n"
                           << run.output << ReadAll(folder / "logfile.txt");
    RecordProperty("seconds", std::to_string(run.seconds));
    ASSERT_TRUE(WIFEXITED(run.status)) << run.status << "\n" << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
    for (const char* report :
         {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "SUMMARY: "}) {
        EXPECT_EQ(run.output.find(report), std::string::npos) << run.output;
    }

    auto frame = [&folder](const std::string& name) { return picture(folder / (name + ".png")); };

    // The loading bar, half full after the house's first scene, over the darkened screen.
    bool bar = false;
    for (int n = 42; n <= 60 && !bar; ++n) {
        const picture shot = frame("load_" + std::to_string(n));
        bar =
            shot.read() && near(shot.at(400, 500), kBar, 40) && !near(shot.at(640, 500), kBar, 60);
    }
    EXPECT_TRUE(bar) << "no frame after Play shows the loading bar";

    const picture hall = frame("hall");
    ASSERT_TRUE(hall.read());
    EXPECT_TRUE(near(hall.at(100, 100), kHall, 4)) << text(hall.at(100, 100));

    // The door's click brings the curtain down over the hall and up over the garden.
    bool mid_fade = false;
    for (int n = 84; n <= 101 && !mid_fade; ++n) {
        const rgb c = frame("fade_" + std::to_string(n)).at(100, 100);
        mid_fade = c.r >= 0 && c.r < kHall.r - 8 && c.g < kHall.g - 8 && c.b < kHall.b - 8 &&
                   c.r + c.g + c.b > 24;
    }
    EXPECT_TRUE(mid_fade) << "no frame between the hall and the garden is half dark";
    const picture garden = frame("garden");
    ASSERT_TRUE(garden.read());
    EXPECT_TRUE(near(garden.at(100, 100), kGarden, 4)) << text(garden.at(100, 100));

    // The hatch's click: the curtain covers the jump, then the cellar shows.
    const picture cellar = frame("cellar");
    ASSERT_TRUE(cellar.read());
    EXPECT_TRUE(near(cellar.at(100, 100), kCellar, 4)) << text(cellar.at(100, 100));

    const std::string log = ReadAll(folder / "debug_output.txt");
    for (const char* line :
         {"board: Going to scene hall (executing on_enter)",
          "board: Going to scene garden (executing on_enter)", "states: Entering end",
          "states: Entering start", "states: Entering game", "board: Deleting scene hall.",
          "mod_scenes: Loading cellar", "board: Going to scene cellar (executing on_enter)"}) {
        EXPECT_TRUE(HasLine(log, line)) << line << "\n" << log;
    }
}

}  // namespace
