/*
 * Runs KS50::FrameworkMain from start to end with small callbacks and checks the exit code, the
 * log, standard error and the globals left behind. The callbacks add words to one static list, so
 * a test can compare the order of events as a single vector. Other tests build KS50::TPlatformData
 * and port::InstanceLock directly and fork children to see how a second start fares beside a first
 * copy that answers, stays silent or is stopped. Settings, services, file roots and environment
 * variables belong to the whole process, which is why many tests end by resetting them.
 */
#include <SDL.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/debug/log.h"
#include "core/files/file_index.h"
#include "core/settings/settings.h"
#include "core/sound/sound_manager.h"
#include "core/window/window_manager.h"
#include "platform/device_host.h"
#include "platform/framework_main.h"
#include "platform/main_loop.h"
#include "platform/platform.h"
#include "platform/platform_data.h"
#include "port/instance/instance_lock.h"
#include "port/shell/special_folders.h"
#include "port/window/window.h"
#include "services/game_state/framework_services.h"
#include "services/game_state/game_state.h"
#include "tests/hang_bound.h"
#include "tests/platform/shell/shell_fixture.h"
#include "tests/port/instance/permission_override.h"
#include "tests/port/instance/thread_in_poll.h"
#include "tests/port/window/headless.h"

namespace {

using KS50::TEvent;

// The data folders of a run live in a private folder.
class FrameworkRun : public ::testing::Test {
protected:
    void SetUp() override {
        // Everything set here is process-wide and is read when a run starts, so it has to be in
        // place before the test body calls FrameworkMain.
        port_test::UseHeadlessVideo();
        setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
        setenv("XDG_DESKTOP_DIR", (home_ / "desktop").c_str(), 1);
        port::shell::SetSharedDataCandidate("");
        // The list and the frame count are static and outlive the fixture object. Without this
        // reset, words from an earlier test would fail the exact comparisons of a later one.
        Story().clear();
        frames = 0;
    }
    void TearDown() override {
        // home_ is destroyed with the fixture, after TearDown, so the log lets go of its folder
        // while home_ still exists.
        KS50::SetLogFolder(nullptr);
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_DESKTOP_DIR");
    }

public:
    // Static and public because the callbacks are plain functions without a fixture object; this
    // is how they report back to the test.
    static std::vector<std::string>& Story() {
        static std::vector<std::string> story;
        return story;
    }
    // Counted up by Draw. It tells Draw when to ask for the close, and it shows in the
    // refused-device test that no frame was drawn.
    static int frames;

private:
    // Lives as long as the fixture, so the two XDG paths stay valid until TearDown removes them
    // from the environment.
    port_test::TempFolder home_;
};
int FrameworkRun::frames = 0;

// Refusing the start keeps a run short: the loop is skipped, yet start-up and shutdown steps still
// happen. Tests that care only about those steps use it.
bool InitFalse(const char*) {
    FrameworkRun::Story().push_back("init");
    return false;
}
// A wrong teardown order becomes a different word in the list, so it fails the comparison in the
// test instead of crashing here.
void Shutdown() {
    // The whole platform is still there when the game shuts down.
    FrameworkRun::Story().push_back(KS50::TPlatformData::Attached() && KS50::TWindowManager::Get()
                                        ? "shutdown"
                                        : "shutdown too late");
}
bool NoEvent(TEvent&) {
    return true;
}

TEST_F(FrameworkRun, InitRefusedSkipsTheLoopButShutsDownOnce) {
    // No draw or update callback is given; with a refused init the loop that would call them never
    // starts.
    const int code = KS50::FrameworkMain(nullptr, nullptr, "--multiple", 1, &InitFalse, &NoEvent,
                                         nullptr, nullptr, &Shutdown, false);
    // A refused init counts as a normal end with code 0, unlike a refused device, which ends with
    // -1.
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Story(), (std::vector<std::string>{"init", "shutdown"}));
    // The log path is still set after the run has returned; TearDown is what resets it.
    const std::string logPath = KS50::GetLogPath().CStr();
    std::ifstream in(logPath);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("lhInit returned FALSE: going to immediate shutdown."), std::string::npos)
        << logPath;
    // Nothing of the run may stay attached, since later tests start further runs in the same
    // process.
    EXPECT_EQ(KS50::TPlatformData::Attached(), nullptr);
    EXPECT_EQ(KS50::TDeviceHost::Get(), nullptr);
}

