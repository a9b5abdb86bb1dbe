#include "port/thread/priority.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <thread>

namespace port {
namespace {

// The highest nice the kernel gives.
constexpr int kMaxNice = 19;

int NiceOf(id_t id) {
    errno = 0;
    return getpriority(PRIO_PROCESS, id);
}

int ThisThreadsNice() {
    return NiceOf(static_cast<id_t>(syscall(SYS_gettid)));
}

// The nice a new thread runs at after it set `priority` on itself; `before` runs first on it.
template <class Before>
int NiceOfANewThreadAt(int priority, Before before) {
    int nice = 0;
    std::thread thread([&] {
        before();
        SetCurrentThreadPriority(priority);
        nice = ThisThreadsNice();
    });
    thread.join();
    return nice;
}

// Raises this process's nice by 3 (as far as the kernel's 19 allows) and checks the threads it
// then makes; ends the process with 0 when each ran where it should, else 1 after saying which
// did not.
[[noreturn]] void CheckThreadsOfAProcessAtANiceOfItsOwn() {
    const int process = std::min(ThisThreadsNice() + 3, kMaxNice);
    // Five steps below, held within the kernel's range as the program's threads are.
    const int below = std::min(process + 5, kMaxNice);
    if (setpriority(PRIO_PROCESS, 0, process) != 0) {
        std::fprintf(stderr, "the test's nice could not be raised\n");
        _exit(1);
    }
    const struct {
        const char* what;
        int seen;
        int wanted;
    } threads[] = {
        {"below normal", NiceOfANewThreadAt(kThreadPriorityBelowNormal, [] {}), below},
        {"normal", NiceOfANewThreadAt(kThreadPriorityNormal, [] {}), process},
        {"below normal twice",
         NiceOfANewThreadAt(kThreadPriorityBelowNormal,
                            [] { SetCurrentThreadPriority(kThreadPriorityBelowNormal); }),
         below},
    };
    int failures = 0;
    for (const auto& thread : threads) {
        if (thread.seen != thread.wanted) {
            std::fprintf(stderr, "%s: nice %d, not %d\n", thread.what, thread.seen, thread.wanted);
            ++failures;
        }
    }
    _exit(failures == 0 ? 0 : 1);
}

// A process started at a nice of its own (`nice -n 3`, a game started in the background) keeps
// its below-normal threads below its main thread, by the same five steps however it was
// started; a thread below normal already (as one made by a below-normal thread is) does not add
// them twice. In a fresh process of its own, which may raise its own nice and so never changes
// the test program's.
TEST(ThreadPriority, BelowNormalIsAnOffsetFromTheProcesssNice) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CheckThreadsOfAProcessAtANiceOfItsOwn(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace port
