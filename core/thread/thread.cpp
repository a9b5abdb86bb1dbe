#include "core/thread/thread.h"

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
    if (!record.thread.joinable()) {
        record.shared->stop.store(false);
        return;
    }
    if (record.thread.get_id() == std::this_thread::get_id()) {
        return;  // the body stops itself: it sees the flag when it returns to its loop
    }
    // The join is the wait: it returns the moment the body has, where looking every so often
    // kept each stop, and so the program's exit, waiting for the next look.
    record.thread.join();
    record.shared->stop.store(false);
}

}  // namespace KS50