// Each check adds its word only when it holds, so a failure shows up as a missing entry in the
// list. The null checks on the state and the window serve the same end.
bool InitWindow(const char* commandLine) {
    FrameworkRun::Story().push_back(std::string("init ") + commandLine);
    KS50::TGameState* state = KS50::TGameState::Get();
    if (state && state->GetValue("cmdline") == commandLine)
        FrameworkRun::Story().push_back("cmdline published");
    // Must come before the window is asked for its size, because 1024x768 is the size requested
    // here.
    KS50::TPlatform::Get()->SetDisplayMode(1024, 768, false, false, 0);
    const port::Window* window = KS50::TDeviceHost::Get()->GetWindow();
    if (window && window->ClientSize() == port::Size{1024, 768})
        FrameworkRun::Story().push_back("window 1024x768");
    return true;
}
void Draw() {
    // The test for exactly 3 pushes the event once: frames 1 and 2 do nothing, frame 3 pushes, and
    // a fourth frame would not push again. SDL copies the event into its queue, so a local
    // variable is enough.
    if (++FrameworkRun::frames == 3) {
        // The desktop's close button: the game hears of it and decides.
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
}
// Silent when time stands still or moves on. A negative step adds a word that the test's expected
// list does not contain.
void Update(float elapsed) {
    if (elapsed < 0)
        FrameworkRun::Story().push_back("time ran backwards");
}
// The close event does not end the run by itself; PostQuit does. Its 7 differs from the 0 of a
// refused init and the -1 of a refused device, so the test can tell that the code came from here.
bool QuitOnClose(TEvent& event) {
    if (event.kind == KS50::kEventClose) {
        FrameworkRun::Story().push_back("close after " + std::to_string(FrameworkRun::frames) +
                                        " frames");
        KS50::TPlatform::Get()->PostQuit(7);
    }
    return true;
}

TEST_F(FrameworkRun, GameRunsFramesHearsTheCloseAndEndsWithItsExitCode) {
    // InitWindow looks for the command line in the game state, so the services are installed
    // before the run starts.
    KS50::InstallFrameworkServices();
    const int code = KS50::FrameworkMain(nullptr, nullptr, "--multiple", 1, &InitWindow,
                                         &QuitOnClose, &Draw, &Update, &Shutdown, false);
    EXPECT_EQ(code, 7);
    // Draw pushes the close during frame 3, and the handler still counts 3 frames, so the event
    // was delivered before a fourth frame was drawn.
    EXPECT_EQ(Story(),
              (std::vector<std::string>{"init --multiple", "cmdline published", "window 1024x768",
                                        "close after 3 frames", "shutdown"}));
    EXPECT_EQ(KS50::TPlatform::Get(), nullptr);
    EXPECT_EQ(KS50::TGameState::Get(), nullptr);
    // Puts back an empty set of services, so that later runs in this process do not inherit the
    // installed ones.
    KS50::SetFrameworkServices({});
    EXPECT_EQ(KS50::TPlatformData::Attached(), nullptr);
    EXPECT_EQ(KS50::TDeviceHost::Get(), nullptr);
    EXPECT_EQ(KS50::TWindowManager::Get(), nullptr);
    EXPECT_EQ(KS50::TSoundManager::Get(), nullptr);
    // Get returns its second argument when the key has no value, so getting the marker back shows
    // that the setting is gone.
    EXPECT_EQ(KS50::TSettings::Get("shutdown", "<cleared>"), "<cleared>");
}

// Accepts the start, so an early end of the run cannot be put down to a refused init.
bool InitTrue(const char*) {
    return true;
}

TEST_F(FrameworkRun, AnInvalidHostHandleEndsTheRunWithMinusOne) {
    // In this style the child runs the test program afresh up to the death test, so it does not
    // inherit threads left by earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Nothing is logged (no log exists yet), but the one who started it reads why.
    for (const char* option : {"-wnd=0", "-wnd=zz", "-wnd=7fffff"}) {
        // The option stands between two others, and the expected message names it alone: its value
        // has to end at the space.
        const std::string commandLine = std::string("--multiple ") + option + " -x";
        // An exit status keeps only the low eight bits, so -1 arrives as 255. The values are zero,
        // text that is no hexadecimal number, and 7fffff, which is 8388607 and far above the
        // descriptors a test opens.
        EXPECT_EXIT(
            KS50::FrameworkMain(nullptr, nullptr, commandLine.c_str(), 1, &InitTrue, &NoEvent,
                                nullptr, nullptr, nullptr, false),
            ::testing::ExitedWithCode(255),
            std::string("ks50_platform_tests: ") + option + ": not a socket handed to this program")
            << commandLine;
    }
}

TEST_F(FrameworkRun, AStartUpProblemBeforeTheLogGoesToStandardErrorAndThenIntoTheLog) {
    // The folder does not exist, so entering it fails. The run carries on regardless, which is how
    // the message can reach the log later.
    const std::string commandLine = "--multiple -wd=/nonexistent/ks50-folder";
    ::testing::internal::CaptureStderr();
    KS50::FrameworkMain(nullptr, nullptr, commandLine.c_str(), 1, &InitFalse, &NoEvent, nullptr,
                        nullptr, nullptr, false);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    const std::string line = "The working directory could not be entered: /nonexistent/ks50-folder";
    // Standard error carries the program's name before the text and a line end after it. The log
    // is searched for the bare text only, so its own line format does not matter.
    EXPECT_NE(printed.find("ks50_platform_tests: " + line + "\n"), std::string::npos) << printed;
    std::ifstream in(KS50::GetLogPath().CStr());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(line), std::string::npos) << text;
}

