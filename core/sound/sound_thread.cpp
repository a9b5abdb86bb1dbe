#include "core/sound/sound_thread.h"

#include <chrono>

#include "core/sound/sound_manager.h"

namespace KS50 {

TSoundThread::~TSoundThread() {
    // Here, not in the base: only this class's RequestStop wakes the sleeping body.
    Stop();
}

void TSoundThread::Wake() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        commandPending_ = true;
    }
    wake_.notify_one();
}

void TSoundThread::RequestStop() {
    TThread::RequestStop();
    {
        // Taken after the flag is set, so a body between its look at the flag and its sleep
        // cannot miss the notification.
        std::lock_guard<std::mutex> guard(mutex_);
    }
    wake_.notify_one();
}

TSoundThread::TWakeups TSoundThread::GetWakeups() {
    std::lock_guard<std::mutex> guard(mutex_);
    return wakeups_;
}

TSoundThread::TWakeups TSoundThread::WaitForWakeups(
    const std::function<bool(const TWakeups&)>& done) {
    std::unique_lock<std::mutex> lock(mutex_);
    counted_.wait(lock, [&] { return done(wakeups_); });
    return wakeups_;
}

bool TSoundThread::Sleep(const std::atomic<bool>* stopFlag, bool periodic, bool* byCommand) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto woken = [&] { return commandPending_ || stopFlag->load(); };
    if (periodic) {
        wake_.wait_for(lock, std::chrono::milliseconds(periodMilliseconds_), woken);
    } else if (!woken()) {
        ++wakeups_.idleSleeps;
        counted_.notify_all();
        wake_.wait(lock, woken);
    }
    *byCommand = commandPending_;
    commandPending_ = false;
    return !stopFlag->load();
}

void TSoundThread::Run(const std::atomic<bool>* stopFlag) {
    bool byCommand = false;
    // The manager's lock is never held here: a command may come from under it.
    while (Sleep(stopFlag, manager_->GetInstanceCount() != 0, &byCommand)) {
        manager_->Update();
        {
            std::lock_guard<std::mutex> guard(mutex_);
            ++(byCommand ? wakeups_.commands : wakeups_.periods);
        }
        counted_.notify_all();
    }
}

}  // namespace KS50
