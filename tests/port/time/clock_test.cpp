#include "port/time/clock.h"

#include <gtest/gtest.h>

namespace port {
namespace {

TEST(Clock, SleepLastsAtLeastItsTimeOnBothClocks) {
    // Each tick reading is bracketed by two high-resolution readings, so the comparison holds
    // however the test is scheduled.
    const double startBefore = MonotonicSeconds();
    const std::uint32_t startTick = SystemMilliseconds();
    const double startAfter = MonotonicSeconds();
    SleepMilliseconds(30);
    const double endBefore = MonotonicSeconds();
    const std::uint32_t endTick = SystemMilliseconds();
    const double endAfter = MonotonicSeconds();

    EXPECT_GE(endBefore - startAfter, 0.030);
    const double ticks = static_cast<double>(endTick - startTick);
    // The tick truncates to whole milliseconds at both ends.
    EXPECT_GE(ticks, (endBefore - startAfter) * 1000.0 - 1.0);
    EXPECT_LE(ticks, (endAfter - startBefore) * 1000.0 + 1.0);
}

TEST(Clock, NeverRunsBackwards) {
    double previous = MonotonicSeconds();
    std::uint32_t previousTick = SystemMilliseconds();
    for (int i = 0; i < 1000; ++i) {
        const double now = MonotonicSeconds();
        const std::uint32_t tick = SystemMilliseconds();
        ASSERT_GE(now, previous);
        ASSERT_LT(tick - previousTick, 1000u);  // unsigned: a step back would be huge
        previous = now;
        previousTick = tick;
    }
    SleepMilliseconds(0);
}

// Each step is exactly a period of the rate, summed without drift (thirty thousand steps of a
// thirtieth of a second are 1000 s to the nanosecond, not 990 or 1020); a sleep does not move the
// clock. Gone after running far ahead of the machine, it leaves the clocks where it stood.
TEST(SteppedClock, MovesExactlyByItsStepsAndNeverBackOnceGone) {
    std::uint32_t startTick = 0;
    double steppedTo = 0;
    {
        SteppedClock clock(30);
        const double start = MonotonicSeconds();
        startTick = SystemMilliseconds();
        SleepMilliseconds(20);
        EXPECT_EQ(MonotonicSeconds(), start);
        EXPECT_EQ(SystemMilliseconds(), startTick);
        for (int step = 0; step < 3; ++step) {
            clock.Step();
        }
        EXPECT_EQ(SystemMilliseconds() - startTick, 100u);
        EXPECT_NEAR(MonotonicSeconds() - start, 0.1, 1e-9);
        for (int step = 3; step < 30000; ++step) {
            clock.Step();
        }
        EXPECT_EQ(clock.Steps(), 30000u);
        EXPECT_NEAR(MonotonicSeconds() - start, 1000.0, 1e-6);
        steppedTo = MonotonicSeconds();
    }
    EXPECT_GE(MonotonicSeconds(), steppedTo);
    EXPECT_GE(SystemMilliseconds() - startTick, 1000000u);
}

}  // namespace
}  // namespace port