TEST(SingleInstance, ASecondStartAsksTheFirstToComeForwardSaysSoAndFailsWhenItGotNoAnswer) {
    // A forked child, not a fresh run of the test: the second start must meet this process's
    // lock and listener, not make its own.
    GTEST_FLAG_SET(death_test_style, "fast");
    port_test::TempFolder folder;
    const std::string program = folder / "game";
    // Set to the same path the lock is taken under, so that the records built below meet that
    // lock.
    KS50::TSettings::Set("exepath", program.c_str());
    port::InstanceLock::Outcome outcome;
    // Held by the test process itself, so the process number in the expected messages is getpid().
    std::unique_ptr<port::InstanceLock> first = port::InstanceLock::Acquire(program, &outcome);
    ASSERT_EQ(outcome, port::InstanceLock::Outcome::kAcquired);
    // The player who started it learns which process is the game, whether or not it answers.
    const std::string running =
        "ks50_platform_tests: another copy of this program is already "
        "running as process " +
        std::to_string(getpid());
    // Nobody takes the request from the socket yet: no answer can come, and nothing was shown.
    EXPECT_EXIT(KS50::TPlatformData(nullptr, nullptr, "", 1, false), ::testing::ExitedWithCode(1),
                running +
                    ", but it did not answer the request to bring its window forward; "
                    "this start ends");
    // Atomic because the listener's callback sets it while the test polls it below.
    static std::atomic<bool> raised{false};
    // The main loop takes the request at once and shows its window.
    port::InstanceLock* taker = first.get();
    // The answer given by RaiseTaken(true) is what turns the second start's exit status from 1
    // into 0. The callback uses a plain pointer, which stays valid only until first.reset() below.
    ASSERT_TRUE(first->StartListening([taker] {
        raised = true;
        taker->RaiseTaken(true);
    }));
    first->FrameBegun();
    // The child's leak check at exit would wait for good on an allocator lock the fork copied.
    port_test::WaitForAThreadInPoll();
    // The same start as before, but now with a listener that answers: status 0 and a different
    // message.
    EXPECT_EXIT(KS50::TPlatformData(nullptr, nullptr, "", 1, false), ::testing::ExitedWithCode(0),
                running + ": its window was asked to come forward; this start ends");
    // The child has its own copy of the flag after the fork. Seeing it set here shows that the
    // request crossed into this process.
    while (!raised)  // a request that never arrives shows as the test's time-out
        SDL_Delay(10);
    EXPECT_TRUE(raised);
    // Several instances allowed: no lock is taken at all.
    KS50::TPlatformData several(nullptr, nullptr, "", 1, true);
    EXPECT_EQ(several.instanceLock, nullptr);
    // Must come before the next record is built: while the first lock is held, a start that allows
    // one instance ends the whole process.
    first.reset();
    {
        // The lock can be taken again once the first is gone. The inner scope releases it before
        // the settings are cleared.
        KS50::TPlatformData only(nullptr, nullptr, "", 1, false);
        EXPECT_NE(only.instanceLock, nullptr);
    }
    KS50::TSettings::Clear();
}

