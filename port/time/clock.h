// The raw clocks the shell reads: the system's millisecond tick and a high-resolution
// monotonic time, and a plain sleep.
#pragma once

#include <cstdint>

namespace port {

// Milliseconds of a monotonic clock that counts from the machine's start, wrapping every
// 49.7 days like the Windows system tick; take differences in unsigned 32-bit
// arithmetic. The same value in every process, so it may seed or stamp things across them.
std::uint32_t SystemMilliseconds();

// Seconds of a monotonic clock with sub-microsecond resolution, for frame timing.
double MonotonicSeconds();

// Sleeps at least the given milliseconds (0 gives other threads a turn); a signal that
// interrupts the sleep does not shorten it.
void SleepMilliseconds(int milliseconds);

}  // namespace port
