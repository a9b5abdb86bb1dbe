#include "core/thread/thread.h"

#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

#include "core/thread/thread_number.h"
#include "port/thread/priority.h"

namespace KS50 {

// What the running body and the object share: counted, so that neither side frees it while
// the other can still read it.
struct TThread::TShared {
    std::atomic<bool> stop{false};
    std::atomic<bool> active{false};
};

struct TThread::TRecord {
    std::thread thread;
    std::shared_ptr<TShared> shared = std::make_shared<TShared>();
};

TThread::TThread() : record_(std::make_unique<TRecord>()) {}

TThread::~TThread() {
    Stop();
    if (record_->thread.joinable()) {
        record_->thread.join();
    }
}

void TThread::ThreadEntry(TThread* thread, std::shared_ptr<TShared> shared, int priority) {
    AssignThreadNumber();
    port::SetCurrentThreadPriority(priority);
    thread->Run(&shared->stop);
    shared->active.store(false);
}

bool TThread::Start(int priority) {
    TRecord& record = *record_;
    if (record.shared->active.load()) {
        return false;
    }
    if (record.thread.joinable()) {
        record.thread.join();
    }
    record.shared->active.store(true);
    try {
        record.thread = std::thread(&TThread::ThreadEntry, this, record.shared, priority);
    } catch (const std::system_error&) {
        // No thread: the object behaves as never started.
        record.shared->active.store(false);
        return false;
    }
    return true;
}

void TThread::RequestStop() {
    record_->shared->stop.store(true);
}

bool TThread::IsStopRequested() const {
    return record_->shared->stop.load();
}

bool TThread::IsRunning() const {
    return record_->shared->active.load();
}

void TThread::Stop() {
    RequestStop();
    TRecord& record = *record_;
    if (record.thread.joinable()) {
        for (;;) {
            bool ended = !record.shared->active.load();
            std::this_thread::sleep_for(std::chrono::milliseconds(kStopPollMilliseconds));
            if (ended) {
                break;
            }
        }
        record.thread.join();
    }
    record.shared->stop.store(false);
}

}  // namespace KS50
