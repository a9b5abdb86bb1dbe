// Typed formatting with the input as the format, as label texts and scripts hand it over:
// every kind of argument the system passes, in an order the first byte chooses. The result
// must stay small: widths and precisions from a format are bounded.
#include <cstdint>
#include <cstring>

#include "core/text/format.h"
#include "core/text/string.h"
#include "tests/fuzz/fuzz_support.h"

using namespace KS50;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ks50_fuzz::Input input = ks50_fuzz::Split(data, size);
    const TString format(reinterpret_cast<const char*>(input.data), int(input.size));
    const TString text("t\xC3\xA9xt");
    static int target = 0;
    TString result;
    switch (input.choice % 6) {
        case 0:
            result = Format(format, "text", 42, -7L, 3.5, text);
            break;
        case 1:
            result = Format(format, 4294967295u, 18446744073709551615ul, 1e300, -0.0f, true);
            break;
        case 2:
            result = Format(format, &target, nullptr, 'x', text, "");
            break;
        case 3:
            result = Format(format, text);
            break;
        case 4:
            result = Format(format.CStr(), -2147483647 - 1, 1e-300, "%s%d%n", 65, false);
            break;
        default:
            result = EscapePercent(format);
            // An escaped text formats back to itself, byte for byte (a format ends at its
            // first zero byte, so only texts without one).
            if (std::memchr(input.data, 0, input.size) == nullptr &&
                !(Format(result, 1) == format)) {
                __builtin_trap();
            }
            break;
    }
    // Each conversion is held to a few kilobytes; no format of this size comes near this.
    if (uint64_t(result.ByteLength()) > 64 + 8200 * uint64_t(input.size)) {
        __builtin_trap();
    }
    if (target != 0) {
        __builtin_trap();  // "%n" never writes through an argument
    }
    return 0;
}
