// TSoundThread: services every playing sound every 30 ms, off the main thread, so that
// streaming buffers are refilled and fades move while a frame takes long.
#pragma once

#include "core/thread/thread.h"

namespace KS50 {

class TSoundManager;

class TSoundThread : public TThread {
public:
    static constexpr int kPeriodMilliseconds = 30;

    explicit TSoundThread(TSoundManager* manager) : manager_(manager) {}
    ~TSoundThread() override;

protected:
    // Sleeps first, so the first update comes one period after the start.
    void Run(const std::atomic<bool>* stopFlag) override;

private:
    TSoundManager* manager_;
};

}  // namespace KS50
