/*
 * Checks how a window's periodic animation follows the clock of the modal window above it, using
 * time that moves only when a test steps it. Each test adopts a counting window into the screen,
 * starts its animation, then advances the fake time with one manager update per step and compares
 * the tick count or the screen's task list. Adoption has to come before the start, because the
 * modal parent supplies both the clock and the task list.
 */
#include "core/window/window_anim.h"

#include <gtest/gtest.h>

#include "core/thread/task_list.h"
#include "core/time/app_time.h"
#include "core/window/clock.h"
#include "core/window/screen.h"
#include "core/window/window_manager.h"
#include "tests/core/window/fake_platform_services.h"

namespace KS50 {
namespace {

int fakeNow = 0;
int FakeTime() {
    return fakeNow;
}

// Counts its animation periods and stops after a given number.
class Ticker : public TWindow {
public:
    explicit Ticker(int periods) : periods_(periods) {}
    // The count goes up before the comparison, so with 3 periods the calls return true, true,
    // false, and the third still counts.
    bool OnTaskAnimate() override { return ++ticks < periods_; }
    int ticks = 0;

private:
    int periods_;
};

class WindowAnimTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakeNow = 1000;
        previous_ = SetAppTimeSource(&FakeTime);
        screen_ = new TScreen;
        windows_.SetRootWindow(screen_);
    }
    void TearDown() override {
        // Shutdown comes first, so the windows are torn down while the fake time is still in
        // force.
        windows_.Shutdown();
        SetAppTimeSource(previous_);
    }
    // Moves the application time on and runs one update.
    void Step(int milliseconds) {
        fakeNow += milliseconds;
        windows_.Update();
    }

    TAppTimeSource previous_ = nullptr;
    FakePlatformServices platform_;
    TWindowManager windows_;
    TScreen* screen_ = nullptr;
};

TEST_F(WindowAnimTest, AnimatesEveryPeriodOnItsModalWindowsClockUntilItSaysStop) {
    auto* ticker = new Ticker(3);
    screen_->AdoptChild(ticker, false);
    EXPECT_EQ(ticker->GetModalParent(), screen_);
    ticker->StartAnimation(100, TAnimTask::kModeFromNow);
    TWindowAnim* anim = ticker->GetAnim();
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->GetClock(), screen_->GetClock());
    EXPECT_TRUE(screen_->GetTaskList().Contains(anim));

    Step(50);
    EXPECT_EQ(ticker->ticks, 0);
    // 50 + 60 = 110 ms since the start, past the 100 ms period, so the first tick falls here.
    Step(60);
    EXPECT_EQ(ticker->ticks, 1);
    Step(100);
    Step(100);
    EXPECT_EQ(ticker->ticks, 3);  // the third period ended the task
    EXPECT_TRUE(screen_->GetTaskList().IsEmpty());
    Step(100);
    EXPECT_EQ(ticker->ticks, 3);
}

TEST_F(WindowAnimTest, StandsStillWhileItsModalWindowIsCovered) {
    auto* ticker = new Ticker(100);
    screen_->AdoptChild(ticker, false);
    ticker->StartAnimation(10, TAnimTask::kModeFromNow);
    Step(20);
    // 20 ms span two periods of 10, but one update gives a single tick, with no catching up.
    EXPECT_EQ(ticker->ticks, 1);
    windows_.PushModal(new TModalWindow);  // the screen's clock pauses, its tasks stop
    Step(100);
    Step(100);
    EXPECT_EQ(ticker->ticks, 1);
}

TEST_F(WindowAnimTest, AWindowThatGoesEndsItsTaskAndOneOutsideModalsHasNone) {
    auto* ticker = new Ticker(100);
    screen_->AdoptChild(ticker, false);
    ticker->StartAnimation(10, TAnimTask::kModeFromNow);
    screen_->OrphanChild(ticker);
    windows_.SafeDestroyWindow(ticker);
    Step(20);  // deletes the window, then its task ends at its step
    Step(20);
    EXPECT_TRUE(screen_->GetTaskList().IsEmpty());

    // Lives on the stack and is never adopted, so it has no modal parent.
    Ticker loose(1);
    EXPECT_EQ(loose.GetAnim(), nullptr);
    loose.StartAnimation(10, TAnimTask::kModeFromNow);  // nothing to run it on
}

}  // namespace
}  // namespace KS50
