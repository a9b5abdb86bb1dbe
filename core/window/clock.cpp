#include "core/window/clock.h"

#include "core/time/app_time.h"

namespace KS50 {

std::shared_ptr<TClock> TClock::Create() {
    return std::make_shared<TClock>();
}

const void* TClock::ClassId() {
    return reinterpret_cast<const void*>(&TClock::ClassId);
}

int TClock::RunningReading(int now) const {
    // All on the wrapping 32-bit scale: readings wrap after about 24.8 days of running.
    return TimeAdd(base_.load(),
                   TimeDiff(TimeDiff(now, pausedTotal_.load()), startReference_.load()));
}

void TClock::Start() {
    if (!paused_.load()) {
        return;
    }
    if (started_.load()) {
        // Count the paused span as paused so that the reading goes on from the frozen value.
        int resumedFrom = RunningReading(GetAppTime());
        pausedTotal_.store(TimeAdd(pausedTotal_.load(), TimeDiff(resumedFrom, frozen_.load())));
    } else {
        started_.store(true);
        SetTime(0);
    }
    paused_.store(false);
}

bool TClock::Pause() {
    if (paused_.load()) {
        return true;
    }
    frozen_.store(GetTime());
    paused_.store(true);
    return false;
}

void TClock::Stop() {
    SetTime(0);
    paused_.store(true);
}

int TClock::GetTime() {
    if (paused_.load()) {
        return frozen_.load();
    }
    return RunningReading(GetAppTime());
}

void TClock::SetTime(int milliseconds) {
    startReference_.store(GetAppTime());
    base_.store(milliseconds);
    frozen_.store(milliseconds);
    pausedTotal_.store(0);
}

}  // namespace KS50
