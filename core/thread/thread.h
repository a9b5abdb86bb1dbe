// TThread: base of the framework's worker threads (the sound thread, the asset loader).
// A started thread takes the next thread number and runs `Run`, which polls a stop flag;
// stopping is cooperative, nothing is ever ended by force.
#pragma once

#include <atomic>
#include <memory>

namespace KS50 {

class TThread {
public:
    TThread();
    // Stops the thread and waits for it. This reaches only the base `RequestStop`: a subclass
    // whose body sleeps on its own members must be stopped by its owner before destruction.
    virtual ~TThread();

    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts a thread running `Run` with a priority code: 1 above normal, -1 below normal,
    // -2 idle, anything else normal (a priority the system refuses leaves it normal).
    // False when the thread could not be created, or when an earlier start still runs: two
    // bodies on one object would share one stop flag and outlive the object.
    bool Start(int priority = 0);

    // Sets the stop flag. Subclasses that sleep on something else also wake the body here.
    virtual void RequestStop();

    bool IsStopRequested() const;

    // Whether a started body has not yet returned.
    bool IsRunning() const;

    // Requests the stop, waits until the body has returned, then clears the stop flag so that
    // the object can be started again. Called by the body itself it only requests the stop.
    void Stop();

protected:
    // The thread body: returns when it sees the stop flag set, or when its work is over.
    virtual void Run(const std::atomic<bool>* stopFlag) = 0;

private:
    struct TRecord;
    struct TShared;
    static void ThreadEntry(TThread* thread, std::shared_ptr<TShared> shared, int priority);

    std::unique_ptr<TRecord> record_;
};

}  // namespace KS50
