/*
 * Checks the numbers that threads take for themselves and the thread-local slot type. Numbers are
 * handed out process-wide and not given back between tests, so most checks compare them with each
 * other instead of with fixed values. Each helper thread writes plain variables that the test
 * reads only after join, which makes the writes visible without a lock.
 */
#include "core/thread/thread_number.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "core/thread/tls.h"

using namespace KS50;

TEST(ThreadNumber, ThreadThatNeverTookANumberReadsZero) {
    int seen = -1;
    std::thread([&] { seen = GetThreadNumber(); }).join();
    EXPECT_EQ(seen, 0);
}

TEST(ThreadNumber, EachThreadTakesTheNextUnusedNumber) {
    constexpr int kThreads = 8;
    // Sized before the threads start, so the elements do not move and each thread writes only its
    // own.
    std::vector<int> numbers(kThreads, -1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&numbers, i] {
            AssignThreadNumber();
            numbers[static_cast<std::size_t>(i)] = GetThreadNumber();
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // A set drops duplicates, so its size is 8 only if all eight numbers differ.
    EXPECT_EQ(std::set<int>(numbers.begin(), numbers.end()).size(), numbers.size());
    int later = -1;
    std::thread([&] {
        AssignThreadNumber();
        later = GetThreadNumber();
    }).join();
    // The eight threads take their numbers in no fixed order, so the later one is compared with
    // the largest.
    EXPECT_GT(later, *std::max_element(numbers.begin(), numbers.end()));
}

TEST(ThreadNumber, MainThreadTakesZeroWhenItAssignsFirst) {
    // Run where no other test of this process has handed out numbers yet (each test runs in
    // a process of its own under CTest).
    if (GetThreadNumber() != 0) {
        GTEST_SKIP() << "numbers were handed out earlier in this process";
    }
    int workerBefore = -1;
    std::thread([&] { workerBefore = GetThreadNumber(); }).join();
    AssignThreadNumber();
    // Can be above 0 when tests share a process, as a main thread without a number reads 0 even
    // after others took some. If the test above used up 0 to 8, main gets 9 and the worker 10.
    const int main = GetThreadNumber();
    int worker = -1;
    std::thread([&] {
        AssignThreadNumber();
        worker = GetThreadNumber();
    }).join();
    EXPECT_EQ(workerBefore, 0);
    EXPECT_EQ(worker, main + 1);
    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 1) {
        EXPECT_EQ(main, 0);  // alone in its process, nobody took a number before
    }
    EXPECT_EQ(GetThreadNumber(), main);
}

TEST(ThreadNumber, SlotIsOneProcessWideObject) {
    EXPECT_EQ(&GetThreadNumberSlot(), &GetThreadNumberSlot());
    TLhTLS* fromOtherThread = nullptr;
    std::thread([&] { fromOtherThread = &GetThreadNumberSlot(); }).join();
    EXPECT_EQ(fromOtherThread, &GetThreadNumberSlot());
}

TEST(ThreadLocalSlot, EachThreadSeesItsOwnValue) {
    TLhTLS slot;
    int mine = 1;
    int theirs = 2;
    slot.SetValue(&mine);
    // Starts as non-null, so the null expected below must really have come from the slot.
    void* seenBefore = &theirs;
    void* seenAfter = nullptr;
    std::thread([&] {
        seenBefore = slot.GetValue();
        slot.SetValue(&theirs);
        seenAfter = slot.GetValue();
    }).join();
    EXPECT_EQ(seenBefore, nullptr);
    EXPECT_EQ(seenAfter, &theirs);
    EXPECT_EQ(slot.GetValue(), &mine);
}

TEST(ThreadLocalSlot, NewSlotDoesNotInheritAFreedSlotsValues) {
    int value = 7;
    for (int round = 0; round < 3; ++round) {
        // Each round ends by freeing a slot that still holds a value for this thread. If the next
        // slot reuses its storage, the old pointer must not show through.
        auto slot = std::make_unique<TLhTLS>();
        EXPECT_EQ(slot->GetValue(), nullptr) << round;
        slot->SetValue(&value);
        EXPECT_EQ(slot->GetValue(), &value);
    }
}

TEST(ThreadLocalSlot, ManySlotsAtOnceStayApart) {
    std::vector<std::unique_ptr<TLhTLS>> slots;
    for (int i = 0; i < 64; ++i) {
        slots.push_back(std::make_unique<TLhTLS>());
        // Stores i + 1 so that no slot holds null, which is what an unset slot reads. The values
        // are only compared, not dereferenced.
        slots.back()->SetValue(reinterpret_cast<void*>(static_cast<std::intptr_t>(i + 1)));
    }
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(slots[static_cast<std::size_t>(i)]->GetValue(),
                  reinterpret_cast<void*>(static_cast<std::intptr_t>(i + 1)));
    }
}