// A start in a child process of its own, its standard error in `errors`: its exit status, or
// -1 when it had not ended at the hang bound (it is killed then) or did not end by exit.
int StartInAChild(const std::string& errors) {
    // The child inherits the settings and the environment, so it looks for the lock in the same
    // place as its parent.
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // From here on, whatever the child prints to standard error lands in the file, where the
        // test reads it after the child has ended.
        dup2(file, STDERR_FILENO);
        KS50::TPlatformData(nullptr, nullptr, "", 1, false);
        // _Exit skips the exit handlers and static destructors that the fork copied from the test
        // program. 99 cannot be confused with the 0 and 1 that an ending start returns.
        std::_Exit(99);  // took the lock: never, while the first holds it
    }
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child runs and its number once it has ended. That
    // last call also fills in status, so no further wait is needed on this path.
    if (!ks50_testing::WaitUntil([&] { return waitpid(child, &status, WNOHANG) == child; },
                                 std::chrono::milliseconds(10))) {
        kill(child, SIGKILL);
        // Reaps the killed child so that it does not stay behind as a zombie.
        waitpid(child, nullptr, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A program's own runtime folder, where its copies meet: the lock and its socket.
struct handover_world {
    handover_world() {
        // The ASSERT macros cannot be used in a constructor, so the result is kept for the test to
        // check.
        ready = mkdir(runtime.c_str(), 0700) == 0;
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        KS50::TSettings::Set("exepath", program.c_str());
    }
    // The folder member is destroyed after this body has run, so the environment no longer names
    // the folder when it goes.
    ~handover_world() {
        unsetenv("XDG_RUNTIME_DIR");
        KS50::TSettings::Clear();
    }
    // A copy's destructor would unset the variable and clear the settings while the other object
    // still relies on them.
    handover_world(const handover_world&) = delete;
    handover_world& operator=(const handover_world&) = delete;

    // Has to be declared before program and runtime: members are initialised in the order of
    // declaration, and both paths are built from it.
    port_test::TempFolder folder;
    const std::string program = folder / "game";
    const std::string runtime = folder / "runtime";
    bool ready = false;
};

// The first copy stopped (SIGSTOP): its listener reads no request and, once its backlog is
// full, takes no connection. Every later start still ends, says so, and fails.
TEST(SingleInstance, EveryStartAfterAStoppedCopyEndsSayingItDidNotAnswer) {
    const handover_world world;
    ASSERT_TRUE(world.ready);
    const port_test::TempFolder& folder = world.folder;
    const std::string& program = world.program;
    // Carries a single byte from the child, sent once its attempt to lock and listen is over, so
    // the test does not have to guess how long that takes.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        port::InstanceLock::Outcome outcome;
        auto lock = port::InstanceLock::Acquire(program, &outcome);
        // 1 only when the lock was taken and the listener runs; the parent gives up on the test
        // otherwise.
        const char started = lock && lock->StartListening([] {}) ? 1 : 0;
        (void)!write(ready[1], &started, 1);
        // The child must never leave this loop, or it would go on to run the rest of the test as a
        // second copy.
        for (;;)
            pause();
    }
    // With the parent's writing end closed, a child that dies without writing makes the read
    // return 0 instead of blocking for good.
    close(ready[1]);
    char started = 0;
    ASSERT_EQ(read(ready[0], &started, 1), 1);
    close(ready[0]);
    ASSERT_EQ(started, 1);
    ASSERT_EQ(kill(first, SIGSTOP), 0);
    int status = 0;
    // kill returns before the stop has necessarily taken effect. WUNTRACED makes waitpid report
    // the stop, so the starts below meet a copy that is really standing still.
    ASSERT_EQ(waitpid(first, &status, WUNTRACED), first);
    ASSERT_TRUE(WIFSTOPPED(status));

    const std::string told =
        "ks50_platform_tests: another copy of this program is already "
        "running as process " +
        std::to_string(first) +
        ", but it did not answer the request to bring its window forward; "
        "this start ends";
    // More starts than the first copy's backlog holds.
    for (int start = 1; start <= 8; ++start) {
        // A file for each start keeps one start's message from passing for another's.
        const std::string errors = folder / ("errors" + std::to_string(start));
        EXPECT_EQ(StartInAChild(errors), 1) << "start " << start << " (-1: it did not end)";
        std::ifstream in(errors);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(told), std::string::npos) << "start " << start << ": " << text;
    }
    // SIGKILL ends even a stopped process; a signal such as SIGTERM would stay pending until it
    // was continued.
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
}

