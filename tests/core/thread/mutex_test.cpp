/*
 * Checks a recursive mutex and its scoped lock from the holding thread and from others, since the
 * holder's own attempts succeed and would not show that the mutex is taken. GetHolderCount gives
 * the holds on the mutex whichever thread asks, GetHoldCount those of the calling thread. A
 * timeout of 0 tries without waiting, and -1 waits until the mutex is free.
 */
#include "core/thread/mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/thread/thread_number.h"

namespace KS50 {
namespace {

// Runs `body` on another thread and waits for it.
template <typename Body>
void OnOtherThread(Body body) {
    std::thread other(body);
    // Joining keeps the locals that the body captures by reference alive while it runs; a
    // std::thread destroyed unjoined would end the program.
    other.join();
}

TEST(MutexTest, SameThreadLocksRecursivelyAndOthersWaitForTheLastUnlock) {
    TMutex mutex;
    ASSERT_TRUE(mutex.Lock());
    ASSERT_TRUE(mutex.Lock());
    EXPECT_EQ(mutex.GetHolderCount(), 2);
    EXPECT_EQ(mutex.GetHoldCount(), 2);
    EXPECT_EQ(mutex.GetOwner(), GetThreadNumber());

    mutex.Unlock();
    // One of the two holds is left, so another thread is still refused and counts no hold of its
    // own.
    OnOtherThread([&] {
        EXPECT_FALSE(mutex.Lock(0));
        EXPECT_EQ(mutex.GetHoldCount(), 0);
    });
    mutex.Unlock();
    EXPECT_EQ(mutex.GetHolderCount(), 0);
    OnOtherThread([&] {
        EXPECT_TRUE(mutex.Lock(0));
        mutex.Unlock();
    });
}

TEST(MutexTest, TimedLockOnAHeldMutexFailsAndChangesNothing) {
    TMutex mutex;
    ASSERT_TRUE(mutex.Lock());
    for (int timeout : {0, 30}) {
        OnOtherThread([&] { EXPECT_FALSE(mutex.Lock(timeout)) << timeout; });
        // A failed attempt that left a count behind would keep the mutex taken after the holder's
        // one Unlock.
        EXPECT_EQ(mutex.GetHolderCount(), 1);
        EXPECT_EQ(mutex.GetHoldCount(), 1);
    }
    mutex.Unlock();
}

TEST(MutexTest, WaitingLockGetsTheMutexWhenItIsReleased) {
    TMutex mutex;
    ASSERT_TRUE(mutex.Lock());
    std::atomic<bool> obtained{false};
    std::thread waiter([&] {
        obtained = mutex.Lock(-1);
        // The waiter has to do this itself, as an Unlock from the main thread would be ignored.
        mutex.Unlock();
    });
    // Gives the waiter time to block. If it starts late, the check below still holds, because the
    // main thread has not let go.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(obtained);
    mutex.Unlock();
    waiter.join();
    EXPECT_TRUE(obtained);
}

TEST(MutexTest, UnlockByAThreadThatHoldsNothingIsIgnored) {
    TMutex mutex;
    mutex.Unlock();
    EXPECT_EQ(mutex.GetHolderCount(), 0);
    ASSERT_TRUE(mutex.Lock());
    OnOtherThread([&] { mutex.Unlock(); });
    EXPECT_EQ(mutex.GetHolderCount(), 1);
    OnOtherThread([&] { EXPECT_FALSE(mutex.Lock(0)); });
    mutex.Unlock();
}

TEST(MutexTest, ReleaseAllGivesUpEveryHoldAndReacquireRestoresThem) {
    TMutex mutex;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(mutex.Lock());
    }
    OnOtherThread([&] { EXPECT_EQ(mutex.ReleaseAll(), 0); });  // not the holder
    EXPECT_EQ(mutex.GetHolderCount(), 3);

    // The depth has to be kept for Reacquire, so that the three Unlock calls still owed find three
    // holds.
    int depth = mutex.ReleaseAll();
    EXPECT_EQ(depth, 3);
    EXPECT_EQ(mutex.GetHolderCount(), 0);
    OnOtherThread([&] {
        EXPECT_TRUE(mutex.Lock(0));
        mutex.Unlock();
    });

    mutex.Reacquire(depth);
    EXPECT_EQ(mutex.GetHoldCount(), 3);
    for (int i = 0; i < 3; ++i) {
        // Refused before each of the three unlocks: the mutex becomes free with the last one.
        OnOtherThread([&] { EXPECT_FALSE(mutex.Lock(0)); });
        mutex.Unlock();
    }
    OnOtherThread([&] {
        EXPECT_TRUE(mutex.Lock(0));
        mutex.Unlock();
    });
}

TEST(MutexTest, LiveMutexesHaveDistinctNames) {
    TMutex first;
    TMutex second;
    // Searching backwards from position 0 can match at the very start alone, so this tests the
    // prefix.
    EXPECT_EQ(std::string(first.GetName()).rfind("KelpstoneMutex.", 0), 0u);
    EXPECT_NE(std::string(first.GetName()), std::string(second.GetName()));
}

TEST(MutexTest, LocksKeepThreadsOutOfEachOther) {
    TMutex mutex;
    long counter = 0;  // deliberately not atomic: only the mutex protects it
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                TLock outer(mutex);
                // Destroyed before outer, whose hold then lasts to the end of the round.
                TLock inner(mutex);  // recursion inside the hold
                long seen = counter;
                // Yielding between the read and the write invites another thread in. Without
                // exclusion both would store the same value and the total would fall short of 4 *
                // 2000 = 8000.
                std::this_thread::yield();
                counter = seen + 1;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(counter, long{kThreads * kRounds});
}

TEST(LockTest, HoldsUntilReleasedOrDestroyedAndReleasesOnlyOnce) {
    TMutex mutex;
    ASSERT_TRUE(mutex.Lock());  // a hold of the caller's own, which must survive
    {
        TLock lock(mutex);
        EXPECT_TRUE(lock.IsHeld());
        EXPECT_EQ(mutex.GetHolderCount(), 2);
        lock.Release();
        EXPECT_FALSE(lock.IsHeld());
        EXPECT_EQ(mutex.GetHolderCount(), 1);
    }
    // The destructor ran after Release. A second unlock there would have taken the caller's own
    // hold and left 0.
    EXPECT_EQ(mutex.GetHolderCount(), 1);
    { TLock lock(mutex); }
    EXPECT_EQ(mutex.GetHolderCount(), 1);
    mutex.Unlock();
}

TEST(LockTest, FailedLockDoesNotUnlockTheHoldersMutex) {
    TMutex mutex;
    ASSERT_TRUE(mutex.Lock());
    OnOtherThread([&] {
        TLock lock(mutex, 0);
        EXPECT_FALSE(lock.IsHeld());
    });
    // The failed lock was destroyed on the other thread and left this hold alone.
    EXPECT_EQ(mutex.GetHoldCount(), 1);
    mutex.Unlock();
}

}  // namespace
}  // namespace KS50
