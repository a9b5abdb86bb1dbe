#include "port/thread/priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace port {

namespace {

// Nice offsets: one step on Windows' scale is a clear but not drastic share of the CPU.
constexpr int kAboveNormalNice = -5;
constexpr int kBelowNormalNice = 5;

bool SetCurrentThreadNice(int nice) {
    // On Linux a nice value set for a thread id applies to that thread alone.
    id_t thread = static_cast<id_t>(syscall(SYS_gettid));
    return setpriority(PRIO_PROCESS, thread, nice) == 0;
}

}  // namespace

bool SetCurrentThreadPriority(int priority) {
    switch (priority) {
        case kThreadPriorityAboveNormal:
            return SetCurrentThreadNice(kAboveNormalNice);
        case kThreadPriorityBelowNormal:
            return SetCurrentThreadNice(kBelowNormalNice);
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