// A start whose wait for the answer is cut short by a signal again and again (a terminal's
// resize, a profiler's timer) keeps one deadline for the whole handover: it still ends, saying
// it got no answer, as beside a copy that never reads the request.
TEST(SingleInstance, AStartUnderASignalEvery100MillisecondsStillEnds) {
    const handover_world world;
    ASSERT_TRUE(world.ready);
    const port_test::TempFolder& folder = world.folder;
    const std::string& program = world.program;
    // Its socket takes the connection into the backlog, and nobody ever reads the request.
    port::InstanceLock::Outcome outcome;
    auto first = port::InstanceLock::Acquire(program, &outcome);
    ASSERT_EQ(outcome, port::InstanceLock::Outcome::kAcquired);
    const std::string errors = folder / "errors";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Without SA_RESTART, as most handlers are: every wait the signal meets ends with EINTR.
        struct sigaction action = {};
        // An empty handler is not the same as ignoring the signal: an ignored signal would not
        // interrupt a wait at all.
        action.sa_handler = [](int) {};
        // Must happen before the byte is written to the pipe. The default action of SIGUSR1 ends
        // the process, so a signal arriving earlier would kill the child.
        sigaction(SIGUSR1, &action, nullptr);
        const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, STDERR_FILENO);
        (void)!write(ready[1], "r", 1);
        KS50::TPlatformData(nullptr, nullptr, "", 1, false);
        std::_Exit(99);
    }
    close(ready[1]);
    char mark = 0;
    ASSERT_EQ(read(ready[0], &mark, 1), 1);
    close(ready[0]);
    int status = 0;
    const bool ended = ks50_testing::WaitUntil(
        [&] {
            // Sent on each poll, about every 100 milliseconds. The child's number stays taken
            // until waitpid reaps it, so the signal cannot reach some other process.
            kill(child, SIGUSR1);
            return waitpid(child, &status, WNOHANG) == child;
        },
        std::chrono::milliseconds(100));
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    ASSERT_TRUE(ended) << "the start never ended";
    // Ending by exit is required, since a child killed by the signal would also count as ended.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(errors);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("but it did not answer the request to bring its window forward; this "
                        "start ends"),
              std::string::npos)
        << text;
    first.reset();
}

}  // namespace

