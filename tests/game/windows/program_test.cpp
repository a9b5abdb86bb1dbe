// The built program started as a player starts it, headless, on a scratch assets tree: it
// runs "misc/begin.lua", and a close request (the SIGTERM the desktop layer turns into one)
// ends it with exit code 0. A start with no desktop, or whose desktop does not answer, ends at
// once, with a message, before the single-instance lock. Every start shows its window or ends
// saying why: beside a running copy that is frozen, still starting or has no window, with
// something other than a file in a data file's place or beside the players' file, and through
// scripts/run on a machine without a desktop.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <cstring>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/flow/profiles.h"
#include "tests/game/support/play_harness.h"
#include "tests/hang_bound.h"
#include "tests/port/support/temp_folder.h"
#include "tests/port/window/virtual_x.h"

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
    bool Start(const std::vector<std::string>& arguments, const std::vector<const char*>& dropped,
               std::vector<std::string> added, std::chrono::seconds processor = kProcessorLimit) {
        return StartProgram(program, arguments, dropped, std::move(added), processor);
    }

    // The same with another program (a script that starts this one).
    bool StartProgram(const std::string& executable, const std::vector<std::string>& arguments,
                      const std::vector<const char*>& dropped, std::vector<std::string> added,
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
        std::vector<std::string> words = {executable};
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
            posix_spawn(&child, executable.c_str(), &files, nullptr, argv.data(), env.data());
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
// single-instance lock, which would have made every later start only hand over to it. So does a
// start that asks for a desktop's driver where there is none (SDL_VIDEODRIVER=x11 over ssh), or
// for one that cannot draw the game (SDL_VIDEODRIVER=dummy, which has no OpenGL).
TEST(Program, AStartWithNoDesktopToShowItsWindowOnEndsWithAMessage) {
    const std::string display = UnservedDisplay();
    ASSERT_FALSE(display.empty()) << "every display from :97 to :199 is served";
    const struct {
        const char* what;
        std::string display;  // empty: DISPLAY unset
        std::string driver;   // empty: SDL_VIDEODRIVER unset
        std::string told;
    } cases[] = {
        {"a desktop that does not answer", display, "",
         "quennary: could not open the display \"" + display + "\" (DISPLAY)"},
        {"no desktop", "", "",
         "quennary: no desktop to show the window on: neither DISPLAY nor WAYLAND_DISPLAY is "
         "set (set one of them to the desktop, or SDL_VIDEODRIVER=offscreen to run without a "
         "window)"},
        {"a desktop's driver asked for with no desktop", "", "x11",
         "quennary: the video driver SDL_VIDEODRIVER asks for (x11) cannot start: x11 not "
         "available (set DISPLAY or WAYLAND_DISPLAY to the desktop, or SDL_VIDEODRIVER=offscreen "
         "to run without a window)"},
        {"a driver that starts but cannot draw", "", "dummy",
         "quennary: the video driver SDL_VIDEODRIVER asks for (dummy) cannot draw the game: No "
         "dynamic OpenGL support in current SDL video driver (dummy) (set "
         "SDL_VIDEODRIVER=offscreen to run without a window, or leave it unset and set DISPLAY "
         "or WAYLAND_DISPLAY to the desktop)"},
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
        if (!c.driver.empty()) {
            added.push_back("SDL_VIDEODRIVER=" + c.driver);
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
        EXPECT_EQ(WEXITSTATUS(status), 1) << errors;
        EXPECT_NE(errors.find(c.told), std::string::npos) << errors;
        EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
        EXPECT_TRUE(fs::is_empty(runtime)) << "the start took the single-instance lock";
        EXPECT_EQ(Logs(run.data).find(kMarker), std::string::npos) << "the game ran";
    }
}

// A private runtime folder of the test's own, where the starts of a test take and find the
// single-instance lock.
fs::path PrivateRuntimeFolder(const program_run& run) {
    const fs::path runtime = run.root / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    return runtime;
}

// What a start reads to choose its desktop, its data and its lock: each start here sets its own.
const std::vector<const char*> kStartVariables = {
    "XDG_DATA_HOME=",   "ASAN_OPTIONS=",    "DISPLAY=", "WAYLAND_DISPLAY=",
    "SDL_VIDEODRIVER=", "XDG_RUNTIME_DIR=", kSessionBus};

// A player's start on the desktop `display`: no driver asked for, the data and lock of `run`.
std::vector<std::string> DesktopEnvironment(const program_run& run, const std::string& display) {
    return {"XDG_DATA_HOME=" + run.data.string(),
            "ASAN_OPTIONS=detect_leaks=1",
            "SDL_AUDIODRIVER=dummy",
            "XDG_RUNTIME_DIR=" + PrivateRuntimeFolder(run).string(),
            "DISPLAY=" + display,
            run.NoSessionBus()};
}

// Waits until the run's log holds `marker`; false when the program ended first (or never wrote
// it by the hang bound), with what it said in `why`.
bool WaitForTheLog(program_run& run, const char* marker, std::string* why) {
    int status = 0;
    bool ended = false;
    const bool settled = ks50_testing::WaitUntil(
        [&] {
            if (Logs(run.data).find(marker) != std::string::npos) {
                return true;
            }
            ended = waitpid(run.child, &status, WNOHANG) == run.child;
            return ended;
        },
        std::chrono::milliseconds(50));
    if (settled && !ended) {
        return true;
    }
    *why = "no \"" + std::string(marker) + "\" in the log; status " + std::to_string(status) +
           "\n" + ReadAll(run.errors) + Logs(run.data);
    return false;
}

// How a run ended, and what it said.
struct run_end {
    bool ended = false;  // false: it had not ended at the hang bound, and was killed
    int status = 0;
    double seconds = 0;  // from `began`
    std::string errors;
};

run_end Finish(const program_run& run, std::chrono::steady_clock::time_point began) {
    run_end result;
    result.ended = WaitForExit(run.child, &result.status);
    if (!result.ended) {
        Kill(run.child);
    }
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    result.errors = ReadAll(run.errors);
    return result;
}

// A later start beside a running copy, on the same lock.
run_end StartBeside(const program_run& first, std::vector<std::string> environment) {
    program_run start;
    const auto began = std::chrono::steady_clock::now();
    if (!start.Start({"-wd=" + first.root.string()}, kStartVariables, std::move(environment),
                     std::chrono::seconds(30))) {
        return run_end();
    }
    return Finish(start, began);
}

// Starts `copy` on the desktop with `begin` as its "misc/begin.lua" and a bound on a script's
// time far beyond the test, and waits until its log holds `marker`; false (the copy killed,
// `why` saying what it did instead) when it ended first.
bool StartCopyUntil(program_run& copy, const std::string& begin, const char* marker,
                    const std::vector<std::string>& desktop, std::string* why) {
    std::ofstream(copy.root / "assets/misc/begin.lua", std::ios::trunc) << begin;
    if (!copy.Start({"-wd=" + copy.root.string(), "options=scripttimelimit=600"}, kStartVariables,
                    desktop)) {
        *why = "the copy did not start";
        return false;
    }
    if (!WaitForTheLog(copy, marker, why)) {
        Kill(copy.child);
        return false;
    }
    return true;
}

// A copy of the demo whose first script never returns never gets to its main loop (a bound on a
// script's time, where the game has one, is set far beyond the test). Its listener still takes
// requests, and answers that the copy is still starting: each later start, several at once,
// asks again until its bound for a starting copy runs out, then ends, says the copy is still
// starting (and frozen if its window never comes), and fails, where it used to say the window
// came forward and end with 0.
TEST(Program, StartsBesideACopyFrozenInItsFirstScriptEndSayingItIsStillStarting) {
    port_test::virtual_x server;
    ASSERT_FALSE(server.display.empty()) << "no X server: Xvfb did not start";
    program_run frozen;
    ASSERT_TRUE(fs::exists(frozen.program)) << frozen.program;
    fs::copy(fs::path(KS50_TEST_DATA).parent_path().parent_path() / "assets",
             frozen.root / "assets",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    constexpr const char* kFrozen = "begin.lua loops for ever";
    const std::vector<std::string> desktop = DesktopEnvironment(frozen, server.display);
    // On a real window, so that the answer of a copy without one cannot stand in for this one.
    std::string why;
    ASSERT_TRUE(StartCopyUntil(frozen,
                               "_ALERT('" + std::string(kFrozen) + "')\nwhile true do end\n",
                               kFrozen, desktop, &why))
        << why;
    const std::string told =
        "quennary: another copy of this program is still starting as process " +
        std::to_string(frozen.child) +
        " (its window comes once it has started; if it never comes, that copy is frozen: end "
        "it); this start ends";
    constexpr int kStarts = 3;
    program_run starts[kStarts];
    const auto began = std::chrono::steady_clock::now();
    for (program_run& start : starts) {
        ASSERT_TRUE(start.Start({"-wd=" + frozen.root.string()}, kStartVariables, desktop,
                                std::chrono::seconds(30)));
    }
    for (int start = 0; start < kStarts; ++start) {
        SCOPED_TRACE("start " + std::to_string(start + 1));
        const run_end later = Finish(starts[start], began);
        ASSERT_TRUE(later.ended) << "the start did not end";
        std::printf("start %d beside the frozen copy ended in %.1f s\n", start + 1, later.seconds);
        EXPECT_TRUE(WIFEXITED(later.status)) << later.status << "\n" << later.errors;
        EXPECT_EQ(WEXITSTATUS(later.status), 1) << later.errors;
        EXPECT_NE(later.errors.find(told), std::string::npos) << later.errors;
        EXPECT_EQ(later.errors.find("Sanitizer"), std::string::npos) << later.errors;
    }
    Kill(frozen.child);
}

// A copy whose main loop is in a long frame, whenever that frame comes (a continuation of
// "misc/begin.lua" that works through one in its first frames, where the game's first scripts
// run, or after them, as a first scene slow after Play), is neither silent nor called frozen:
// several later starts at once each ask again until their bound runs out, then end with status
// 1 saying that the copy is still starting, or still busy, never that it did not answer; and a
// start that asks while the frame ends has the window come forward and ends with 0. The frame
// lasts until the test lets it end (a file appears in the working folder), so that no verdict
// depends on the machine's speed.
TEST(Program, StartsBesideACopyInALongFrameAreToldItIsBusyAndNeverThatItDidNotAnswer) {
    port_test::virtual_x server;
    ASSERT_FALSE(server.display.empty()) << "no X server: Xvfb did not start";
    const struct {
        int frames;          // the continuation's frames before its long one
        const char* before;  // what the starts are told, before and after the copy's id
        const char* after;
    } cases[] = {
        {1, "is still starting as process ", " (its window comes once it has started"},
        // Past the frames counted as starting.
        {120, "is already running as process ",
         ", but it is still busy (its window comes forward once it is through"},
    };
    constexpr const char* kWorking = "begin.lua works through a frame";
    constexpr const char* kDone = "begin.lua is through its frame";
    for (const auto& c : cases) {
        SCOPED_TRACE("frames before the long one: " + std::to_string(c.frames));
        program_run slow;
        ASSERT_TRUE(fs::exists(slow.program)) << slow.program;
        const fs::path go = slow.root / "go.lua";
        const std::vector<std::string> desktop = DesktopEnvironment(slow, server.display);
        std::string why;
        ASSERT_TRUE(StartCopyUntil(slow,
                                   "return function()\n  for i = 1, " + std::to_string(c.frames) +
                                       " do coroutine.yield() end\n  _ALERT('" + kWorking +
                                       "')\n  while not loadfile('::go.lua') do end\n  _ALERT('" +
                                       kDone + "')\n  while true do coroutine.yield() end\nend\n",
                                   kWorking, desktop, &why))
            << why;
        const std::string told = "quennary: another copy of this program " + std::string(c.before) +
                                 std::to_string(slow.child) + c.after;
        constexpr int kStarts = 6;
        program_run starts[kStarts];
        const auto began = std::chrono::steady_clock::now();
        for (program_run& start : starts) {
            ASSERT_TRUE(start.Start({"-wd=" + slow.root.string()}, kStartVariables, desktop,
                                    std::chrono::seconds(30)));
        }
        for (int start = 0; start < kStarts; ++start) {
            SCOPED_TRACE("start " + std::to_string(start + 1));
            const run_end meanwhile = Finish(starts[start], began);
            ASSERT_TRUE(meanwhile.ended) << "the start did not end";
            EXPECT_TRUE(WIFEXITED(meanwhile.status)) << meanwhile.status << "\n"
                                                     << meanwhile.errors;
            EXPECT_EQ(WEXITSTATUS(meanwhile.status), 1) << meanwhile.errors;
            EXPECT_NE(meanwhile.errors.find(told), std::string::npos) << meanwhile.errors;
            EXPECT_EQ(meanwhile.errors.find("did not answer"), std::string::npos)
                << meanwhile.errors;
            EXPECT_EQ(meanwhile.errors.find("Sanitizer"), std::string::npos) << meanwhile.errors;
        }

        program_run later;
        ASSERT_TRUE(later.Start({"-wd=" + slow.root.string()}, kStartVariables, desktop,
                                std::chrono::seconds(30)));
        const auto asked = std::chrono::steady_clock::now();
        std::ofstream(go) << "\n";
        const run_end raised = Finish(later, asked);
        const bool done = WaitForTheLog(slow, kDone, &why);
        Kill(slow.child);
        ASSERT_TRUE(done) << why;
        ASSERT_TRUE(raised.ended) << "the start did not end";
        EXPECT_TRUE(WIFEXITED(raised.status)) << raised.status << "\n" << raised.errors;
        EXPECT_EQ(WEXITSTATUS(raised.status), 0) << raised.errors;
        EXPECT_NE(raised.errors.find("quennary: another copy of this program is already running "
                                     "as process " +
                                     std::to_string(slow.child) +
                                     ": its window was asked to come forward; this start ends"),
                  std::string::npos)
            << raised.errors;
    }
}

// A copy running on the offscreen driver (started over ssh, or by a tool) holds the lock and
// shows nothing: a start on the desktop says so and fails, instead of telling of its window.
TEST(Program, AStartOnTheDesktopBesideACopyWithoutAWindowSaysSoAndFails) {
    port_test::virtual_x server;
    ASSERT_FALSE(server.display.empty()) << "no X server: Xvfb did not start";
    program_run unseen;
    ASSERT_TRUE(fs::exists(unseen.program)) << unseen.program;
    // Its continuation runs once a frame: the main loop is running once it has said so.
    constexpr const char* kLooping = "the main loop runs the continuation of begin.lua";
    std::ofstream(unseen.root / "assets/misc/begin.lua", std::ios::trunc)
        << "return function()\n  _ALERT('" << kLooping
        << "')\n  while true do coroutine.yield() end\nend\n";
    ASSERT_TRUE(unseen.Start(
        {"-wd=" + unseen.root.string()}, kStartVariables,
        {"XDG_DATA_HOME=" + unseen.data.string(), "ASAN_OPTIONS=detect_leaks=1",
         "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
         "XDG_RUNTIME_DIR=" + PrivateRuntimeFolder(unseen).string(), unseen.NoSessionBus()}));
    std::string why;
    if (!WaitForTheLog(unseen, kLooping, &why)) {
        Kill(unseen.child);
        FAIL() << why;
    }
    const run_end later = StartBeside(unseen, DesktopEnvironment(unseen, server.display));
    Kill(unseen.child);
    ASSERT_TRUE(later.ended) << "the start did not end";
    EXPECT_TRUE(WIFEXITED(later.status)) << later.status << "\n" << later.errors;
    EXPECT_EQ(WEXITSTATUS(later.status), 1) << later.errors;
    EXPECT_NE(
        later.errors.find("quennary: another copy of this program runs without a window as "
                          "process " +
                          std::to_string(unseen.child) + " (end it to play); this start ends"),
        std::string::npos)
        << later.errors;
}

// A named pipe in a data file's place would hold the start in its open for good, silent, and
// with the single-instance lock. Each is told (standard error and the log, and the players' file
// in the game as a damaged one is), and the start goes on: the demo runs its frames and ends.
TEST(Program, ANamedPipeInADataFilesPlaceIsToldAndNeverWaitedOn) {
    program_run run;
    ASSERT_TRUE(fs::exists(run.program)) << run.program;
    const fs::path folder = run.data / "Fenwright/Quennary";
    fs::create_directories(folder);
    const char* const files[] = {"hiscore.dat", "prefsdb.dat", "flashvolume.xml"};
    for (const char* file : files) {
        ASSERT_EQ(mkfifo((folder / file).c_str(), 0600), 0) << file;
    }
    const fs::path gameLog = run.root / "game_log.txt";
    // The demo's own data, a few frames.
    ASSERT_TRUE(run.Start({"--multiple", "options=quitafterframe=30"}, kStartVariables,
                          {"XDG_DATA_HOME=" + run.data.string(), "ASAN_OPTIONS=detect_leaks=1",
                           "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                           "KS50_GAME_LOG=" + gameLog.string(), run.NoSessionBus()}));
    const run_end end = Finish(run, std::chrono::steady_clock::now());
    const std::string& errors = end.errors;
    ASSERT_TRUE(end.ended) << "the start waited\n" << errors;
    ASSERT_TRUE(WIFEXITED(end.status)) << end.status << "\n" << errors;
    EXPECT_EQ(WEXITSTATUS(end.status), 0) << errors;
    const std::string log = Logs(run.data);
    const std::string path = folder.string() + "/";
    for (const std::string& line :
         {path + "hiscore.dat is a named pipe, not a file: the scores kept there are not read",
          path + "prefsdb.dat is a named pipe, not a file: it was set aside as " + path +
              "prefsdb.dat.damaged and a new players' file was started",
          path + "flashvolume.xml was a named pipe, not a file: the file was written in its "
                 "place"}) {
        EXPECT_NE(errors.find("quennary: " + line + "\n"), std::string::npos) << line << "\n"
                                                                              << errors;
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    EXPECT_NE(ReadAll(gameLog).find("Told the player: the players' file was damaged"),
              std::string::npos)
        << ReadAll(gameLog);
    EXPECT_TRUE(fs::is_regular_file(folder / "prefsdb.dat"));
    EXPECT_TRUE(fs::is_regular_file(folder / "flashvolume.xml"));
}

// What stands in the place a case plants something other than a file in.
using planter = int (*)(const char* path);
int PlantPipe(const char* path) {
    return mkfifo(path, 0600);
}
int PlantFolder(const char* path) {
    return mkdir(path, 0700) == 0 && mkdir((std::string(path) + "/kept").c_str(), 0700) == 0 ? 0
                                                                                             : -1;
}

// SQLite's own files beside the players' file (the journal, the write-ahead log and its index)
// are opened by SQLite as the players' file is: a named pipe there held the start in its open
// for good, window shown and lock held, or failed it with the wrong cause told. And a folder in
// the volume file's place was never told, and the volume never saved. Each is set aside before
// anything opens it, told on standard error and in the log with its own cause, and the start
// plays its frames and ends; a player made before the start is still there after it. Planted
// before a start with a player and before a first start.
TEST(Program, SomethingOtherThanAFileBesideTheDataFilesIsSetAsideAndToldAndNoPlayerIsLost) {
    const std::string opened = ", and the players' file was opened without it";
    const struct {
        const char* file;
        planter plant;
        fs::file_type kept;
        const char* was;    // what the line says stood there
        std::string after;  // what the line says after where it went
    } cases[] = {
        {"prefsdb.dat-journal", PlantPipe, fs::file_type::fifo, "is a named pipe", opened},
        {"prefsdb.dat-wal", PlantPipe, fs::file_type::fifo, "is a named pipe", opened},
        {"prefsdb.dat-wal", PlantFolder, fs::file_type::directory, "is a folder", opened},
        {"prefsdb.dat-shm", PlantPipe, fs::file_type::fifo, "is a named pipe", opened},
        {"flashvolume.xml", PlantFolder, fs::file_type::directory, "was a folder",
         " and the file was written in its place"},
    };
    struct start {
        program_run run;
        bool player = false;
        fs::path planted;
    };
    for (const auto& c : cases) {
        // The start with a player and the first start side by side: two programs at a time.
        start starts[2];
        for (start& one : starts) {
            one.player = &one == &starts[0];
            const fs::path folder = one.run.data / "Fenwright/Quennary";
            fs::create_directories(folder);
            // The player made as the players' window makes one, before the odd file is planted.
            if (one.player) {
                ASSERT_TRUE(play_test::MakePlayer(one.run.root, "Tester"));
            }
            one.planted = folder / c.file;
            ASSERT_EQ(c.plant(one.planted.c_str()), 0) << one.planted;
            // The demo's own data, a few frames.
            ASSERT_TRUE(one.run.Start(
                {"--multiple", "options=quitafterframe=30"}, kStartVariables,
                {"XDG_DATA_HOME=" + one.run.data.string(), "ASAN_OPTIONS=detect_leaks=1",
                 "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", one.run.NoSessionBus()}));
        }
        for (start& one : starts) {
            SCOPED_TRACE(std::string(c.file) +
                         (one.player ? " with a player" : " at a first start"));
            const run_end end = Finish(one.run, std::chrono::steady_clock::now());
            ASSERT_TRUE(end.ended) << "the start waited\n" << end.errors;
            ASSERT_TRUE(WIFEXITED(end.status)) << end.status << "\n" << end.errors;
            EXPECT_EQ(WEXITSTATUS(end.status), 0) << end.errors;
            EXPECT_EQ(end.errors.find("Sanitizer"), std::string::npos) << end.errors;
            const std::string line = one.planted.string() + " " + c.was +
                                     ", not a file: it was set aside as " + one.planted.string() +
                                     ".damaged" + c.after;
            EXPECT_NE(end.errors.find("quennary: " + line + "\n"), std::string::npos)
                << line << "\n"
                << end.errors;
            EXPECT_NE(Logs(one.run.data).find(line), std::string::npos) << line;
            EXPECT_EQ(fs::symlink_status(one.planted.string() + ".damaged").type(), c.kept);
            if (fs::symlink_status(one.planted).type() != fs::file_type::regular &&
                fs::exists(fs::symlink_status(one.planted))) {
                ADD_FAILURE() << "still no file at " << one.planted;
                continue;  // the players' file cannot be read here without waiting on it
            }
            if (one.player) {
                EXPECT_TRUE(play_test::WithPlayers(one.run.root, [](profiles&) {
                    return profiles::num_users() == 1 && profiles::current_user_name() == "Tester";
                })) << "the player made before the start is gone";
            }
        }
    }
}

// Over ssh, scripts/run asks for the offscreen driver: a run nobody sees and nobody can close
// is bounded whatever the arguments, and says so, or it would run until killed and turn every
// later start on the desktop away. A bound the arguments give is kept; one that bounds nothing
// (0, or a pair the program would read as part of another) is not taken for one. The frames
// the run played are counted by a begin.lua whose continuation logs each. The test's own
// program is started as built (KS50_RUN_PROGRAM): neither scripts/deps nor a build runs.
TEST(Program, ScriptsRunWithoutADesktopEndsByItselfAndSaysWhatItRan) {
    const std::string script =
        (fs::path(KS50_TEST_DATA).parent_path().parent_path() / "scripts/run").string();
    const std::string said =
        "scripts/run: no desktop (neither DISPLAY nor WAYLAND_DISPLAY is set): the game runs "
        "without a window (SDL_VIDEODRIVER=offscreen)";
    const std::string added = said + " and ends after 180 frames (options=quitafterframe=180";
    const struct {
        std::vector<std::string> arguments;
        int frames;
        std::string told;
    } cases[] = {
        {{"options=first_scene=atelier"}, 180, added + ")"},
        {{"options=quitafterframe=5"},
         5,
         said + " and ends after 5 frames, as quitafterframe asks"},
        {{"options="}, 180, added + ")"},
        {{"options=first_scene=atelier&"}, 180, added + ")"},
        {{"options=cheatmode"}, 180, added + ")"},
        {{"options=quitafterframe=30&quitafterframe=0"},
         180,
         added + ", in place of quitafterframe=0, which sets no bound)"},
        {{}, 180, added + ")"},
    };
    constexpr const char* kFrame = "frame ";
    std::vector<std::unique_ptr<program_run>> runs;
    const auto check = [&](size_t i) {
        const auto& c = cases[i];
        const program_run& run = *runs[i];
        std::string words;
        for (const std::string& word : c.arguments) {
            words += " " + word;
        }
        SCOPED_TRACE("scripts/run" + words);
        const run_end end = Finish(run, std::chrono::steady_clock::now());
        ASSERT_TRUE(end.ended) << "the run did not end by itself\n" << end.errors;
        ASSERT_TRUE(WIFEXITED(end.status)) << end.status << "\n" << end.errors;
        EXPECT_EQ(WEXITSTATUS(end.status), 0) << end.errors;
        EXPECT_NE(end.errors.find(c.told + "\n"), std::string::npos) << end.errors;
        // The last frame the continuation saw: the bound, give or take the frame the quit
        // takes to arrive.
        const std::string log = Logs(run.data);
        int last = 0;
        for (size_t at = log.find(kFrame); at != std::string::npos; at = log.find(kFrame, at + 1)) {
            last = std::max(last, std::atoi(log.c_str() + at + std::strlen(kFrame)));
        }
        EXPECT_GE(last, c.frames - 1) << log;
        EXPECT_LE(last, c.frames + 1) << log;
    };
    // Two runs at a time: each is checked once the next has started.
    for (const auto& c : cases) {
        runs.push_back(std::make_unique<program_run>());
        program_run& run = *runs.back();
        std::ofstream(run.root / "assets/misc/begin.lua", std::ios::trunc)
            << "return function()\n  local n = 0\n  while true do\n    n = n + 1\n    _ALERT('"
            << kFrame << "' .. n)\n    coroutine.yield()\n  end\nend\n";
        // The scratch tree first: the arguments of the case stay the last words.
        std::vector<std::string> arguments = {"-wd=" + run.root.string()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        ASSERT_TRUE(run.StartProgram(
            script, arguments, kStartVariables,
            {"XDG_DATA_HOME=" + run.data.string(), "ASAN_OPTIONS=detect_leaks=1",
             "XDG_RUNTIME_DIR=" + PrivateRuntimeFolder(run).string(),
             "KS50_RUN_PROGRAM=" KS50_TEST_BINARY_DIR "/quennary", run.NoSessionBus()}));
        if (runs.size() > 1) {
            check(runs.size() - 2);
        }
    }
    check(runs.size() - 1);
}

}  // namespace
