/*
 * Builds a recursive lock from a plain mutex and a condition variable. The inner guard is held
 * only while the state changes, not for as long as a caller owns the lock; waiters sleep until the
 * hold count is 0. ReleaseAll and Reacquire work as a pair, passing the depth through the caller.
 */
#include "core/thread/mutex.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "core/thread/thread_number.h"

namespace KS50 {

TMutex::TMutex() {
    char name[48];
    std::snprintf(name, sizeof name, "KelpstoneMutex.%08llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
    name_ = name;
}

TMutex::~TMutex() = default;

bool TMutex::Lock(int milliseconds) {
    std::unique_lock<std::mutex> hold(guard_);
    std::thread::id self = std::this_thread::get_id();
    if (holderCount_.load() == 0 || holder_ != self) {
        auto free = [this] { return holderCount_.load() == 0; };
        if (milliseconds < 0) {
            released_.wait(hold, free);
        } else if (!released_.wait_for(hold, std::chrono::milliseconds(milliseconds), free)) {
            return false;
        }
        holder_ = self;
    }
    // Stored before the count rises, so a reader without the guard that sees this hold counted
    // also sees its owner.
    owner_.store(GetThreadNumber());
    holderCount_.fetch_add(1);
    return true;
}

void TMutex::Unlock() {
    std::unique_lock<std::mutex> hold(guard_);
    if (holderCount_.load() == 0 || holder_ != std::this_thread::get_id()) {
        return;
    }
    // fetch_sub returns the old count, so 1 means the last hold has gone.
    if (holderCount_.fetch_sub(1) == 1) {
        holder_ = std::thread::id();
        // Unlocked first so that the woken thread does not block on the guard at once.
        hold.unlock();
        released_.notify_one();
    }
}

int TMutex::GetHoldCount() const {
    std::lock_guard<std::mutex> hold(guard_);
    return holder_ == std::this_thread::get_id() ? holderCount_.load() : 0;
}

int TMutex::ReleaseAll() {
    std::unique_lock<std::mutex> hold(guard_);
    if (holderCount_.load() == 0 || holder_ != std::this_thread::get_id()) {
        return 0;
    }
    int depth = holderCount_.exchange(0);
    holder_ = std::thread::id();
    hold.unlock();
    released_.notify_one();
    return depth;
}

void TMutex::Reacquire(int depth) {
    // For depth 3 only the first Lock can wait; the other two are recursive.
    for (int i = 0; i < depth; ++i) {
        Lock(-1);
    }
}

TLock::TLock(TMutex& mutex, int milliseconds) : mutex_(mutex), held_(mutex.Lock(milliseconds)) {}

TLock::~TLock() {
    Release();
}

void TLock::Release() {
    if (held_) {
        // Cleared so that a second call cannot give back an outer hold of the same thread.
        held_ = false;
        mutex_.Unlock();
    }
}

}  // namespace KS50
