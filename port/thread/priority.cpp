#include "port/thread/priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace port {

namespace {

// Nice offsets from the process's own nice: one step on Windows' scale is a clear but not
// drastic share of the CPU. A game started with `nice -n 10` keeps its below-normal threads
// below its main thread, at 15, not at an absolute 5 above it.
constexpr int kAboveNormalOffset = -5;
constexpr int kBelowNormalOffset = 5;

bool OffsetCurrentThreadNice(int offset) {
    // The process's nice is its main thread's (the thread whose id is the process id): a
    // thread made by a below-normal thread would otherwise add its offset twice.
    errno = 0;
    const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    if (base == -1 && errno != 0) {
        return false;
    }
    // On Linux a nice value set for a thread id applies to that thread alone; the kernel
    // holds it within -20 .. 19.
    const id_t thread = static_cast<id_t>(syscall(SYS_gettid));
    return setpriority(PRIO_PROCESS, thread, base + offset) == 0;
}

}  // namespace

bool SetCurrentThreadPriority(int priority) {
    switch (priority) {
        case kThreadPriorityAboveNormal:
            return OffsetCurrentThreadNice(kAboveNormalOffset);
        case kThreadPriorityBelowNormal:
            return OffsetCurrentThreadNice(kBelowNormalOffset);
        case kThreadPriorityIdle: {
            sched_param parameters{};
            parameters.sched_priority = 0;
            return pthread_setschedparam(pthread_self(), SCHED_IDLE, &parameters) == 0;
        }
        default:
            return true;
    }
}

}  // namespace port
