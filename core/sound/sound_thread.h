// TSoundThread: services the playing voices off the main thread, so that streaming buffers are
// refilled and fades move while a frame takes long. While voices play it wakes once a period
// (the device's buffer halves and the fades need it); a command (a voice added, paused, resumed
// or killed) wakes it at once; with no voice it sleeps until a command comes.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

#include "core/thread/thread.h"

namespace KS50 {

class TSoundManager;

class TSoundThread : public TThread {
public:
    // What woke the body, counted once the step it woke for is over.
    struct TWakeups {
        unsigned commands = 0;
        unsigned periods = 0;
        // Sleeps begun with no voice to service: no period is armed then.
        unsigned idleSleeps = 0;
    };

    TSoundThread(TSoundManager* manager, int periodMilliseconds)
        : manager_(manager), periodMilliseconds_(periodMilliseconds) {}
    ~TSoundThread() override;

    // A command for the voices: the body services them now rather than at the period's end.
    // Any thread, under any lock: only the thread's own lock is taken.
    void Wake();
    void RequestStop() override;

    TWakeups GetWakeups();
    // Blocks until `done` holds for the counts (each step and each idle sleep re-checks it).
    TWakeups WaitForWakeups(const std::function<bool(const TWakeups&)>& done);

protected:
    void Run(const std::atomic<bool>* stopFlag) override;

private:
    // Sleeps until a command, the stop, or (with voices to service) the period's end; false
    // once the stop is requested.
    bool Sleep(const std::atomic<bool>* stopFlag, bool periodic, bool* byCommand);

    TSoundManager* manager_;
    int periodMilliseconds_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // Set by a command until the body takes it, so that a command that comes while the body
    // works is not lost.
    bool commandPending_ = false;
    TWakeups wakeups_;
    std::condition_variable counted_;
};

}  // namespace KS50
