// TLhSemaphore: a counting semaphore, starting at 0, that wakes worker threads.
#pragma once

#include <condition_variable>
#include <mutex>

namespace KS50 {

class TLhSemaphore {
public:
    // The count never goes above this; further releases are refused.
    static constexpr long kMaximumCount = 10000000;

    TLhSemaphore() = default;
    virtual ~TLhSemaphore() = default;

    TLhSemaphore(const TLhSemaphore&) = delete;
    TLhSemaphore& operator=(const TLhSemaphore&) = delete;

    // Counts one up and wakes one waiter; false when the count is at its maximum.
    bool Release();

    // Waits, without a time-out, until the count is above 0 and counts it down. True when
    // the semaphore was taken.
    bool Acquire();

    // Counts down when the count is above 0, without waiting.
    bool TryAcquire();

    long GetCount() const;

private:
    mutable std::mutex guard_;
    std::condition_variable signalled_;
    long count_ = 0;
};

}  // namespace KS50
