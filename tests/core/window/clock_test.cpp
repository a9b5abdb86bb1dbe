/*
 * Tests a clock that counts application time only while it runs. The fixture steps the timer by
 * hand, so readings can be compared exactly and no test has to sleep.
 */
#include "core/window/clock.h"

#include <gtest/gtest.h>

#include "tests/core/time/fake_time.h"

namespace KS50 {
namespace {

class ClockTest : public ::testing::Test {
protected:
    // Declared before clock_ so that the fake timer is in place when the clock is created and
    // outlasts it.
    TFakeAppTime time_{7000};  // the application has been running a while
    std::shared_ptr<TClock> clock_ = TClock::Create();
};

TEST_F(ClockTest, NewClockReadsZeroUntilStarted) {
    EXPECT_TRUE(clock_->IsPaused());
    EXPECT_FALSE(clock_->IsStarted());
    time_.Advance(300);
    EXPECT_EQ(clock_->GetTime(), 0);
    clock_->Start();
    EXPECT_EQ(clock_->GetTime(), 0);
    time_.Advance(100);
    EXPECT_EQ(clock_->GetTime(), 100);
}

TEST_F(ClockTest, PausedSpanIsNotCounted) {
    clock_->Start();
    time_.Advance(100);
    // Pause tells whether the clock was already paused: false the first time, true the second.
    EXPECT_FALSE(clock_->Pause());
    EXPECT_TRUE(clock_->Pause());
    time_.Advance(50);
    EXPECT_EQ(clock_->GetTime(), 100);
    clock_->Start();
    time_.Advance(30);
    EXPECT_EQ(clock_->GetTime(), 130);
    // A second pause counts on top of the first.
    clock_->Pause();
    time_.Advance(1000);
    clock_->Start();
    time_.Advance(20);
    // Only the running spans count: 100 + 30 + 20 = 150, without the pauses of 50 and 1000.
    EXPECT_EQ(clock_->GetTime(), 150);
}

TEST_F(ClockTest, SetTimeKeepsThePausedOrRunningState) {
    clock_->Start();
    time_.Advance(70);
    clock_->Pause();
    // Set while paused, the reading stays at 500 through the next 80 and counts on only after
    // Start.
    clock_->SetTime(500);
    time_.Advance(80);
    EXPECT_EQ(clock_->GetTime(), 500);
    clock_->Start();
    time_.Advance(25);
    EXPECT_EQ(clock_->GetTime(), 525);

    clock_->SetTime(-40);  // a running clock runs on from the new reading
    time_.Advance(10);
    EXPECT_EQ(clock_->GetTime(), -30);
}

TEST_F(ClockTest, StopGoesBackToZeroAndTheNextStartCountsFromThere) {
    clock_->Start();
    time_.Advance(250);
    clock_->Stop();
    EXPECT_TRUE(clock_->IsPaused());
    time_.Advance(40);
    EXPECT_EQ(clock_->GetTime(), 0);
    clock_->Start();
    time_.Advance(10);
    EXPECT_EQ(clock_->GetTime(), 10);
}

TEST_F(ClockTest, StartOnARunningClockChangesNothing) {
    clock_->Start();
    time_.Advance(60);
    // A second Start must not begin a new count: 60 + 15 gives 75, not 15.
    clock_->Start();
    time_.Advance(15);
    EXPECT_EQ(clock_->GetTime(), 75);
}

TEST_F(ClockTest, ReadingWrapsOnThe32BitScale) {
    // Advancing by 10 takes the timer past INT32_MAX to INT32_MIN + 4, and the difference from the
    // start is still 10.
    time_.Set(INT32_MAX - 5);
    clock_->Start();
    time_.Advance(10);  // the application timer wraps here
    EXPECT_EQ(clock_->GetTime(), 10);
}

TEST_F(ClockTest, KnowsItsOwnClassOnly) {
    EXPECT_STREQ(clock_->GetClassName(), "TClock");
    EXPECT_TRUE(clock_->IsKindOf(TClock::ClassId()));
    EXPECT_TRUE(clock_->IsA(TClock::ClassId()));
    int other = 0;
    // The address of a local variable serves as an id that cannot be the clock's own.
    EXPECT_FALSE(clock_->IsKindOf(&other));
    EXPECT_EQ(clock_->shared_from_this(), clock_);
}

}  // namespace
}  // namespace KS50
