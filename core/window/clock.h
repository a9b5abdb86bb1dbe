// TClock: a pausable millisecond clock shared by the tasks, windows and sounds timed by it;
// pausing the clock freezes all of them at once. It reads the application timer.
#pragma once

#include <atomic>
#include <memory>

namespace KS50 {

class TClock : public std::enable_shared_from_this<TClock> {
public:
    // A new clock: paused, never started, reading 0.
    static std::shared_ptr<TClock> Create();

    TClock() = default;
    virtual ~TClock() = default;

    TClock(const TClock&) = delete;
    TClock& operator=(const TClock&) = delete;

    // The class token: the address of this function.
    static const void* ClassId();
    virtual const char* GetClassName() const { return "TClock"; }
    virtual bool IsKindOf(const void* classId) const { return classId == ClassId(); }
    virtual bool IsA(const void* classId) const { return classId == ClassId(); }

    // Runs the clock: a clock never started counts from 0, a paused one continues from where
    // it stopped (the paused span is not counted). Nothing when it runs already.
    virtual void Start();

    // Freezes the reading; true when the clock was paused already.
    virtual bool Pause();

    // Back to 0, paused. A later Start counts on from 0.
    virtual void Stop();

    // The reading in milliseconds.
    virtual int GetTime();

    // Sets the reading; a paused clock stays paused at it, a running one continues from it.
    virtual void SetTime(int milliseconds);

    bool IsPaused() const { return paused_.load(); }
    bool IsStarted() const { return started_.load(); }

private:
    int RunningReading(int now) const;

    // The sound thread reads some clocks while the main thread drives them; atomics keep
    // those reads defined without giving the clock a lock.
    std::atomic<bool> paused_{true};
    std::atomic<bool> started_{false};
    std::atomic<int> startReference_{0};  // application time at the last SetTime
    std::atomic<int> base_{0};            // the value given to the last SetTime
    std::atomic<int> frozen_{0};          // the reading while paused
    std::atomic<int> pausedTotal_{0};     // application time spent paused since SetTime
};

}  // namespace KS50
