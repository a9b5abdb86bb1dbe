// The built program started as a player starts it, headless, on a scratch assets tree: it
// runs "misc/begin.lua", and a close request (the SIGTERM the desktop layer turns into one)
// ends it with exit code 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/hang_bound.h"
#include "tests/port/support/temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kMarker = "begin.lua has run";
// The processor time the program may take, start and end together (the sanitizer build starts
// slowly): a program that spins is ended by it, whatever the machine's load.
constexpr auto kProcessorLimit = std::chrono::seconds(120);

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every log the run wrote below the data folder, joined.
std::string Logs(const fs::path& data) {
    std::string text;
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(data, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->path().filename() == "logfile.txt") {
            text += ReadAll(it->path());
        }
    }
    return text;
}

// Waits for the child's end; false only when a child blocked for ever reached the hang bound
// (one that spins meets the processor-time limit first, and ends).
bool WaitForExit(pid_t child, int* status) {
    return ks50_testing::WaitUntil([&] { return waitpid(child, status, WNOHANG) == child; },
                                   std::chrono::milliseconds(50));
}

void Kill(pid_t child) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

TEST(Program, RunsBeginAndEndsWithCodeZeroOnAClose) {
    const std::string program = KS50_TEST_BINARY_DIR "/quennary";
    ASSERT_TRUE(fs::exists(program)) << program;
    port_test::TempFolder scratch;
    const fs::path root = scratch.Path();
    fs::create_directories(root / "assets/misc");
    std::ofstream(root / "assets/misc/begin.lua") << "_ALERT('" << kMarker << "')\n";
    const fs::path data = root / "data";

    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (text.rfind("XDG_DATA_HOME=", 0) != 0 && text.rfind("ASAN_OPTIONS=", 0) != 0) {
            environment.push_back(text);
        }
    }
    environment.push_back("XDG_DATA_HOME=" + data.string());
    environment.push_back("ASAN_OPTIONS=detect_leaks=1");
    environment.push_back("SDL_VIDEODRIVER=offscreen");
    environment.push_back("SDL_AUDIODRIVER=dummy");
    std::vector<char*> env;
    for (std::string& text : environment) {
        env.push_back(text.data());
    }
    env.push_back(nullptr);
    std::string multiple = "--multiple";
    std::string working = "-wd=" + root.string();
    char* argv[] = {const_cast<char*>(program.c_str()), multiple.data(), working.data(), nullptr};

    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, env.data()), 0);
    // The run is bounded by the child's processor time, not the clock: a loaded machine slows it
    // without failing it, and a run that spins still ends.
    const rlim_t cpu = rlim_t(kProcessorLimit.count());
    const struct rlimit limit = {cpu, cpu + 10};
    ASSERT_EQ(prlimit(child, RLIMIT_CPU, &limit, nullptr), 0);
    bool began = false;
    int status = 0;
    bool ended = false;
    const bool settled = ks50_testing::WaitUntil(
        [&] {
            began = Logs(data).find(kMarker) != std::string::npos;
            ended = !began && waitpid(child, &status, WNOHANG) == child;
            return began || ended;
        },
        std::chrono::milliseconds(100));
    if (!settled) {
        Kill(child);
        FAIL() << "the program neither ran begin.lua nor ended\n" << Logs(data);
    }
    EXPECT_TRUE(began) << Logs(data);
    ASSERT_FALSE(ended) << "ended before the close, status " << status;
    kill(child, SIGTERM);
    if (!WaitForExit(child, &status)) {
        Kill(child);
        FAIL() << "the close did not end the program";
    }
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << Logs(data);
}

}  // namespace
