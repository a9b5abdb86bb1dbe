// A data race planted for the test run_test_race_verdicts in the ThreadSanitizer
// build (tests/leak_check/expect_verdicts.py): scripts/run_test must fail it whatever
// TSAN_OPTIONS the caller set.
#include <gtest/gtest.h>

#include <thread>

namespace {

int shared = 0;

void Touch() {
    shared = shared + 1;
}

TEST(PlantedRace, TwoThreadsWriteOneInt) {
    std::thread other(Touch);
    Touch();
    other.join();
}

}  // namespace