namespace {

// Whatever stands in the lock file's place, or a runtime folder this user cannot write, a
// second copy could run beside this one on the same players' data: the one who started it
// reads so, the log keeps it, and the run goes on.
TEST_F(FrameworkRun, ALockThatCannotBeUsedIsToldAndTheRunGoesOn) {
    port_test::TempFolder runtime;
    setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    const std::string program = runtime / "game";
    // The obstacles below must stand at exactly this path, where a start with this exepath looks
    // for its lock file.
    const std::string lockPath = runtime / (port::InstanceName(program) + ".lock");
    int held = -1;
    const struct {
        const char* what;
        std::function<void()> make;
        const char* cause;
    } cases[] = {
        {"a named pipe another start holds",
         [&] {
             ASSERT_EQ(mkfifo(lockPath.c_str(), 0600), 0);
             // Opening a named pipe only for reading normally waits for a writer; O_NONBLOCK makes
             // it return at once.
             held = open(lockPath.c_str(), O_RDONLY | O_NONBLOCK);
             // A lock held on the pipe must not be taken for a running copy: the expected message
             // names the kind of file as the cause.
             ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
         },
         "something other than a file stands in its place"},
        {"a directory", [&] { ASSERT_EQ(mkdir(lockPath.c_str(), 0700), 0); }, "Is a directory"},
        {"a symbolic link", [&] { ASSERT_EQ(symlink(program.c_str(), lockPath.c_str()), 0); },
         "a symbolic link stands in its place"},
        {"a runtime folder this user cannot write",
         [&] { ASSERT_EQ(chmod(runtime.Path().c_str(), 0500), 0); }, "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Story().clear();
        // The run clears the settings as it ends.
        KS50::TSettings::Set("exepath", program.c_str());
        c.make();
        ::testing::internal::CaptureStderr();
        {
            // A process that overrides permissions, as root does, could write to the folder in
            // spite of its mode, and the last case would find no obstacle.
            port_test::WithoutPermissionOverride asAUser;
            // The command line is empty and the last argument false, so this run does try to take
            // the lock.
            KS50::FrameworkMain(nullptr, nullptr, "", 1, &InitFalse, &NoEvent, nullptr, nullptr,
                                nullptr, false);
        }
        const std::string printed = ::testing::internal::GetCapturedStderr();
        const std::string line = "the single-instance lock cannot be used (" + lockPath + ": " +
                                 c.cause +
                                 "): this copy runs without it, and another start may run "
                                 "beside it";
        EXPECT_NE(printed.find("ks50_platform_tests: " + line + "\n"), std::string::npos)
            << printed;
        std::ifstream in(KS50::GetLogPath().CStr());
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(line), std::string::npos) << text;
        // The run got as far as the game's init in spite of the obstacle. There is no shutdown
        // word because no shutdown callback was passed.
        EXPECT_EQ(Story(), std::vector<std::string>{"init"});
        if (held >= 0)
            close(held);
        // Without this the next round would close the same number again, which may belong to
        // another file by then.
        held = -1;
        std::error_code ignored;
        // Removes the pipe, the empty directory or the link itself, not its target. The last case
        // leaves nothing to remove, and this overload reports trouble in ignored instead of
        // throwing.
        std::filesystem::remove(lockPath, ignored);
    }
    chmod(runtime.Path().c_str(), 0700);
    unsetenv("XDG_RUNTIME_DIR");
    KS50::TSettings::Clear();
}

TEST_F(FrameworkRun, DataFoldersLieBelowTheUsersDataHomeWithoutATrailingSlash) {
    // Becomes a folder level of its own: data home, then Studio, then My Game.
    KS50::TSettings::Set("publisher", "Studio");
    KS50::TPlatformData record(nullptr, nullptr, "", 1, true);
    record.assetsFolder = "/opt/game/assets/";
    KS50::SetDataFolders(record, "My Game");
    const std::string user = record.userDataFolder.CStr();
    EXPECT_NE(user.find("/data/Studio/My Game"), std::string::npos) << user;
    EXPECT_NE(user.back(), '/');
    EXPECT_FALSE(record.commonDataFolder.IsEmpty());
    EXPECT_FALSE(record.desktopFolder.IsEmpty());
    EXPECT_EQ(KS50::TSettings::Get("userdata", ""), record.userDataFolder);
    EXPECT_EQ(KS50::TSettings::Get("commondata", ""), record.commonDataFolder);
    // Unlike the user folder, the assets folder keeps its trailing slash when it is stored as the
    // working directory setting.
    EXPECT_EQ(KS50::TSettings::Get("workingdir", ""), "/opt/game/assets/");
    KS50::TSettings::Clear();
}

TEST_F(FrameworkRun, HostedRunsKeepTheProgramFolder) {
    KS50::TPlatformData record(nullptr, nullptr, "-wnd=5", 1, true);
    // Set by hand, so the branch for hosted runs is tested without a real socket behind the
    // option.
    record.hosted = true;
    record.userDataFolder = record.commonDataFolder = record.desktopFolder = "/opt/game/";
    KS50::SetDataFolders(record, "My Game");
    EXPECT_EQ(record.userDataFolder, "/opt/game");
    EXPECT_EQ(record.commonDataFolder, "/opt/game");
    // Only the user and common folders lose their trailing slash; the desktop folder stays as it
    // was given.
    EXPECT_EQ(record.desktopFolder, "/opt/game/");
    KS50::TSettings::Clear();
}

TEST_F(FrameworkRun, WorkingDirectoryOptionIsLoggedAndEntered) {
    shell_test::LogCapture log;
    port_test::TempFolder work;
    // The current directory belongs to the whole process, so it is remembered here and entered
    // again before the temporary folder goes away.
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    // The path is quoted on the command line, while getcwd and the log are compared with the bare
    // path: the quotes must not become part of the name.
    const std::string commandLine = "-wd=\"" + work.Path() + "\" -x";
    KS50::TPlatformData record(nullptr, nullptr, commandLine.c_str(), 1, true);
    KS50::SetDataFolders(record, "My Game");
    char now[4096];
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    EXPECT_EQ(std::string(now), work.Path());
    EXPECT_EQ(log.Count("Switching current directory to: " + work.Path()), 1u);
    ASSERT_EQ(chdir(before), 0);
    KS50::TSettings::Clear();
}

}  // namespace

