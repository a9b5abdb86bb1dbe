/*
 * Checks the counting semaphore on one thread, where each release is used up by one acquisition,
 * and across two, where a worker blocks in Acquire until the test releases it.
 */
#include "core/thread/semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace KS50 {
namespace {

TEST(SemaphoreTest, EachReleaseLetsOneAcquisitionThrough) {
    TLhSemaphore semaphore;
    EXPECT_FALSE(semaphore.TryAcquire());  // starts at 0
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(semaphore.Release());
    }
    EXPECT_EQ(semaphore.GetCount(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(semaphore.Acquire());
    }
    EXPECT_FALSE(semaphore.TryAcquire());
}

TEST(SemaphoreTest, AcquireBlocksUntilReleased) {
    TLhSemaphore semaphore;
    std::atomic<int> acquired{0};
    std::thread worker([&] {
        for (int i = 0; i < 2; ++i) {
            semaphore.Acquire();
            ++acquired;
        }
    });
    // A blocked worker cannot report that it is blocked, so the test gives it 20 ms to get past
    // Acquire wrongly. A worker that starts late weakens the check but cannot make it fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(acquired, 0);
    semaphore.Release();
    while (acquired < 1) {
        std::this_thread::yield();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(acquired, 1);
    semaphore.Release();
    worker.join();
    EXPECT_EQ(acquired, 2);
}

}  // namespace
}  // namespace KS50
