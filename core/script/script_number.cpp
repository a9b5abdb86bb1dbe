/*
 * Narrows doubles to int, float or packed colour, testing the range before the cast so that the
 * cast stays defined. The shorter overloads forward to the ranged ones with the type's full
 * limits. A value that fails its test goes through LogRefused, which reports the replacement
 * returned.
 */
#include "core/script/script_number.h"

#include <cfloat>
#include <climits>
#include <cmath>

#include "core/debug/log.h"
#include "core/text/format.h"

namespace KS50 {

namespace {

void LogRefused(const char* use, double value, const TString& used) {
    Log(Format("Number for %s out of range: %g, %s used", use != nullptr ? use : "a script", value,
               used));
}

}  // namespace

int ScriptInt(double value, int low, int high, int fallback, const char* use) {
    int result;
    // NaN compares false with everything, so without this test it would reach the cast below.
    if (std::isnan(value)) {
        result = fallback;
    } else if (const double whole = std::trunc(value); whole < low) {
        result = low;
    } else if (whole > high) {
        result = high;
    } else {
        // Truncated before the range test: 10.9 with a high of 10 arrives here as 10, unlogged.
        return static_cast<int>(whole);
    }
    LogRefused(use, value, Format("%d", result));
    return result;
}

int ScriptInt(double value, int fallback, const char* use) {
    return ScriptInt(value, INT_MIN, INT_MAX, fallback, use);
}

float ScriptFloat(double value, float low, float high, float fallback, const char* use) {
    float result;
    if (std::isnan(value)) {
        result = fallback;
    } else if (value < low) {
        result = low;
    } else if (value > high) {
        result = high;
    } else {
        return static_cast<float>(value);
    }
    LogRefused(use, value, Format("%g", static_cast<double>(result)));
    return result;
}

float ScriptFloat(double value, float fallback, const char* use) {
    return ScriptFloat(value, -FLT_MAX, FLT_MAX, fallback, use);
}

std::uint32_t ScriptColor(double value, std::uint32_t fallback, const char* use) {
    const double whole = std::trunc(value);
    // NaN fails both comparisons and so takes the fallback.
    if (whole >= -2147483648.0 && whole <= 4294967295.0) {
        // Casting a negative double straight to unsigned is undefined; through 64 bits, -16777216
        // becomes 0xff000000.
        return static_cast<std::uint32_t>(static_cast<std::int64_t>(whole));
    }
    LogRefused(use, value, Format("0x%x", fallback));
    return fallback;
}

}  // namespace KS50
