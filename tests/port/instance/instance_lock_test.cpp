#include "port/instance/instance_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "port/host/local_socket.h"
#include "port/instance/program_file.h"
#include "tests/hang_bound.h"
#include "tests/port/instance/permission_override.h"
#include "tests/port/instance/thread_in_poll.h"
#include "tests/port/support/temp_folder.h"

namespace port {
namespace {

// Counts raise requests delivered on the listener's thread; a main loop that takes each at
// once answers it (`answer`), a frozen one never does, until it comes back (Become).
class RaiseCounter {
public:
    enum class Loop { kShowsTheWindow, kHasNoWindow, kFrozen };

    std::function<void()> Callback(InstanceLock& lock, Loop loop = Loop::kShowsTheWindow) {
        loop_ = loop;
        return [this, &lock] {
            {
                std::lock_guard<std::mutex> hold(mutex_);
                ++count_;
                changed_.notify_all();
            }
            const Loop loop = loop_;
            if (loop != Loop::kFrozen) {
                lock.RaiseTaken(loop == Loop::kShowsTheWindow);
            }
        };
    }
    // How the loop takes the requests handed on from now on.
    void Become(Loop loop) { loop_ = loop; }
    // However late a loaded machine runs the listener: the bound only ends a request that never
    // arrives.
    bool WaitFor(int count) {
        std::unique_lock<std::mutex> hold(mutex_);
        return changed_.wait_for(hold, ks50_testing::kHangBound, [&] { return count_ >= count; });
    }
    int Count() {
        std::lock_guard<std::mutex> hold(mutex_);
        return count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
    std::atomic<Loop> loop_{Loop::kShowsTheWindow};
};

const char kProgram[] = "/opt/quennary/quennary";

using Handover = InstanceLock::Handover;

// A first start in `folder` holding the lock and listening, whose main loop has begun `frames`
// frames and takes the requests handed on as `loop` says; null when it could not listen.
std::unique_ptr<InstanceLock> ListeningCopy(
    const port_test::TempFolder& folder, RaiseCounter& raises,
    RaiseCounter::Loop loop = RaiseCounter::Loop::kShowsTheWindow, unsigned frames = 1) {
    InstanceLock::Outcome outcome;
    auto first = InstanceLock::Acquire(kProgram, &outcome, folder.Path());
    if (first == nullptr || outcome != InstanceLock::Outcome::kAcquired ||
        !first->StartListening(raises.Callback(*first, loop))) {
        return nullptr;
    }
    for (unsigned frame = 0; frame < frames; ++frame) {
        first->FrameBegun();
    }
    return first;
}

// A first start whose main loop has begun `frames` frames and takes no request until `raises`
// says otherwise.
std::unique_ptr<InstanceLock> FrozenCopy(const port_test::TempFolder& folder, RaiseCounter& raises,
                                         unsigned frames) {
    return ListeningCopy(folder, raises, RaiseCounter::Loop::kFrozen, frames);
}

// The program gives a running start two seconds to answer; a loaded machine may run the
// listener later than that, and the answer, not its speed, is what these tests check.
Handover AskAndWait(const std::string& program, const std::string& folder) {
    return InstanceLock::AskRunningToRaise(program, folder, ks50_testing::kHangMilliseconds,
                                           ks50_testing::kHangMilliseconds);
}

// The same, asking once: a copy still starting or busy is not asked again.
Handover AskOnce(const std::string& program, const std::string& folder) {
    return InstanceLock::AskRunningToRaise(program, folder, ks50_testing::kHangMilliseconds, 0);
}

TEST(InstanceLock, SecondStartFindsTheFirstAndAsksItToRaise) {
    port_test::TempFolder folder;
    RaiseCounter raises;
    std::unique_ptr<InstanceLock> first = ListeningCopy(folder, raises);
    ASSERT_NE(first, nullptr);

    InstanceLock::Outcome outcome;
    std::unique_ptr<InstanceLock> second = InstanceLock::Acquire(kProgram, &outcome, folder.Path());
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(outcome, InstanceLock::Outcome::kOtherRunning);
    EXPECT_EQ(AskAndWait(kProgram, folder.Path()), Handover::kRaised);
    EXPECT_TRUE(raises.WaitFor(1));

    // Once the first has ended, the next start is a first start again.
    first.reset();
    std::unique_ptr<InstanceLock> third = InstanceLock::Acquire(kProgram, &outcome, folder.Path());
    EXPECT_NE(third, nullptr);
    EXPECT_EQ(outcome, InstanceLock::Outcome::kAcquired);
}

// The listener takes the request, but only the main loop says that a window came forward: a
// copy that has started and whose main loop does not take the request (a script that never
// returns) is busy, however many starts ask, and is handed the request once; a loop that takes
// it tells whether a window came forward where anybody sees it.
TEST(InstanceLock, OnlyTheMainLoopAnswersAndItSaysWhetherAWindowCameForward) {
    port_test::TempFolder folder;
    RaiseCounter raises;
    auto first = FrozenCopy(folder, raises, InstanceLock::kStartingFrames);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(AskOnce(kProgram, folder.Path()), Handover::kBusy);
    EXPECT_EQ(AskOnce(kProgram, folder.Path()), Handover::kBusy);
    EXPECT_EQ(raises.Count(), 1) << "a request still waiting for the loop was handed on again";

    first.reset();
    InstanceLock::Outcome outcome;
    first = InstanceLock::Acquire(kProgram, &outcome, folder.Path());
    ASSERT_NE(first, nullptr);
    RaiseCounter unseen;
    ASSERT_TRUE(first->StartListening(unseen.Callback(*first, RaiseCounter::Loop::kHasNoWindow)));
    first->FrameBegun();
    EXPECT_EQ(AskAndWait(kProgram, folder.Path()), Handover::kUnseen);
    EXPECT_EQ(unseen.Count(), 1);
}

// A copy still starting (loading its first scripts, making its window) has no main loop to
// answer yet: it says so at once and hands nothing on, and a later start asks again until the
// main loop runs and brings the window forward, or its bound for a starting copy runs out.
TEST(InstanceLock, AStartBesideACopyStillStartingWaitsForItsMainLoop) {
    port_test::TempFolder folder;
    InstanceLock::Outcome outcome;
    auto first = InstanceLock::Acquire(kProgram, &outcome, folder.Path());
    ASSERT_NE(first, nullptr);
    RaiseCounter raises;
    ASSERT_TRUE(first->StartListening(raises.Callback(*first)));
    EXPECT_EQ(InstanceLock::AskRunningToRaise(kProgram, folder.Path(),
                                              ks50_testing::kHangMilliseconds, 300),
              Handover::kStarting);
    EXPECT_EQ(raises.Count(), 0) << "a request was handed on before the main loop ran";

    Handover seen = Handover::kNoAnswer;
    std::thread later([&] { seen = AskAndWait(kProgram, folder.Path()); });
    // Asked at least once more while starting, as a rule; either way the answer is the loop's.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    first->FrameBegun();
    later.join();
    EXPECT_EQ(seen, Handover::kRaised);
    EXPECT_EQ(raises.Count(), 1);
}

// A copy whose main loop is in a long frame, whenever that frame comes, answers every request
// that it is busy, several starts asking at once, and hands the loop one request: in its first
// frames, where its first scripts run (seconds of them on a loaded machine), it is still
// starting. The request stays with the loop, which takes it once the frame ends.
TEST(InstanceLock, EveryStartBesideACopyInALongFrameIsToldItIsBusy) {
    const struct {
        unsigned frames;  // begun before the long one
        Handover told;
    } cases[] = {
        {1, Handover::kStarting},
        {InstanceLock::kStartingFrames - 1, Handover::kStarting},
        {InstanceLock::kStartingFrames, Handover::kBusy},
    };
    constexpr int kStarts = 6;
    for (const auto& c : cases) {
        SCOPED_TRACE("frames begun: " + std::to_string(c.frames));
        port_test::TempFolder folder;
        RaiseCounter raises;
        auto first = FrozenCopy(folder, raises, c.frames);
        ASSERT_NE(first, nullptr);
        // Each asks once, with all the time a loaded machine needs for the answer: the answer
        // is what the listener chose to say.
        Handover told[kStarts];
        std::thread starts[kStarts];
        for (int start = 0; start < kStarts; ++start) {
            starts[start] =
                std::thread([&, start] { told[start] = AskOnce(kProgram, folder.Path()); });
        }
        for (int start = 0; start < kStarts; ++start) {
            starts[start].join();
            EXPECT_EQ(told[start], c.told) << "start " << start + 1;
        }
        EXPECT_EQ(raises.Count(), 1);
        // The long frame ends: the loop takes the request waiting for it, and the next.
        raises.Become(RaiseCounter::Loop::kShowsTheWindow);
        first->RaiseTaken(true);
        EXPECT_EQ(AskAndWait(kProgram, folder.Path()), Handover::kRaised);
    }
}

// A start may be slow to send its request once it has connected (descheduled on a loaded
// machine, or stalled on the first touches of its memory after a fork): the copy reads the
// request whenever it comes and answers it, and answers other starts meanwhile. Here the
// request comes only after another start has been answered, which a listener that gives each
// connection in turn a deadline could do only once it had dropped this one.
TEST(InstanceLock, ARequestSlowToArriveIsAnsweredAndHoldsUpNoOther) {
    port_test::TempFolder folder;
    RaiseCounter raises;
    std::unique_ptr<InstanceLock> first = ListeningCopy(folder, raises);
    ASSERT_NE(first, nullptr);
    // The request comes in two pieces, the second only once another start has its answer.
    const int slow = ConnectLocal(first->SocketPath(), ks50_testing::kHangMilliseconds);
    ASSERT_GE(slow, 0);
    ASSERT_TRUE(WriteAll(slow, "rai", 3, ks50_testing::kHangMilliseconds));
    EXPECT_EQ(AskAndWait(kProgram, folder.Path()), Handover::kRaised);
    ASSERT_TRUE(WriteAll(slow, "se\n", 3, ks50_testing::kHangMilliseconds));
    char answer[8] = {};
    ASSERT_TRUE(WaitReadable(slow, ks50_testing::kHangMilliseconds));
    EXPECT_EQ(recv(slow, answer, sizeof(answer) - 1, 0), 3);
    EXPECT_STREQ(answer, "ok\n");
    close(slow);
    EXPECT_TRUE(raises.WaitFor(2));
}

TEST(InstanceLock, AnotherProcessIsTurnedAwayAndRaisesTheFirst) {
    port_test::TempFolder folder;
    RaiseCounter raises;
    std::unique_ptr<InstanceLock> first = ListeningCopy(folder, raises);
    ASSERT_NE(first, nullptr);

    // A fork taken while the listener still allocates would leave the child waiting for good.
    port_test::WaitForAThreadInPoll();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        InstanceLock::Outcome childOutcome;
        const bool turnedAway =
            InstanceLock::Acquire(kProgram, &childOutcome, folder.Path()) == nullptr &&
            childOutcome == InstanceLock::Outcome::kOtherRunning;
        const bool asked = AskAndWait(kProgram, folder.Path()) == Handover::kRaised;
        // The turned-away start can say whom it handed over to.
        const bool named = InstanceLock::RunningProcessId(kProgram, folder.Path()) == getppid();
        _exit(turnedAway && asked && named ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(raises.WaitFor(1));
}

// A pid that no process has: a child's, once it has been reaped.
pid_t EndedProcessId() {
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    return child;
}

TEST(InstanceLock, OnlyAWellFormedRecordOfALiveProcessNamesTheHolder) {
    port_test::TempFolder folder;
    InstanceLock::Outcome outcome;
    auto lock = InstanceLock::Acquire(kProgram, &outcome, folder.Path());
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(InstanceLock::RunningProcessId(kProgram, folder.Path()), getpid());

    const std::string self = std::to_string(getpid());
    const struct {
        std::string record;
        int named;
    } cases[] = {
        {self + "\n", getpid()},
        {"", 0},  // the holder has taken the lock and not yet written
        {"\n", 0},
        {self, 0},  // cut short
        {self + "\n1\n", 0},
        {"abc\n", 0},
        {self + "x\n", 0},
        {"-" + self + "\n", 0},
        {"+" + self + "\n", 0},
        {" " + self + "\n", 0},
        {"0\n", 0},
        {"99999999999\n", 0},
        {"4294967296" + self + "\n", 0},
        {std::string(20, '0') + self + "\n", 0},
        {std::string("12\0\n", 4), 0},
        {std::to_string(EndedProcessId()) + "\n", 0},  // left by a start that has ended
    };
    for (const auto& c : cases) {
        FILE* file = std::fopen(lock->LockPath().c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fwrite(c.record.data(), 1, c.record.size(), file);
        std::fclose(file);
        EXPECT_EQ(InstanceLock::RunningProcessId(kProgram, folder.Path()), c.named)
            << "record \"" << c.record << "\"";
    }
    // No lock file at all, or none in a folder others could write to.
    EXPECT_EQ(InstanceLock::RunningProcessId("/opt/c/quennary", folder.Path()), 0);
    EXPECT_EQ(InstanceLock::RunningProcessId(kProgram, "relative"), 0);
}

TEST(InstanceLock, CopiesInOtherFoldersAreDifferentInstances) {
    port_test::TempFolder folder;
    InstanceLock::Outcome outcome;
    auto a = InstanceLock::Acquire("/opt/a/quennary", &outcome, folder.Path());
    auto b = InstanceLock::Acquire("/opt/b/quennary", &outcome, folder.Path());
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_NE(InstanceName("/opt/a/quennary"), InstanceName("/opt/b/quennary"));
    EXPECT_EQ(InstanceName("/opt/a/quennary"), InstanceName("/opt/a/quennary"));
    EXPECT_EQ(InstanceName("/opt/a/quennary").size(), 5u + 16u);
    EXPECT_EQ(InstanceLock::AskRunningToRaise("/opt/c/quennary", folder.Path()),
              Handover::kNoAnswer);
}

TEST(InstanceLock, ALeftoverSocketOfADeadStartIsReplaced) {
    port_test::TempFolder folder;
    InstanceLock::Outcome outcome;
    std::string socketPath;
    {
        auto dead = InstanceLock::Acquire(kProgram, &outcome, folder.Path());
        ASSERT_NE(dead, nullptr);
        socketPath = dead->SocketPath();
    }
    // A crash leaves the socket file behind; the lock itself died with the process.
    FILE* stale = std::fopen(socketPath.c_str(), "w");
    ASSERT_NE(stale, nullptr);
    std::fclose(stale);
    auto next = InstanceLock::Acquire(kProgram, &outcome, folder.Path());
    ASSERT_NE(next, nullptr);
    RaiseCounter raises;
    ASSERT_TRUE(next->StartListening(raises.Callback(*next)));
    next->FrameBegun();
    EXPECT_EQ(AskAndWait(kProgram, folder.Path()), Handover::kRaised);
    EXPECT_TRUE(raises.WaitFor(1));
}

TEST(InstanceLock, RefusesFoldersOthersCouldWriteTo) {
    port_test::TempFolder folder;
    const std::string open = folder / "open";
    const std::string link = folder / "link";
    const std::string mine = folder / "mine";
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    ASSERT_EQ(mkdir(mine.c_str(), 0700), 0);
    ASSERT_EQ(symlink(mine.c_str(), link.c_str()), 0);
    for (const std::string& bad : {open, link, std::string("relative"), folder / "missing"}) {
        InstanceLock::Outcome outcome;
        EXPECT_EQ(InstanceLock::Acquire(kProgram, &outcome, bad), nullptr) << bad;
        EXPECT_EQ(outcome, InstanceLock::Outcome::kFailed) << bad;
        EXPECT_EQ(InstanceLock::AskRunningToRaise(kProgram, bad), Handover::kNoAnswer) << bad;
    }
    InstanceLock::Outcome outcome;
    EXPECT_NE(InstanceLock::Acquire(kProgram, &outcome, mine), nullptr);
}

TEST(InstanceLock, ProgramFileIsThisTestProgram) {
    const std::string program = ProgramFile();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program.front(), '/');
    // The port layer's test program, or the thread sanitizer's, which runs this test too.
    EXPECT_TRUE(program.find("/ks50_port_tests") != std::string::npos ||
                program.find("/ks50_tsan_tests") != std::string::npos)
        << program;
    EXPECT_EQ(access(program.c_str(), X_OK), 0);
}

TEST(InstanceLock, RuntimeFolderIsTheUsersWhenItIsPrivate) {
    port_test::TempFolder folder;
    ASSERT_EQ(setenv("XDG_RUNTIME_DIR", folder.Path().c_str(), 1), 0);
    EXPECT_EQ(RuntimeFolder(), folder.Path());
    InstanceLock::Outcome outcome;
    auto lock = InstanceLock::Acquire(kProgram, &outcome);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->LockPath(), folder / (InstanceName(kProgram) + ".lock"));
    EXPECT_EQ(lock->SocketPath(), folder / (InstanceName(kProgram) + ".sock"));
    unsetenv("XDG_RUNTIME_DIR");
}

TEST(InstanceLock, AGarbledRequestRaisesNothing) {
    port_test::TempFolder folder;
    RaiseCounter raises;
    std::unique_ptr<InstanceLock> first = ListeningCopy(folder, raises);
    ASSERT_NE(first, nullptr);
    const int fd = ConnectLocal(first->SocketPath(), ks50_testing::kHangMilliseconds);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WriteAll(fd, "rise!\n", 6, 1000));
    char answer[4];
    EXPECT_LE(recv(fd, answer, sizeof(answer), 0), 0);  // closed without an answer
    close(fd);
    // A proper request afterwards is still served, and is the only one counted.
    EXPECT_EQ(AskAndWait(kProgram, folder.Path()), Handover::kRaised);
    EXPECT_TRUE(raises.WaitFor(1));
    EXPECT_EQ(raises.Count(), 1);
}

// What became of a check run in a child process: "passed", "failed", or "hung" when the child
// had not ended at the hang bound (it is killed then).
std::string InAChild(const std::function<bool()>& check) {
    const pid_t child = fork();
    if (child < 0) {
        return "not started";
    }
    if (child == 0) {
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    const bool ended = ks50_testing::WaitUntil(
        [&] { return waitpid(child, &status, WNOHANG) == child; }, std::chrono::milliseconds(10));
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return "hung";
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "passed" : "failed";
}

// A running start that is stopped (or frozen in a long frame) takes no connection and reads no
// request: its socket listens, but nobody accepts. Once its backlog is full, a start that
// waited in connect would wait for good.
TEST(InstanceLock, EveryStartAfterACopyThatTakesNoConnectionGivesUp) {
    port_test::TempFolder folder;
    InstanceLock::Outcome outcome;
    auto stopped = InstanceLock::Acquire(kProgram, &outcome, folder.Path());
    ASSERT_NE(stopped, nullptr);
    // More starts than the backlog holds.
    EXPECT_EQ(InAChild([&] {
                  for (int start = 0; start < 8; ++start) {
                      if (InstanceLock::AskRunningToRaise(kProgram, folder.Path()) !=
                          Handover::kNoAnswer) {
                          return false;
                      }
                  }
                  return true;
              }),
              "passed");
}

// A lock whose socket cannot be made beside it would turn every later start away with nobody
// to answer it: the start runs without the lock, is told why, and leaves the lock free.
TEST(InstanceLock, ALockWhoseSocketCannotBeMadeIsToldAndLetGo) {
    port_test::TempFolder folder;
    // Longer than a local socket's address may be, while the lock file's path is not.
    const std::string deep = folder / std::string(100, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    const std::string blocked = folder / "blocked";
    ASSERT_EQ(mkdir(blocked.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((blocked + "/" + InstanceName(kProgram) + ".sock").c_str(), 0700), 0);
    const struct {
        std::string runtime;
        const char* told;
    } cases[] = {
        {deep, "the path is too long for a local socket"},
        {blocked, "Address already in use"},  // a folder in the socket's place
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.runtime);
        for (int start = 0; start < 2; ++start) {
            InstanceLock::Outcome outcome;
            std::string problem;
            EXPECT_EQ(InstanceLock::Acquire(kProgram, &outcome, c.runtime, &problem), nullptr);
            EXPECT_EQ(outcome, InstanceLock::Outcome::kFailed) << "start " << start;
            EXPECT_EQ(problem, c.runtime + "/" + InstanceName(kProgram) + ".sock: " + c.told);
        }
    }
}

// Whatever stands in the lock file's place, or a folder this user cannot write, the start runs
// without a lock and is told why; nothing waits on it.
TEST(InstanceLock, ALockFileThatCannotBeUsedIsToldAndNeverWaitedOn) {
    port_test::TempFolder folder;
    const std::string lockPath = folder / (InstanceName(kProgram) + ".lock");
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* told;
    };
    int held = -1;
    const Case cases[] = {
        {"a named pipe another start holds",
         [&] {
             ASSERT_EQ(mkfifo(lockPath.c_str(), 0600), 0);
             // Opened for reading alone: an open for reading after it waits for a writer.
             held = open(lockPath.c_str(), O_RDONLY | O_NONBLOCK);
             ASSERT_GE(held, 0);
             ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
         },
         "something other than a file stands in its place"},
        {"a directory", [&] { ASSERT_EQ(mkdir(lockPath.c_str(), 0700), 0); }, "Is a directory"},
        {"a symbolic link",
         [&] {
             std::fclose(std::fopen((folder / "elsewhere").c_str(), "w"));
             ASSERT_EQ(symlink((folder / "elsewhere").c_str(), lockPath.c_str()), 0);
         },
         "a symbolic link stands in its place"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        InstanceLock::Outcome outcome;
        std::string problem;
        EXPECT_EQ(InstanceLock::Acquire(kProgram, &outcome, folder.Path(), &problem), nullptr);
        EXPECT_EQ(outcome, InstanceLock::Outcome::kFailed);
        EXPECT_EQ(problem, lockPath + ": " + c.told);
        EXPECT_EQ(
            InAChild([&] { return InstanceLock::RunningProcessId(kProgram, folder.Path()) == 0; }),
            "passed");
        if (held >= 0) {
            close(held);
            held = -1;
        }
        std::filesystem::remove(lockPath);
    }
    // A private folder this user cannot write, and no private folder at all.
    ASSERT_EQ(chmod(folder.Path().c_str(), 0500), 0);
    {
        port_test::WithoutPermissionOverride asAUser;
        InstanceLock::Outcome outcome;
        std::string problem;
        EXPECT_EQ(InstanceLock::Acquire(kProgram, &outcome, folder.Path(), &problem), nullptr);
        EXPECT_EQ(outcome, InstanceLock::Outcome::kFailed);
        EXPECT_EQ(problem, lockPath + ": Permission denied");
    }
    ASSERT_EQ(chmod(folder.Path().c_str(), 0700), 0);
    ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
    InstanceLock::Outcome outcome;
    std::string problem;
    EXPECT_EQ(InstanceLock::Acquire(kProgram, &outcome, folder.Path(), &problem), nullptr);
    EXPECT_EQ(problem, folder.Path() + " is not a folder only this user may enter");
}

}  // namespace
}  // namespace port
