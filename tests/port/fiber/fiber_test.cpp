#include "port/fiber/fiber.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <string>

namespace port {
namespace {

TEST(Fiber, ResumeAndYieldTakeTurns) {
    std::string trace;
    Fiber* seenInside = nullptr;
    std::unique_ptr<Fiber> fiber = Fiber::Create(0, [&] {
        seenInside = Fiber::Current();
        trace += "a";
        Fiber::Yield();
        trace += "c";
        Fiber::Yield();
        trace += "e";
    });
    ASSERT_NE(fiber, nullptr);
    EXPECT_FALSE(fiber->IsStarted());
    EXPECT_FALSE(fiber->IsSuspended());
    Fiber::Yield();  // outside every fiber: nothing happens
    fiber->Resume();
    EXPECT_EQ(seenInside, fiber.get());
    EXPECT_EQ(Fiber::Current(), nullptr);
    EXPECT_TRUE(fiber->IsSuspended());
    trace += "b";
    fiber->Resume();
    trace += "d";
    fiber->Resume();
    EXPECT_TRUE(fiber->IsFinished());
    EXPECT_FALSE(fiber->IsSuspended());
    fiber->Resume();  // a finished fiber stays finished
    EXPECT_EQ(trace, "abcde");
}

TEST(Fiber, AFiberCanResumeAnother) {
    std::string trace;
    std::unique_ptr<Fiber> inner = Fiber::Create(0, [&] {
        trace += "2";
        Fiber::Yield();
        trace += "5";
    });
    std::unique_ptr<Fiber> outer = Fiber::Create(0, [&] {
        trace += "1";
        inner->Resume();  // the inner fiber yields back here, not to the thread
        EXPECT_EQ(Fiber::Current(), outer.get());
        trace += "3";
        Fiber::Yield();
        inner->Resume();
        trace += "6";
    });
    outer->Resume();
    trace += "4";
    outer->Resume();
    EXPECT_TRUE(inner->IsFinished());
    EXPECT_TRUE(outer->IsFinished());
    EXPECT_EQ(trace, "123456");
}

int Recurse(int depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    return depth == 0 ? frame[0] : Recurse(depth - 1) + frame[0];
}

TEST(Fiber, StacksAreSizedInPagesAndTheirUseIsMeasured) {
    std::unique_ptr<Fiber> fiber = Fiber::Create(100000, [] { Recurse(40); });
    ASSERT_NE(fiber, nullptr);
    EXPECT_GE(fiber->GetStackSize(), 100000u);
    EXPECT_EQ(fiber->GetStackSize() % 4096, 0u);
    EXPECT_LT(fiber->GetPeakStackUse(), 4096u);  // only the switching record so far
    fiber->Resume();
    EXPECT_GE(fiber->GetPeakStackUse(), 40u * 1024);
    EXPECT_LE(fiber->GetPeakStackUse(), fiber->GetStackSize());
    EXPECT_EQ(Fiber::Create(1, [] {})->GetStackSize(), Fiber::kMinimumStackSize);
}

// Script coroutines get large stacks and use little of them: measuring their use must not
// touch (and fault in) every page of the stack.
TEST(Fiber, MeasuringTheUseReadsOnlyThePagesInUse) {
    constexpr std::size_t kLarge = 64u << 20;
    std::unique_ptr<Fiber> fiber = Fiber::Create(kLarge, [] {
        Recurse(4);
        Fiber::Yield();
    });
    ASSERT_NE(fiber, nullptr);
    fiber->Resume();
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const std::size_t peak = fiber->GetPeakStackUse();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_GE(peak, 4u * 1024);
    // Reading the whole stack would fault in one page per 4 KiB: 16,384 of them.
    EXPECT_LT(after.ru_minflt - before.ru_minflt, 1024);
    fiber->Resume();
    EXPECT_TRUE(fiber->IsFinished());
}

TEST(FiberDeathTest, RunningOffTheStackFaultsAtTheGuardPage) {
    EXPECT_DEATH(
        {
            std::unique_ptr<Fiber> fiber =
                Fiber::Create(Fiber::kMinimumStackSize, [] { Recurse(1 << 20); });
            fiber->Resume();
        },
        "");
}

}  // namespace
}  // namespace port
