// Faults planted for the test run_test_verdicts
// (tests/leak_check/expect_verdicts.py): each test makes one, and scripts/run_test must fail it
// whatever sanitizer options the caller set.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

namespace {

// Volatile, so that the compiler cannot see the faults coming and drop or fold them.
void* volatile lost = nullptr;
volatile int past = 8;
volatile int largest = INT_MAX;

TEST(PlantedFaults, HeapOverflow) {
    char* block = static_cast<char*>(std::malloc(8));
    block[past] = 1;
    std::free(block);
}

TEST(PlantedFaults, SignedOverflow) {
    largest = largest + past;
}

TEST(PlantedFaults, Leak) {
    lost = std::malloc(64);
    lost = nullptr;
}

// Status 0, but the tests after it never ran.
TEST(PlantedFaults, EndsBeforeTheSummary) {
    std::exit(0);
}

}  // namespace
