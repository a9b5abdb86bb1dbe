// The raw clocks the shell reads: the system's millisecond tick and a high-resolution
// monotonic time, and a plain sleep. A scripted run may step both clocks by hand instead
// (SteppedClock).
#pragma once

#include <cstdint>

namespace port {

// Milliseconds of a monotonic clock that counts from the machine's start, wrapping every
// 49.7 days like the Windows system tick; take differences in unsigned 32-bit
// arithmetic. The same value in every process, so it may seed or stamp things across them,
// unless a stepped clock has run in the process.
std::uint32_t SystemMilliseconds();

// Seconds of a monotonic clock with sub-microsecond resolution, for frame timing.
double MonotonicSeconds();

// Sleeps at least the given milliseconds (0 gives other threads a turn); a signal that
// interrupts the sleep does not shorten it. A stepped clock does not move while it sleeps.
void SleepMilliseconds(int milliseconds);

// While one lives, both clocks above read it instead of the machine's clock: it starts where
// they stood when it was made and moves only when stepped, exactly one period of its rate per
// step (the periods are summed exactly, so a rate that does not divide a second never
// drifts). A scripted run steps it once per frame, so the game's timers, animations and films
// come to the same times at the same frames on any machine, however long each frame took.
// Once it is gone the clocks read the machine again, from where it left them if it ran ahead
// of the machine: they never run backwards. One lives at a time; any thread may read the
// clocks meanwhile.
class SteppedClock {
public:
    explicit SteppedClock(int stepsPerSecond);
    ~SteppedClock();
    SteppedClock(const SteppedClock&) = delete;
    SteppedClock& operator=(const SteppedClock&) = delete;

    void Step();
    std::uint64_t Steps() const { return steps_; }

private:
    std::uint64_t steps_ = 0;
};

}  // namespace port
