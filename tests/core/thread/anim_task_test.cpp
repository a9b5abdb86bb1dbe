/*
 * Drives animation tasks with a fake application time, so that due times and step counts can be
 * checked to the millisecond without waiting. IsReady tells whether a task should run in a phase;
 * Execute calls Animate once or, when catching up, several times, and moves the due time on. Some
 * tests call these directly, others let a task list run the task; the list owns it and deletes it
 * once a step returns false. A new task is due at the moment of its creation, so the time has to
 * be set first.
 */
#include "core/thread/anim_task.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/thread/task_list.h"
#include "core/window/clock.h"
#include "tests/core/time/fake_time.h"

namespace KS50 {
namespace {

// Records the application time of each Animate; an optional hook decides whether to go on.
class TCountingTask : public TAnimTask {
public:
    // Without a clock the task follows the application timer.
    explicit TCountingTask(std::shared_ptr<TClock> clock = nullptr) : TAnimTask(std::move(clock)) {}

    // Steps caught up within one Execute all log the same time, as the fake time stands still
    // meanwhile; those tests count the entries instead.
    bool Animate() override {
        steps.push_back(GetAppTime());
        return hook ? hook(*this) : true;
    }

    std::vector<int> steps;
    std::function<bool(TCountingTask&)> hook;
};

class AnimTaskTest : public ::testing::Test {
protected:
    TFakeAppTime time_{10000};
};

TEST_F(AnimTaskTest, NewTaskIsDueAtOnce) {
    TTaskList list;
    auto* task = static_cast<TCountingTask*>(list.Add(std::make_unique<TCountingTask>()));
    EXPECT_EQ(task->TimeOverdue(), 0);
    list.Run(kTaskPhaseUpdate);
    EXPECT_EQ(task->steps, std::vector<int>{10000});
}

TEST_F(AnimTaskTest, FixedRateRunsOnThePassAtOrAfterEachBoundary) {
    TCountingTask task;
    task.SetInterval(100, TAnimTask::kModeFixed);  // due at 10100, 10200, ...
    std::vector<int> expected;
    for (int pass = 0; pass <= 34; ++pass) {
        int now = 10000 + 30 * pass;
        time_.Set(now);
        if (task.IsReady(kTaskPhaseUpdate)) {
            EXPECT_TRUE(task.Execute());
        }
        // At most one step is expected per pass. The boundary 10100 is met by the pass at 10120,
        // the next one, 10200, by the pass at 10210: a late step does not push back those after
        // it.
        if (now >= 10000 + 100 * (static_cast<int>(expected.size()) + 1)) {
            expected.push_back(now);
        }
    }
    EXPECT_EQ(task.steps, expected);
    // The last pass, at 11020, is the first one past the tenth boundary, 11000.
    EXPECT_EQ(expected.size(), 10u);
}

TEST_F(AnimTaskTest, CatchUpRunsMissedStepsUnlessOverASecondLate) {
    struct TCase {
        int lateness;
        size_t steps;
        int nextDue;  // relative to the first due time
    };
    // At 450 late, the steps due at 0, 100, 200, 300 and 400 all run and 500 is next. At 1500 late
    // the missed steps are dropped: one runs, and the next is due an interval from now, at 1600.
    const TCase cases[] = {{450, 5, 500}, {1500, 1, 1600}, {0, 1, 100}};
    for (const TCase& test : cases) {
        // The previous case moved the time on, and the new task takes its first due time from it.
        time_.Set(10000);
        TCountingTask task;
        task.SetInterval(100, TAnimTask::kModeCatchUp);
        int due = task.GetDueTime();
        time_.Set(due + test.lateness);
        ASSERT_TRUE(task.IsReady(kTaskPhaseUpdate));
        EXPECT_TRUE(task.Execute());
        EXPECT_EQ(task.steps.size(), test.steps) << test.lateness;
        EXPECT_EQ(task.GetDueTime(), due + test.nextDue) << test.lateness;
    }
}

TEST_F(AnimTaskTest, TimingModesScheduleTheNextStep) {
    struct TCase {
        int mode;
        int dueAfterSet;   // relative to the moment of SetInterval
        int dueAfterStep;  // relative to the moment of the step, 130 ms after SetInterval
    };
    // The task is new (due now, at 10000) when the interval is set.
    const TCase cases[] = {
        {TAnimTask::kModeOnce, 100, 100},     // interval 0 afterwards: due every pass
        {TAnimTask::kModeFromNow, 100, 230},  // next step an interval after this one
        {TAnimTask::kModeFixed, 100, 200},    // moves by the interval
        {TAnimTask::kModeCatchUp, 100, 200},  // fixed rate
        {7, 100, 200},                        // unknown modes act as fixed rate
    };
    for (const TCase& test : cases) {
        time_.Set(10000);
        TCountingTask task;
        task.SetInterval(100, test.mode);
        EXPECT_EQ(task.GetDueTime(), 10000 + test.dueAfterSet) << test.mode;
        time_.Set(10130);
        ASSERT_TRUE(task.IsReady(kTaskPhaseUpdate));
        task.Execute();
        // Both columns count from 10000. The step runs at 10130, 30 late: from-now gives 10130 +
        // 100 = 10230, fixed rate 10100 + 100 = 10200, and once leaves 10100 as it was.
        EXPECT_EQ(task.GetDueTime(), 10000 + test.dueAfterStep) << test.mode;
    }
}

TEST_F(AnimTaskTest, IntervalOfAnUnscheduledTaskCountsFromNow) {
    TCountingTask task;
    // Stopping removes the due time, so SetInterval has none to build on and schedules from the
    // current time, 10500.
    task.Stop();
    time_.Set(10500);
    task.SetInterval(100, TAnimTask::kModeFixed);
    EXPECT_EQ(task.GetDueTime(), 10600);
}

TEST_F(AnimTaskTest, CatchUpWithoutAnIntervalStepsOncePerPass) {
    TCountingTask task;
    task.SetInterval(0, TAnimTask::kModeCatchUp);
    time_.Advance(500);
    // An interval of 0 cannot move the due time past the present, so catching up until nothing is
    // overdue would not end; one step has to be enough.
    EXPECT_TRUE(task.Execute());
    EXPECT_EQ(task.steps.size(), 1u);
}

TEST_F(AnimTaskTest, TaskStoppedByItsOwnStepStopsCatchingUp) {
    TCountingTask task;
    task.SetInterval(100, TAnimTask::kModeCatchUp);
    task.hook = [](TCountingTask& self) {
        self.Stop();
        return true;
    };
    // The first step was due at 10100 and it is now 10600, so six steps are owed when the first of
    // them stops the task.
    time_.Advance(600);
    EXPECT_TRUE(task.Execute());
    EXPECT_EQ(task.steps.size(), 1u);
    EXPECT_FALSE(task.IsScheduled());
    // For an unscheduled task -1 is a marker, not one millisecond left; IsScheduled tells the two
    // apart.
    EXPECT_EQ(task.TimeOverdue(), -1);
}

TEST_F(AnimTaskTest, StoppedTaskStaysInItsListAndNeverRuns) {
    TTaskList list;
    auto* task = static_cast<TCountingTask*>(list.Add(std::make_unique<TCountingTask>()));
    // Set before Stop to show that Stop clears it. Draw passes do not look at the due time, so a
    // flag left on would keep the task running.
    task->SetRunAtDraw(true);
    task->Stop();
    EXPECT_FALSE(task->GetRunAtDraw());
    for (int i = 0; i < 3; ++i) {
        time_.Advance(5000);
        list.Run(kTaskPhaseUpdate);
        list.Run(kTaskPhaseDraw);
    }
    EXPECT_TRUE(task->steps.empty());
    EXPECT_TRUE(list.Contains(task));
}

TEST_F(AnimTaskTest, DrawPassRunsOnlyRunAtDrawTasks) {
    TCountingTask task;
    task.SetInterval(1000, TAnimTask::kModeFixed);
    EXPECT_FALSE(task.IsReady(kTaskPhaseDraw));
    task.SetRunAtDraw(true);
    EXPECT_TRUE(task.IsReady(kTaskPhaseDraw));
    EXPECT_FALSE(task.IsReady(kTaskPhaseUpdate));  // not yet due
}

TEST_F(AnimTaskTest, FinishedTaskIsDeletedByItsList) {
    TTaskList list;
    auto task = std::make_unique<TCountingTask>();
    task->hook = [](TCountingTask&) { return false; };
    TTask* added = list.Add(std::move(task));
    list.Run(kTaskPhaseUpdate);
    // The task is gone by now, so the pointer serves as a mere address to look up and must not be
    // followed.
    EXPECT_FALSE(list.Contains(added));
    EXPECT_TRUE(list.IsEmpty());
}

TEST_F(AnimTaskTest, TaskOnAClockFollowsThatClock) {
    auto clock = TClock::Create();  // paused at 0
    TCountingTask task(clock);
    task.SetInterval(100, TAnimTask::kModeFixed);
    time_.Advance(5000);
    EXPECT_FALSE(task.IsReady(kTaskPhaseUpdate));  // the clock has not moved
    clock->Start();
    time_.Advance(100);
    // The clock counts from its start, so it reads 100 while the application time is 15100.
    EXPECT_EQ(task.GetTime(), 100);
    EXPECT_TRUE(task.IsReady(kTaskPhaseUpdate));
}

TEST_F(AnimTaskTest, SetClockKeepsTheTimeLeftUntilTheDueTime) {
    TCountingTask task;
    task.SetInterval(200, TAnimTask::kModeFixed);  // due 200 ms from now
    auto clock = TClock::Create();
    clock->SetTime(5000);
    task.SetClock(clock);
    // 200 ms were left on the application timer, so the due time becomes 5000 + 200 on the clock.
    // A negative TimeOverdue is the time still to go.
    EXPECT_EQ(task.GetDueTime(), 5200);
    EXPECT_EQ(task.TimeOverdue(), -200);

    task.SetClock(nullptr);  // and back to the application timer
    EXPECT_EQ(task.TimeOverdue(), -200);

    task.Stop();
    task.SetClock(clock);
    // A stopped task has no time left to carry over, and changing its clock must not schedule it.
    EXPECT_FALSE(task.IsScheduled());
}

}  // namespace
}  // namespace KS50
