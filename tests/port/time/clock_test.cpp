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

}  // namespace
}  // namespace port
