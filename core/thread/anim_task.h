// TAnimTask: a timed task. It is due at a time on its clock (the application timer when it
// has none) and steps its subclass's `Animate` at an interval, in one of several timing modes.
#pragma once

#include <memory>

#include "core/thread/task.h"

namespace KS50 {

class TClock;

class TAnimTask : public TTask {
public:
    // Due time of a task that is not scheduled.
    static constexpr int kNotScheduled = -1;

    // Timing modes of SetInterval.
    enum TMode {
        kModeOnce = 0,     // due once after the delay, then in every update pass
        kModeFromNow = 1,  // each step schedules the next one an interval after it ran
        kModeFixed = 2,    // fixed rate: each step moves the due time by the interval
        kModeCatchUp = 3,  // fixed rate, missed steps (up to a second late) run at once
    };

    // A new task is due at once on the given clock (empty: the application timer).
    explicit TAnimTask(std::shared_ptr<TClock> clock = nullptr);
    ~TAnimTask() override;

    bool IsReady(int phase) override;
    bool Execute() override;

    // The subclass's step; false ends the task.
    virtual bool Animate() = 0;

    // The task's current time in milliseconds: its clock's, else the application timer's.
    int GetTime();

    // Sets the interval and the timing mode (any other mode acts as kModeFixed), and the
    // next due time: `milliseconds` after the current due time for a scheduled fixed-rate
    // task, else `milliseconds` from now.
    void SetInterval(int milliseconds, int mode);

    // Milliseconds past the due time (negative while it lies ahead); -1 when not scheduled.
    int TimeOverdue();

    // Moves the task to another clock, keeping the time left until its due time.
    void SetClock(std::shared_ptr<TClock> clock);
    const std::shared_ptr<TClock>& GetClock() const { return clock_; }

    // When set the task also steps in every draw pass.
    void SetRunAtDraw(bool runAtDraw) { runAtDraw_ = runAtDraw; }
    bool GetRunAtDraw() const { return runAtDraw_; }

    // Unschedules the task and clears run-at-draw: it stays in its list but never steps
    // until it is scheduled again.
    void Stop();

    bool IsScheduled() const { return dueTime_ != kNotScheduled; }
    int GetDueTime() const { return dueTime_; }
    int GetInterval() const { return interval_; }

private:
    bool runAtDraw_ = false;
    int dueTime_ = kNotScheduled;
    int interval_ = 0;
    bool fromNow_ = false;
    bool catchUp_ = false;
    std::shared_ptr<TClock> clock_;
};

}  // namespace KS50
