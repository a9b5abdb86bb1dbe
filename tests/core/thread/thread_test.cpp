/*
 * Tests the thread base class through subclasses whose Run either calls a function given by the
 * test or sleeps on a semaphore. Start launches the body with a pointer to the stop flag, and Stop
 * asks it to end and waits until it has. A body must therefore watch the flag or end on its own,
 * or Stop would not return. Variables shared with a body are declared before the thread object, so
 * they are still alive while its destructor waits.
 */
#include "core/thread/thread.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "core/thread/semaphore.h"
#include "core/thread/thread_number.h"

namespace KS50 {
namespace {

using std::chrono::milliseconds;

// A thread whose body is given by the test.
class TTestThread : public TThread {
public:
    explicit TTestThread(std::function<void(const std::atomic<bool>*)> body)
        : body_(std::move(body)) {}
    // Stops here and not in the base class, because body_ is destroyed before the base destructor
    // runs and the thread could still be using it.
    ~TTestThread() override { Stop(); }

protected:
    void Run(const std::atomic<bool>* stopFlag) override { body_(stopFlag); }

private:
    std::function<void(const std::atomic<bool>*)> body_;
};

void WaitFor(const std::atomic<bool>& flag) {
    while (!flag) {
        std::this_thread::sleep_for(milliseconds(1));
    }
}

TEST(ThreadTest, DestructionReturnsOnlyAfterTheBodyHasLeftRun) {
    std::atomic<bool> running{false};
    std::atomic<bool> left{false};
    {
        TTestThread thread([&](const std::atomic<bool>* stop) {
            running = true;
            while (!*stop) {
                std::this_thread::sleep_for(milliseconds(1));
            }
            // The delay comes after the flag is seen, so a destructor that only set the flag
            // without waiting would return while left is still false.
            std::this_thread::sleep_for(milliseconds(30));  // winding down takes a while
            left = true;
        });
        ASSERT_TRUE(thread.Start());
        WaitFor(running);
        EXPECT_FALSE(left);
    }
    EXPECT_TRUE(left);
}

TEST(ThreadTest, BodyThatEndsOnItsOwnLeavesNothingToWaitFor) {
    std::atomic<int> runs{0};
    TTestThread thread([&](const std::atomic<bool>*) { ++runs; });
    ASSERT_TRUE(thread.Start());
    while (thread.IsRunning()) {
        std::this_thread::sleep_for(milliseconds(1));
    }
    thread.Stop();
    EXPECT_FALSE(thread.IsStopRequested());  // cleared so that the object can start again
    EXPECT_EQ(runs, 1);

    ASSERT_TRUE(thread.Start());
    // Stop follows Start at once, yet the body must have run: a stop request does not cancel a
    // start. Later tests rely on this when they read what the body wrote right after Stop.
    thread.Stop();
    EXPECT_EQ(runs, 2);
}

TEST(ThreadTest, StartIsRefusedWhileAnEarlierStartStillRuns) {
    std::atomic<int> runs{0};
    TTestThread thread([&](const std::atomic<bool>* stop) {
        ++runs;
        while (!*stop) {
            std::this_thread::sleep_for(milliseconds(1));
        }
    });
    ASSERT_TRUE(thread.Start());
    // The refused call must not run the body either, so runs stays at 1.
    EXPECT_FALSE(thread.Start());
    thread.Stop();
    EXPECT_EQ(runs, 1);
}

TEST(ThreadTest, NeverStartedThreadStopsAtOnce) {
    TTestThread thread([](const std::atomic<bool>*) {});
    EXPECT_FALSE(thread.IsRunning());
    thread.Stop();
    EXPECT_FALSE(thread.IsStopRequested());
}

TEST(ThreadTest, StopReachesTheSubclassWakeUp) {
    // Like the asset loader: the body sleeps on a semaphore that RequestStop releases.
    class TSleeper : public TThread {
    public:
        // Called while the object is still a TSleeper, so the virtual RequestStop reaches the
        // override that wakes the body.
        ~TSleeper() override { Stop(); }
        void RequestStop() override {
            // The flag must be set before the release. In the other order the body could wake,
            // find the flag still clear and go back to Acquire with nothing left to wake it.
            TThread::RequestStop();
            wake_.Release();
        }

    protected:
        void Run(const std::atomic<bool>* stopFlag) override {
            while (!*stopFlag) {
                // A release that comes between the flag check and this call is not lost, because
                // the semaphore counts it.
                wake_.Acquire();
            }
        }

    private:
        TLhSemaphore wake_;
    };
    TSleeper sleeper;
    ASSERT_TRUE(sleeper.Start());
    sleeper.Stop();
    EXPECT_FALSE(sleeper.IsRunning());
}

TEST(ThreadTest, ThreadsStartedOneAfterTheOtherTakeConsecutiveNumbers) {
    // Without this the first thread below could take 0, and the check that its number is above 0
    // would fail.
    if (GetThreadNumber() == 0) {
        AssignThreadNumber();  // as start-up does for the main thread
    }
    int numbers[2] = {-1, -1};
    for (int& number : numbers) {
        TTestThread thread([&](const std::atomic<bool>*) { number = GetThreadNumber(); });
        ASSERT_TRUE(thread.Start());
        // Ends each thread before the next one starts, which fixes the order in which the two
        // numbers are taken.
        thread.Stop();
    }
    EXPECT_GT(numbers[0], 0);
    EXPECT_EQ(numbers[1], numbers[0] + 1);
}

struct TSchedule {
    int nice;
    int policy;
};

TSchedule ScheduleOfThisThread() {
    errno = 0;
    // Linux keeps a nice value per thread, so the thread id is passed to read that of the caller
    // and not of the main thread.
    int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    return {nice, sched_getscheduler(0)};
}

TEST(ThreadTest, PriorityCodesMapToTheScheduler) {
    TSchedule parent = ScheduleOfThisThread();
    struct TCase {
        int priority;
        int niceChange;  // expected change of nice value
        int policy;
    };
    // Codes 0, 5 and 7 leave the schedule as it was, -1 adds 5 to the nice value, and -2 moves the
    // thread to the idle policy.
    const TCase cases[] = {
        {0, 0, SCHED_OTHER},  {5, 0, SCHED_OTHER}, {7, 0, SCHED_OTHER},
        {-1, 5, SCHED_OTHER}, {-2, 0, SCHED_IDLE},
    };
    for (const TCase& test : cases) {
        TSchedule seen{};
        TTestThread thread([&](const std::atomic<bool>*) { seen = ScheduleOfThisThread(); });
        ASSERT_TRUE(thread.Start(test.priority));
        thread.Stop();
        EXPECT_EQ(seen.policy, test.policy) << test.priority;
        // Nice values end at 19. A parent at 15 would give 20 for code -1, which cannot be
        // reached, so the comparison is left out then.
        if (test.policy == SCHED_OTHER && parent.nice + test.niceChange <= 19) {
            EXPECT_EQ(seen.nice, parent.nice + test.niceChange) << test.priority;
        }
    }
}

TEST(ThreadTest, RefusedPriorityRaiseStillRunsTheThread) {
    std::atomic<bool> ran{false};
    TTestThread thread([&](const std::atomic<bool>*) { ran = true; });
    // Raising priority may need rights the test process lacks. Start must report success and run
    // the body whether or not the system grants it.
    ASSERT_TRUE(thread.Start(1));
    thread.Stop();
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace KS50
