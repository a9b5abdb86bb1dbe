#include "core/time/app_time.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace KS50 {

namespace {

int MonotonicMilliseconds() {
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point origin = Clock::now();
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - origin);
    // Keep the low 32 bits: the scale wraps like the system's millisecond tick does.
    return static_cast<int>(static_cast<std::uint32_t>(elapsed.count()));
}

std::atomic<TAppTimeSource> g_source{nullptr};

}  // namespace

int GetAppTime() {
    TAppTimeSource source = g_source.load();
    return source != nullptr ? source() : MonotonicMilliseconds();
}

TAppTimeSource SetAppTimeSource(TAppTimeSource source) {
    return g_source.exchange(source);
}

}  // namespace KS50
