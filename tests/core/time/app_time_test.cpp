/*
 * Checks the application timer: the built-in source, a replaced source, and arithmetic on readings
 * that wrap around the int range.
 */
#include "core/time/app_time.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/core/time/fake_time.h"

namespace KS50 {
namespace {

TEST(AppTimeTest, BuiltInTimerNeverGoesBack) {
    int previous = GetAppTime();
    for (int i = 0; i < 1000; ++i) {
        int now = GetAppTime();
        // Compares through TimeDiff because a plain comparison would fail if the timer wrapped
        // between two readings.
        ASSERT_GE(TimeDiff(now, previous), 0);
        previous = now;
    }
}

TEST(AppTimeTest, InstalledSourceIsReadUntilRemoved) {
    {
        TFakeAppTime fake(12345);
        EXPECT_EQ(GetAppTime(), 12345);
        fake.Advance(5);
        EXPECT_EQ(GetAppTime(), 12350);
    }
    EXPECT_EQ(SetAppTimeSource(nullptr), nullptr);  // the built-in timer is back
}

TEST(AppTimeTest, DifferencesHoldAcrossTheWrap) {
    struct TCase {
        int later;
        int earlier;
        int difference;
    };
    // In the third case the later reading is the smaller int: 10 steps from INT_MAX - 10 to
    // INT_MAX, 1 to INT_MIN and 9 more make 20.
    const TCase cases[] = {
        {100, 40, 60},
        {40, 100, -60},
        {INT_MIN + 9, INT_MAX - 10, 20},
        {INT_MAX - 10, INT_MIN + 9, -20},
    };
    for (const TCase& test : cases) {
        EXPECT_EQ(TimeDiff(test.later, test.earlier), test.difference);
        EXPECT_EQ(TimeAdd(test.earlier, test.difference), test.later);
    }
}

}  // namespace
}  // namespace KS50
