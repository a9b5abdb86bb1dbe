// The built program started as a player starts it, headless, on a scratch assets tree: it
// runs "misc/begin.lua", and a close request (the SIGTERM the desktop layer turns into one)
// ends it with exit code 0. A start with no desktop, or whose desktop does not answer, ends at
// once, with a message, before the single-instance lock.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "tests/hang_bound.h"
#include "tests/port/support/temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kMarker = "begin.lua has run";
constexpr const char* kSessionBus = "DBUS_SESSION_BUS_ADDRESS=";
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

// The program on a scratch tree whose "misc/begin.lua" logs the marker, its data (and log) in
// the tree's "data" folder.
struct program_run {
    program_run() {
        fs::create_directories(root / "assets/misc");
        std::ofstream(root / "assets/misc/begin.lua") << "_ALERT('" << kMarker << "')\n";
    }

    // Starts the program with this process's environment less the variables named in
    // `dropped` (by their "NAME=" prefix), plus `added`; its standard error goes to `errors`.
    // Held to the processor time given.
    bool Start(const std::vector<std::string>& arguments,
               std::initializer_list<const char*> dropped, std::vector<std::string> added,
               std::chrono::seconds processor = kProcessorLimit) {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            bool keep = true;
            for (const char* prefix : dropped) {
                keep = keep && text.rfind(prefix, 0) != 0;
            }
            if (keep) {
                environment.push_back(text);
            }
        }
        environment.insert(environment.end(), added.begin(), added.end());
        std::vector<char*> env;
        for (std::string& text : environment) {
            env.push_back(text.data());
        }
        env.push_back(nullptr);
        std::vector<std::string> words = {program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errors.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int spawned =
            posix_spawn(&child, program.c_str(), &files, nullptr, argv.data(), env.data());
        posix_spawn_file_actions_destroy(&files);
        if (spawned != 0) {
            child = 0;
            return false;
        }
        // The run is bounded by the child's processor time, not the clock: a loaded machine
        // slows it without failing it, and a run that spins still ends.
        const rlim_t cpu = rlim_t(processor.count());
        const struct rlimit limit = {cpu, cpu + 10};
        return prlimit(child, RLIMIT_CPU, &limit, nullptr) == 0;
    }

    // A session bus address where none listens. With a display named and no address, the
    // desktop's message bus library tries to start a bus for that display and keeps a buffer of
    // the try for good, which the leak check would report.
    std::string NoSessionBus() const {
        return std::string(kSessionBus) + "unix:path=" + (root / "no-bus").string();
    }

    const std::string program = KS50_TEST_BINARY_DIR "/quennary";
    port_test::TempFolder scratch;
    const fs::path root = scratch.Path();
    const fs::path data = root / "data";
    const fs::path errors = root / "stderr.txt";
    pid_t child = 0;
};

// The first display number from 97 on that no X server on this machine serves (no socket, no
// lock file); empty when none up to 199 is free.
std::string UnservedDisplay() {
    for (int n = 97; n < 200; ++n) {
        const std::string number = std::to_string(n);
        std::error_code ignored;
        if (!fs::exists("/tmp/.X11-unix/X" + number, ignored) &&
            !fs::exists("/tmp/.X" + number + "-lock", ignored)) {
            return ":" + number;
        }
    }
    return std::string();
}

TEST(Program, RunsBeginAndEndsWithCodeZeroOnAClose) {
    program_run run;
    ASSERT_TRUE(fs::exists(run.program)) << run.program;
    // The offscreen driver asked for by name runs even where the desktop named does not
    // answer.
    const std::string display = UnservedDisplay();
    ASSERT_FALSE(display.empty()) << "every display from :97 to :199 is served";
    ASSERT_TRUE(run.Start({"--multiple", "-wd=" + run.root.string()},
                          {"XDG_DATA_HOME=", "ASAN_OPTIONS=", "DISPLAY=", kSessionBus},
                          {"XDG_DATA_HOME=" + run.data.string(), "ASAN_OPTIONS=detect_leaks=1",
                           "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                           "DISPLAY=" + display, run.NoSessionBus()}));
    const pid_t child = run.child;
    const fs::path& data = run.data;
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
    ASSERT_FALSE(ended) << "ended before the close, status " << status << "\n"
                        << ReadAll(run.errors);
    kill(child, SIGTERM);
    if (!WaitForExit(child, &status)) {
        Kill(child);
        FAIL() << "the close did not end the program";
    }
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << Logs(data);
}

// The player started the game from a desktop that has gone (a stale DISPLAY), or where there is
// no desktop at all (a text console, ssh, an autostart entry without one): the start says so
// and ends, instead of running unseen on the offscreen driver, and it never took the
// single-instance lock, which would have made every later start only hand over to it.
TEST(Program, AStartWithNoDesktopToShowItsWindowOnEndsWithAMessage) {
    const std::string display = UnservedDisplay();
    ASSERT_FALSE(display.empty()) << "every display from :97 to :199 is served";
    const struct {
        const char* what;
        std::string display;  // empty: DISPLAY unset
        std::string told;
    } cases[] = {
        {"a desktop that does not answer", display,
         "quennary: could not open the display \"" + display + "\" (DISPLAY)"},
        {"no desktop", "",
         "quennary: no desktop to show the window on: neither DISPLAY nor WAYLAND_DISPLAY is "
         "set (set one of them to the desktop, or SDL_VIDEODRIVER=offscreen to run without a "
         "window)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        program_run run;
        ASSERT_TRUE(fs::exists(run.program)) << run.program;
        // Where the lock would go; no Wayland socket can be found there either.
        const fs::path runtime = run.root / "runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        std::vector<std::string> added = {
            "XDG_DATA_HOME=" + run.data.string(), "ASAN_OPTIONS=detect_leaks=1",
            "SDL_AUDIODRIVER=dummy", "XDG_RUNTIME_DIR=" + runtime.string(), run.NoSessionBus()};
        if (!c.display.empty()) {
            added.push_back("DISPLAY=" + c.display);
        }
        // A start that fails spends a small part of this; one that runs on spins into it.
        ASSERT_TRUE(run.Start({"-wd=" + run.root.string()},
                              {"XDG_DATA_HOME=", "ASAN_OPTIONS=", "DISPLAY=", "WAYLAND_DISPLAY=",
                               "SDL_VIDEODRIVER=", "XDG_RUNTIME_DIR=", kSessionBus},
                              added, std::chrono::seconds(30)));
        int status = 0;
        if (!WaitForExit(run.child, &status)) {
            Kill(run.child);
            FAIL() << "the start did not end";
        }
        const std::string errors = ReadAll(run.errors);
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status << " (ended by its processor limit: "
                                       << "it ran on)\n"
                                       << errors;
        EXPECT_NE(WEXITSTATUS(status), 0) << errors;
        EXPECT_NE(errors.find(c.told), std::string::npos) << errors;
        EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
        EXPECT_TRUE(fs::is_empty(runtime)) << "the start took the single-instance lock";
        EXPECT_EQ(Logs(run.data).find(kMarker), std::string::npos) << "the game ran";
    }
}

}  // namespace
