#include "port/time/clock.h"

#include <sched.h>
#include <time.h>

#include <atomic>
#include <cerrno>

namespace port {

namespace {

constexpr std::uint64_t kNanosecondsPerSecond = 1000000000u;

std::uint64_t MachineNanoseconds() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * kNanosecondsPerSecond +
           static_cast<std::uint64_t>(now.tv_nsec);
}

// The stepped clock: its start, its steps and their rate. The values are written before
// `gStepped` turns true, and stay as they are after it turns false, so a reader that saw it
// true a moment too long still reads a time the stepped clock gave.
std::atomic<bool> gStepped{false};
std::atomic<std::uint64_t> gOrigin{0};
std::atomic<std::uint64_t> gSteps{0};
std::atomic<std::uint64_t> gRate{1};
// How far a stepped clock that is gone had run ahead of the machine's: added to the machine's
// clock from then on, so that no reading goes back.
std::atomic<std::uint64_t> gAhead{0};

std::uint64_t SteppedNanoseconds() {
    const std::uint64_t steps = gSteps.load();
    const std::uint64_t rate = gRate.load();
    // Whole seconds first: steps * 10^9 alone would overflow after some 18 billion steps.
    return gOrigin.load() + steps / rate * kNanosecondsPerSecond +
           steps % rate * kNanosecondsPerSecond / rate;
}

std::uint64_t Nanoseconds() {
    if (gStepped.load(std::memory_order_acquire)) {
        return SteppedNanoseconds();
    }
    return MachineNanoseconds() + gAhead.load();
}

}  // namespace

std::uint32_t SystemMilliseconds() {
    return static_cast<std::uint32_t>(Nanoseconds() / 1000000u);
}

double MonotonicSeconds() {
    const std::uint64_t now = Nanoseconds();
    return static_cast<double>(now / kNanosecondsPerSecond) +
           static_cast<double>(now % kNanosecondsPerSecond) * 1e-9;
}

void SleepMilliseconds(int milliseconds) {
    if (milliseconds <= 0) {
        sched_yield();
        return;
    }
    struct timespec left;
    left.tv_sec = milliseconds / 1000;
    left.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

SteppedClock::SteppedClock(int stepsPerSecond) {
    gOrigin.store(Nanoseconds());
    gSteps.store(0);
    gRate.store(stepsPerSecond > 0 ? std::uint64_t(stepsPerSecond) : 1u);
    gStepped.store(true, std::memory_order_release);
}

SteppedClock::~SteppedClock() {
    const std::uint64_t stepped = SteppedNanoseconds();
    const std::uint64_t machine = MachineNanoseconds();
    if (stepped > machine + gAhead.load()) {
        gAhead.store(stepped - machine);
    }
    gStepped.store(false, std::memory_order_release);
}

void SteppedClock::Step() {
    gSteps.store(++steps_);
}

}  // namespace port
