#include "port/thread/priority.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace port {
namespace {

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

// A process started at a nice of its own (`nice -n 3`, a game started in the background) keeps
// its below-normal threads below its main thread, by the same five steps however it was
// started; a thread below normal already (as one made by a below-normal thread is) does not add
// them twice. Run in a child
// process, which may raise its own nice and so never changes the test program's.
TEST(ThreadPriority, BelowNormalIsAnOffsetFromTheProcesssNice) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int started = ThisThreadsNice();
        if (started > 16 || setpriority(PRIO_PROCESS, 0, started + 3) != 0) {
            _exit(2);
        }
        const int process = started + 3;
        int failures = 0;
        failures += NiceOfANewThreadAt(kThreadPriorityBelowNormal, [] {}) != process + 5;
        failures += NiceOfANewThreadAt(kThreadPriorityNormal, [] {}) != process;
        failures += NiceOfANewThreadAt(kThreadPriorityBelowNormal, [] {
                        SetCurrentThreadPriority(kThreadPriorityBelowNormal);
                    }) != process + 5;
        _exit(failures == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == 2) {
        GTEST_SKIP() << "the test program runs at a nice too high to raise by 3";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a below-normal thread's nice was not the process's + 5";
}

}  // namespace
}  // namespace port
