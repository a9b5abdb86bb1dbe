#include "core/sound/sound_thread.h"

#include "core/sound/sound_manager.h"
#include "port/time/clock.h"

namespace KS50 {

TSoundThread::~TSoundThread() {
    Stop();
}

void TSoundThread::Run(const std::atomic<bool>* stopFlag) {
    while (!stopFlag->load()) {
        port::SleepMilliseconds(kPeriodMilliseconds);
        if (stopFlag->load()) {
            break;
        }
        manager_->Update();
    }
}

}  // namespace KS50
