// A test program whose tests all skip, for the test run_test_verdicts
// (tests/leak_check/expect_verdicts.py): what happens after a skip must still decide the verdict.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Written through a volatile pointer, so that the compiler cannot drop the allocation.
void* volatile lost = nullptr;

TEST(SkippingProgram, SkipsAndLeaks) {
    lost = std::malloc(64);
    lost = nullptr;
    GTEST_SKIP() << "skipped after losing a block";
}

// What LeakSanitizer prints when its tracer dies at exit: scripts/run_test tries the program
// again and then gives up.
TEST(SkippingProgram, SkipsAndTheLeakCheckCannotRun) {
    std::atexit([] { std::fputs("==1==LeakSanitizer has encountered a fatal error.\n", stderr); });
    GTEST_SKIP() << "skipped, and the leak check breaks down at exit";
}

TEST(SkippingProgram, SkipsCleanly) {
    GTEST_SKIP() << "nothing else happens";
}

}  // namespace
