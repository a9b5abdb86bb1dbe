/*
 * Keeps the latest memory figure and its peak in two atomics, without a lock.
 */
#include "core/debug/memory_stats.h"

#include <atomic>

namespace KS50 {

namespace {

std::atomic<uint64_t> g_inUse{0};
std::atomic<uint64_t> g_peak{0};

}  // namespace

void NoteMemoryInUse(uint64_t bytes) {
    g_inUse.store(bytes);
    uint64_t peak = g_peak.load();
    // A failed exchange reloads the peak, so a larger value from another thread stays.
    while (bytes > peak && !g_peak.compare_exchange_weak(peak, bytes)) {
    }
}

uint64_t GetMemoryInUseBytes() {
    return g_inUse.load();
}

uint64_t GetPeakMemoryBytes() {
    return g_peak.load();
}

}  // namespace KS50
