// The sanitizer runtime a test program was linked with, told by the runtime's own start-up
// function: a weak reference to it is null unless a sanitized build of either compiler linked
// the runtime in. Against it a test checks what the code was compiled for: a compiler whose
// spelling of the sanitizer the code missed gives a sanitized build the bounds of a Release one.
#pragma once

#include <string>

#include "core/script/script_limits.h"
#include "port/sanitizers.h"

extern "C" void __asan_init() __attribute__((weak));
extern "C" void __tsan_init() __attribute__((weak));

namespace ks50_testing {

inline bool LinkedWithAsan() {
    return &__asan_init != nullptr;
}

inline bool LinkedWithTsan() {
    return &__tsan_init != nullptr;
}

// What the script limits got wrong about the sanitizer the program runs under; empty when
// nothing. A sanitized build runs scripts and the library several times slower, and its
// limits grant the same work as Release's (a time limit of 5 s, a longest library call of 2).
inline std::string ScriptLimitsSanitizerMismatch() {
    std::string wrong;
    if (bool(KS50_ASAN) != LinkedWithAsan() || bool(KS50_TSAN) != LinkedWithTsan()) {
        wrong += "port/sanitizers.h does not tell the sanitizer the program runs under; ";
    }
    const bool sanitized = LinkedWithAsan() || LinkedWithTsan();
    if ((KS50::TScriptLimits::kLongestLibraryCall > 2.0) != sanitized) {
        wrong += "the longest library call is " +
                 std::to_string(KS50::TScriptLimits::kLongestLibraryCall) + " s; ";
    }
    if ((KS50::TScriptLimits::kDefaultTimeLimit > 5.0) != LinkedWithAsan()) {
        wrong += "the default time limit is " +
                 std::to_string(KS50::TScriptLimits::kDefaultTimeLimit) + " s; ";
    }
    return wrong;
}

}  // namespace ks50_testing
