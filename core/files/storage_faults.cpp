#include "core/files/storage_faults.h"

#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace KS50 {

namespace {

const char kVariable[] = "KS50_STORAGE_FAULT";

enum class EMode { kOff, kKill, kFull };

struct TFaultPlan {
    EMode mode = EMode::kOff;
    long long at = 0;
};

TFaultPlan Parse(const char* text) {
    TFaultPlan plan;
    if (text == nullptr) {
        return plan;
    }
    const char* colon = std::strchr(text, ':');
    if (colon == nullptr) {
        return plan;
    }
    const long long at = std::atoll(colon + 1);
    if (at <= 0) {
        return plan;
    }
    if (std::strncmp(text, "kill:", 5) == 0) {
        plan.mode = EMode::kKill;
    } else if (std::strncmp(text, "full:", 5) == 0) {
        plan.mode = EMode::kFull;
    }
    plan.at = at;
    return plan;
}

TFaultPlan& Plan() {
    static TFaultPlan plan = Parse(std::getenv(kVariable));
    return plan;
}

std::atomic<long long> gWrites{0};

}  // namespace

bool StorageFaultsArmed() {
    return Plan().mode != EMode::kOff;
}

EStorageWrite BeforeStorageWrite() {
    const TFaultPlan& plan = Plan();
    if (plan.mode == EMode::kOff) {
        return EStorageWrite::kGoOn;
    }
    const long long n = ++gWrites;
    if (n < plan.at) {
        return EStorageWrite::kGoOn;
    }
    if (plan.mode == EMode::kKill) {
        raise(SIGKILL);
    }
    return EStorageWrite::kFull;
}

void SetStorageFault(const char* fault) {
    Plan() = Parse(fault);
    gWrites = 0;
}

}  // namespace KS50
