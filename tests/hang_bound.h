// The bound on a test's wait for something correct code always brings about: an event, a
// thread's end, a lock let go, a child's exit. No machine needs anything near it, however
// loaded: the verdict comes from the event, and the bound only turns a hang into a failure
// that says what never came (ctest's own time-out for the test is longer still).
#pragma once

#include <chrono>
#include <thread>

namespace ks50_testing {

constexpr std::chrono::minutes kHangBound{5};
constexpr int kHangMilliseconds =
    int(std::chrono::duration_cast<std::chrono::milliseconds>(kHangBound).count());

// Asks `done` every `pause` until it answers true; false only when the hang bound ran out.
template <class Done>
bool WaitUntil(Done done, std::chrono::milliseconds pause = std::chrono::milliseconds(1)) {
    const auto giveUp = std::chrono::steady_clock::now() + kHangBound;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= giveUp) {
            return false;
        }
        std::this_thread::sleep_for(pause);
    }
    return true;
}

}  // namespace ks50_testing
