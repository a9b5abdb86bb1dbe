// What the scheduler says of the asset loader's thread, for benchmarks that ask where a load's
// wall time went: running, waiting for a CPU, or asleep (for work or for a lock).
#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "core/assets/asset.h"

namespace ks50_bench {

// From /proc/self/task/<id>/schedstat: how long the thread ran on a CPU and how long it was
// ready to run but waited for one.
struct TThreadTimes {
    double runMs = 0.0;
    double queuedMs = 0.0;
};

inline TThreadTimes ReadThreadTimes(long threadId) {
    TThreadTimes times;
    std::ifstream in("/proc/self/task/" + std::to_string(threadId) + "/schedstat");
    double runNs = 0.0, queuedNs = 0.0;
    if (in >> runNs >> queuedNs) {
        times.runMs = runNs / 1e6;
        times.queuedMs = queuedNs / 1e6;
    }
    return times;
}

// The system id of the running loader's thread (the asset manager and its loader must exist):
// an asset loaded there says it.
inline long LoaderThreadId() {
    class TThreadIdProbe : public KS50::TAsset {
    public:
        bool LoadData() override {
            threadId = long(syscall(SYS_gettid));
            return true;
        }
        long threadId = 0;
    };
    auto probe = std::make_shared<TThreadIdProbe>();
    probe->LoadNow();
    return probe->threadId;
}

}  // namespace ks50_bench
