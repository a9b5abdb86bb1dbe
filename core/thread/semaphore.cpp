/*
 * Guards a count with a mutex; Release raises it and wakes a sleeper, while Acquire and TryAcquire
 * lower it.
 */
#include "core/thread/semaphore.h"

namespace KS50 {

bool TLhSemaphore::Release() {
    {
        std::lock_guard<std::mutex> hold(guard_);
        if (count_ >= kMaximumCount) {
            return false;
        }
        ++count_;
    }
    signalled_.notify_one();
    return true;
}

bool TLhSemaphore::Acquire() {
    std::unique_lock<std::mutex> hold(guard_);
    // The condition is checked again after each wake-up, since TryAcquire or another waiter may
    // have taken the count first.
    signalled_.wait(hold, [this] { return count_ > 0; });
    --count_;
    return true;
}

bool TLhSemaphore::TryAcquire() {
    std::lock_guard<std::mutex> hold(guard_);
    if (count_ == 0) {
        return false;
    }
    --count_;
    return true;
}

long TLhSemaphore::GetCount() const {
    std::lock_guard<std::mutex> hold(guard_);
    return count_;
}

}  // namespace KS50