namespace {

// A function-local static, so the loadModule callback can reach the list without capturing
// anything.
std::vector<std::string>& TriedModules() {
    static std::vector<std::string> names;
    return names;
}

TEST_F(FrameworkRun, ModulesAreTriedByNameAtTheTopOfTheAssetsButNeverTheFeedbackModule) {
    port_test::TempFolder assets;
    // The first two names are expected to be tried, so .lhmod may also stand before another
    // ending. The third is the feedback module, and the fourth does not carry .lhmod at all.
    for (const char* name : {"metrics.lhmod", "a.lhmod.so", "dawnsight.lhmod", "notes.txt"})
        std::ofstream(assets / name) << "x";
    ASSERT_EQ(mkdir((assets / "sub").c_str(), 0700), 0);
    // One level down: a search that entered subfolders would add this name to the list.
    std::ofstream(assets / "sub/deep.lhmod") << "x";
    const KS50::TFileSystemRoots saved = KS50::GetFileSystemRoots();
    KS50::TFileSystemRoots roots = saved;
    roots.assets = assets.Path().c_str();
    KS50::SetFileSystemRoots(roots);

    KS50::TFrameworkServices services;
    services.loadModule = [](const KS50::TString& name) {
        TriedModules().push_back(name.CStr());
        // Every load is refused, yet both names are expected, so one refusal must not end the
        // search.
        return false;
    };
    KS50::SetFrameworkServices(services);
    TriedModules().clear();
    KS50::FrameworkMain(nullptr, nullptr, "--multiple", 1, &InitFalse, &NoEvent, nullptr, nullptr,
                        &Shutdown, false);
    // The order in which a folder lists its files is not fixed, so the names are sorted before
    // they are compared.
    std::sort(TriedModules().begin(), TriedModules().end());
    EXPECT_EQ(TriedModules(), (std::vector<std::string>{"a.lhmod.so", "metrics.lhmod"}));
    KS50::SetFrameworkServices({});
    KS50::SetFileSystemRoots(saved);
}

TEST_F(FrameworkRun, CommandLineSettingsAreStoredBeforeInit) {
    // Static so that the lambda below needs no capture and can be passed where a plain function
    // pointer is expected.
    static std::vector<std::string> seen;
    seen.clear();
    KS50::FrameworkMain(
        nullptr, nullptr, "--multiple --cheat opensesame options=width=800&depth=32", 1,
        [](const char*) {
            // The first three come from the command line: the word after --cheat, then the two
            // pairs split at the ampersand. The last two are not on it, so the run itself must
            // have stored them before init. The order here fixes the meaning of seen[0] to
            // seen[4].
            for (const char* key : {"cheatcode", "width", "depth", "installkey", "userdata"})
                seen.push_back(KS50::TSettings::Get(key, "<absent>").CStr());
            return false;
        },
        &NoEvent, nullptr, nullptr, &Shutdown, false);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0], "opensesame");
    EXPECT_EQ(seen[1], "800");
    EXPECT_EQ(seen[2], "32");
    EXPECT_NE(seen[3], "<absent>");
    EXPECT_NE(seen[4].find("/data/"), std::string::npos) << seen[4];
}

}  // namespace

