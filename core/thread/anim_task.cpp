/*
 * Keeps a task's due time and moves it on with each step. IsReady compares that time with the
 * task's clock, and Execute sets the next due time before it calls Animate, so a Stop or
 * SetInterval made inside the step is not overwritten afterwards.
 */
#include "core/thread/anim_task.h"

#include <utility>

#include "core/time/app_time.h"
#include "core/window/clock.h"

namespace KS50 {

namespace {

// A task later than this is resynchronised to the present instead of catching up.
constexpr int kResyncLateness = 1000;

}  // namespace

TAnimTask::TAnimTask(std::shared_ptr<TClock> clock) : clock_(std::move(clock)) {
    dueTime_ = GetTime();
}

TAnimTask::~TAnimTask() = default;

int TAnimTask::GetTime() {
    return clock_ ? clock_->GetTime() : GetAppTime();
}

bool TAnimTask::IsReady(int phase) {
    if (phase == kTaskPhaseDraw) {
        return runAtDraw_;
    }
    return IsScheduled() && TimeDiff(GetTime(), dueTime_) >= 0;
}

bool TAnimTask::Execute() {
    // Read once, so the catch-up loop has a fixed target even when steps take time.
    int now = GetTime();
    if (TimeDiff(now, dueTime_) > kResyncLateness) {
        dueTime_ = GetTime();
    }
    bool keepRunning;
    for (;;) {
        // Catching up with interval 100, due time 1000 and now 1250, the task steps with due times
        // 1100, 1200 and 1300, then leaves the loop.
        dueTime_ = fromNow_ ? TimeAdd(now, interval_) : TimeAdd(dueTime_, interval_);
        keepRunning = Animate();
        // Catching up needs a positive interval (else it never ends) and a task that
        // Animate did not just stop.
        if (!keepRunning || !catchUp_ || interval_ <= 0 || !IsScheduled() ||
            TimeDiff(dueTime_, now) >= 0) {
            break;
        }
    }
    return keepRunning;
}

void TAnimTask::SetInterval(int milliseconds, int mode) {
    interval_ = milliseconds;
    fromNow_ = false;
    catchUp_ = false;
    switch (mode) {
        case kModeOnce:
            // With no interval the due time stays where it is, so the task remains ready once it
            // is reached.
            interval_ = 0;
            break;
        case kModeFromNow:
            fromNow_ = true;
            break;
        case kModeCatchUp:
            catchUp_ = true;
            break;
        default:
            break;
    }
    if (!fromNow_ && IsScheduled()) {
        dueTime_ = TimeAdd(dueTime_, milliseconds);
    } else {
        dueTime_ = TimeAdd(GetTime(), milliseconds);
    }
}

int TAnimTask::TimeOverdue() {
    if (!IsScheduled()) {
        return -1;
    }
    return TimeDiff(GetTime(), dueTime_);
}

void TAnimTask::SetClock(std::shared_ptr<TClock> clock) {
    if (IsScheduled()) {
        // Measured on the old clock before the switch: 300 ms left becomes 300 ms after the new
        // clock's present time.
        int left = TimeDiff(dueTime_, GetTime());
        clock_ = std::move(clock);
        dueTime_ = TimeAdd(GetTime(), left);
    } else {
        clock_ = std::move(clock);
    }
}

void TAnimTask::Stop() {
    dueTime_ = kNotScheduled;
    // Draw passes ignore the due time, so this flag has to be cleared too.
    runAtDraw_ = false;
}

}  // namespace KS50
