/*
 * Decides, before each storage write, whether it goes on, fails as on a full disk or ends the
 * process. The decision comes from a chooser function if one is set, otherwise from a plan parsed
 * from text. Both draw on one shared write counter, which setting either of them restarts.
 */
#include "core/files/storage_faults.h"

#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace KS50 {

namespace {

const char kVariable[] = "KS50_STORAGE_FAULT";

enum class EMode { kOff, kKill, kFull, kRefuse, kCount };

struct TFaultPlan {
    EMode mode = EMode::kOff;
    long long at = 0;
};

TFaultPlan Parse(const char* text) {
    TFaultPlan plan;
    if (text == nullptr) {
        return plan;
    }
    if (std::strcmp(text, "count") == 0) {
        plan.mode = EMode::kCount;
        return plan;
    }
    const char* colon = std::strchr(text, ':');
    if (colon == nullptr) {
        return plan;
    }
    const long long at = std::atoll(colon + 1);
    // atoll gives 0 when no digits follow the colon, so "kill:" and "kill:0" both leave the hook
    // off.
    if (at <= 0) {
        return plan;
    }
    if (std::strncmp(text, "kill:", 5) == 0) {
        plan.mode = EMode::kKill;
    } else if (std::strncmp(text, "full:", 5) == 0) {
        plan.mode = EMode::kFull;
    } else if (std::strncmp(text, "refuse:", 7) == 0) {
        plan.mode = EMode::kRefuse;
    }
    // An unknown word before the colon still stores its number, but the mode stays off.
    plan.at = at;
    return plan;
}

TFaultPlan& Plan() {
    // The environment is read on the first call only; later changes come through SetStorageFault.
    static TFaultPlan plan = Parse(std::getenv(kVariable));
    return plan;
}

std::atomic<long long> gWrites{0};

std::function<bool(long long, const char*)>& Chooser() {
    static std::function<bool(long long, const char*)> chooser;
    return chooser;
}

}  // namespace

bool StorageFaultsArmed() {
    return Plan().mode != EMode::kOff || Chooser();
}

EStorageWrite BeforeStorageWrite(const char* what) {
    if (Chooser()) {
        // The atomic increment gives each write its own number, starting at 1, even when threads
        // write at once.
        const long long n = ++gWrites;
        return Chooser()(n, what != nullptr ? what : "file") ? EStorageWrite::kFull
                                                             : EStorageWrite::kGoOn;
    }
    const TFaultPlan& plan = Plan();
    if (plan.mode == EMode::kOff) {
        // Returns before the increment, so writes are not counted while the hook is off.
        return EStorageWrite::kGoOn;
    }
    const long long n = ++gWrites;
    if (plan.mode == EMode::kFull) {
        // With "full:3", writes 1 and 2 go on and 3 onwards fail; "refuse:3" fails only the third.
        return n < plan.at ? EStorageWrite::kGoOn : EStorageWrite::kFull;
    }
    if (plan.mode == EMode::kRefuse) {
        return n == plan.at ? EStorageWrite::kFull : EStorageWrite::kGoOn;
    }
    // One call for each line, so that lines of two threads never mix.
    const bool kill = plan.mode == EMode::kKill && n >= plan.at;
    std::fprintf(stderr, "storage write %lld: %s%s\n", n, what != nullptr ? what : "file",
                 kill ? ": killed" : "");
    if (kill) {
        // SIGKILL cannot be caught, so no cleanup or buffer flush runs, much as in a real crash.
        raise(SIGKILL);
    }
    return EStorageWrite::kGoOn;
}

void SetStorageFault(const char* fault) {
    Plan() = Parse(fault);
    gWrites = 0;
}

long long StorageWritesCounted() {
    return gWrites;
}

void SetStorageFaultChooser(std::function<bool(long long, const char*)> refuse) {
    Chooser() = std::move(refuse);
    gWrites = 0;
}

}  // namespace KS50
