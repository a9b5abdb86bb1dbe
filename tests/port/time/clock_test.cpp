#include "port/time/clock.h"

#include <gtest/gtest.h>

namespace port {
namespace {

TEST(Clock, SleepLastsAtLeastItsTimeOnBothClocks) {
    const std::uint32_t startTick = SystemMilliseconds();
    const double start = MonotonicSeconds();
    SleepMilliseconds(30);
    const double elapsed = MonotonicSeconds() - start;
    const std::uint32_t elapsedTicks = SystemMilliseconds() - startTick;
    EXPECT_GE(elapsed, 0.030);
    // The tick truncates to whole milliseconds at both ends.
    EXPECT_GE(elapsedTicks, 29u);
    // Both clocks measure the same interval.
    EXPECT_NEAR(elapsedTicks / 1000.0, elapsed, 0.002 + elapsed * 0.01);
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