namespace {

TEST_F(FrameworkRun, WithoutAnAcceptableDeviceTheLoopIsSkippedAndTheCodeIsAnError) {
    KS50::TDeviceServices refusing;
    // Turns down any device it is offered, so the host ends up without one although the game's
    // init returns true.
    refusing.chooseTextureFormats = [](const port::gfx::Device&) { return false; };
    KS50::SetDeviceServices(refusing);
    const int code = KS50::FrameworkMain(
        nullptr, nullptr, "--multiple", 1,
        [](const char*) {
            KS50::TPlatform::Get()->SetDisplayMode(640, 480, false, false, 0);
            FrameworkRun::Story().push_back(KS50::TDeviceHost::Get()->GetDevice() ? "device"
                                                                                  : "no device");
            return true;
        },
        &NoEvent, &Draw, nullptr, &Shutdown, false);
    // Init accepted the start, so the -1 comes from the missing device. Shutdown is still called
    // once, as the list shows.
    EXPECT_EQ(code, -1);
    EXPECT_EQ(FrameworkRun::frames, 0);
    EXPECT_EQ(Story(), (std::vector<std::string>{"no device", "shutdown"}));
    KS50::SetDeviceServices({});
}

}  // namespace

namespace {

TEST_F(FrameworkRun, AHostsSocketRunsTheGameHostedWithoutALog) {
    int ends[2];
    // Two connected ends in one process: ends[0] is handed to the game as its host's socket, and
    // ends[1] plays the host.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    char commandLine[64];
    // The option carries the descriptor in hexadecimal, so descriptor 10 is written as a.
    std::snprintf(commandLine, sizeof commandLine, "-wnd=%x", ends[0]);
    static std::vector<std::string> seen;
    seen.clear();
    // Clears any log path first, so that "no log" below tells something about this run.
    KS50::SetLogFolder(nullptr);
    const int code = KS50::FrameworkMain(
        nullptr, nullptr, commandLine, 1,
        [](const char*) {
            const KS50::TPlatformData* record = KS50::TPlatform::Get()->GetPlatformData();
            seen.push_back(record->hosted ? "hosted" : "not hosted");
            seen.push_back(record->parentWindow ? "channel" : "no channel");
            seen.push_back(std::string("activex ") + KS50::TSettings::Get("activex", "").CStr());
            seen.push_back(KS50::GetLogPath().IsEmpty() ? "no log" : "log");
            // Several instances are allowed with a host: no lock was taken.
            seen.push_back(record->instanceLock ? "lock" : "no lock");
            return false;
        },
        &NoEvent, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"hosted", "channel", "activex 1", "no log", "no lock"}));
    // The host's end stays open until the run is over, so the game has a connected peer
    // throughout.
    close(ends[1]);
}

}  // namespace
