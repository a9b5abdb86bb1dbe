/*
 * Feeds table-driven doubles to the script number conversions and compares the int or float that
 * comes back. The bounded forms take a low limit, a high limit, a fallback for NaN and a name for
 * the use. Their cases run under a log capture, which shows whether the conversion reported a
 * changed value. The forms without limits are checked for saturation at the ends of the type.
 */
#include "core/script/script_number.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "tests/core/script/log_capture.h"

namespace KS50 {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Counts the lines of the captured log that name the use.
int LinesNaming(const std::string& log, const std::string& use) {
    int count = 0;
    // Resuming one character after a match counts occurrences, so a message naming the use twice
    // would also fail.
    for (std::size_t at = log.find(use); at != std::string::npos; at = log.find(use, at + 1)) {
        ++count;
    }
    return count;
}

TEST(ScriptNumber, IntsInsideAreTruncatedOthersClampedOrRefusedWithOneLine) {
    struct Case {
        double value;
        int expected;
        bool logged;
    };
    // Truncation comes before the range check: 100.7 becomes 100 and -0.5 becomes 0, both in range
    // and silent, while -3.9 becomes -3 and is clamped to 0 with a log line.
    const Case cases[] = {
        {3.9, 3, false},     {-3.9, 0, true},      {-0.5, 0, false},    {100, 100, false},
        {100.7, 100, false}, {101, 100, true},     {-1, 0, true},       {kNaN, 7, true},
        {kInf, 100, true},   {-kInf, 0, true},     {1e10, 100, true},   {-1e10, 0, true},
        {2e8, 100, true},    {DBL_MAX, 100, true}, {-DBL_MAX, 0, true},
    };
    for (const Case& c : cases) {
        // A capture per case keeps one case's message out of the next count.
        test::TLogCapture log;
        EXPECT_EQ(ScriptInt(c.value, 0, 100, 7, "the test count"), c.expected) << c.value;
        EXPECT_EQ(LinesNaming(log.Text(), "the test count"), c.logged ? 1 : 0) << c.value;
    }
}

TEST(ScriptNumber, WholeIntRangeSaturates) {
    struct Case {
        double value;
        int expected;
    };
    // -2147483648.9 truncates to exactly INT_MIN, while -2147483649.0 is one below it and
    // saturates to the same result.
    const Case cases[] = {
        {kNaN, -5},
        {kInf, INT_MAX},
        {-kInf, INT_MIN},
        {1e10, INT_MAX},
        {-1e10, INT_MIN},
        {2147483647.5, INT_MAX},
        {-2147483648.9, INT_MIN},
        {-2147483649.0, INT_MIN},
        {12345.6, 12345},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScriptInt(c.value, -5, "an id"), c.expected) << c.value;
    }
}

TEST(ScriptNumber, FloatsOutsideTheirRangeAreClampedNaNRefused) {
    struct Case {
        double value;
        float expected;
        bool logged;
    };
    const Case cases[] = {
        {0.25, 0.25f, false}, {kNaN, 1.0f, true},  {kInf, 4.0f, true},
        {-kInf, 0.0f, true},  {1e300, 4.0f, true}, {-0.1, 0.0f, true},
    };
    for (const Case& c : cases) {
        test::TLogCapture log;
        EXPECT_EQ(ScriptFloat(c.value, 0.0f, 4.0f, 1.0f, "the test scale"), c.expected) << c.value;
        EXPECT_EQ(LinesNaming(log.Text(), "the test scale"), c.logged ? 1 : 0) << c.value;
    }
    // The whole float range: only what a float cannot hold is changed.
    EXPECT_EQ(ScriptFloat(1e300, 0.0f, "a float"), FLT_MAX);
    // The lower end is -FLT_MAX; FLT_MIN is the smallest positive normal float.
    EXPECT_EQ(ScriptFloat(-kInf, 0.0f, "a float"), -FLT_MAX);
    EXPECT_EQ(ScriptFloat(kNaN, 2.0f, "a float"), 2.0f);
    // In range, so the value is merely rounded to the nearest float.
    EXPECT_EQ(ScriptFloat(-1e30, 0.0f, "a float"), -1e30f);
}

}  // namespace
}  // namespace KS50
