#include "platform/http/http_transfer.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/debug/log.h"
#include "core/files/file.h"
#include "core/text/format.h"

namespace KS50 {

namespace {

// Largest piece appended at once, as the reader's buffer had it.
constexpr std::size_t kReadPiece = 32768;

// The worker threads are joined, not detached: a thread still ends after its last statement
// (thread-local destructors, such as the TLS library's per-thread state), and a program that
// exits in that window leaves that state to the leak check. Only a join says the thread is gone.
struct TWorker {
    std::thread thread;
    bool done = false;  // past its last statement; joining it waits for nothing else
};

struct TWorkerCount {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
    std::list<TWorker> workers;

    // The threads that are done, out of the list, for the caller to join outside the lock.
    std::vector<std::thread> TakeDone() {
        std::vector<std::thread> done;
        for (auto it = workers.begin(); it != workers.end();) {
            if (it->done) {
                done.push_back(std::move(it->thread));
                it = workers.erase(it);
            } else {
                ++it;
            }
        }
        return done;
    }
};

void JoinAll(std::vector<std::thread> threads) {
    for (std::thread& thread : threads) {
        thread.join();
    }
}

TWorkerCount& Workers() {
    // Never destroyed: a worker may still end while static objects are torn down.
    static TWorkerCount* workers = new TWorkerCount;
    return *workers;
}

bool IsHttps(const std::string& url) {
    // A secure scheme in any case is sent securely: "HTTPS:" must never go out in clear.
    return url.size() >= 6 && strncasecmp(url.c_str(), "https:", 6) == 0;
}

}  // namespace

// Where the reply goes: a virtual file opened once the connection stands, or memory.
class THttpTransfer::TSink : public port::net::HttpSink {
public:
    explicit TSink(THttpTransfer& transfer) : transfer_(transfer) {}

    bool Open() override {
        if (transfer_.destinationFile_.empty()) {
            transfer_.reply_.assign(1, '\0');
            return true;
        }
        file_ = std::make_unique<TFile>();
        if (!file_->Open(TString(transfer_.destinationFile_.c_str()), kFileWrite)) {
            file_.reset();
            return false;
        }
        return true;
    }

    bool Write(const char* data, std::size_t size) override {
        while (size > 0) {
            const std::size_t piece = std::min(size, kReadPiece);
            if (!Append(data, piece)) {
                return false;
            }
            data += piece;
            size -= piece;
        }
        return true;
    }

    bool Cancelled() override { return transfer_.IsReleased(); }

    void Close() { file_.reset(); }

private:
    bool Append(const char* data, std::size_t size) {
        if (file_) {
            if (file_->Write(data, int(size)) != int(size)) {
                return false;
            }
        } else {
            std::vector<char>& reply = transfer_.reply_;
            // Doubling keeps appends cheap; the terminator always follows the bytes held.
            std::size_t capacity = std::max<std::size_t>(reply.capacity(), 1);
            const std::size_t needed = std::size_t(transfer_.bytesReceived_) + size + 1;
            while (capacity < needed) {
                capacity *= 2;
            }
            reply.reserve(capacity);
            reply.resize(needed - 1);
            std::memcpy(reply.data() + transfer_.bytesReceived_, data, size);
            reply.push_back('\0');
        }
        transfer_.bytesReceived_ += int(size);
        return true;
    }

    THttpTransfer& transfer_;
    std::unique_ptr<TFile> file_;
};

THttpTransfer::THttpTransfer(std::string url, std::string destinationFile, std::string body,
                             bool post, int startFlags, port::net::HttpTimeouts timeouts)
    : url_(std::move(url)),
      destinationFile_(std::move(destinationFile)),
      body_(std::move(body)),
      post_(post),
      startFlags_(startFlags),
      timeouts_(timeouts) {}

bool THttpTransfer::Launch(const std::shared_ptr<THttpTransfer>& transfer) {
    TWorkerCount& counts = Workers();
    std::vector<std::thread> done;
    {
        // The lock is held until the thread is listed, so that its end finds its entry.
        std::lock_guard<std::mutex> lock(counts.mutex);
        done = counts.TakeDone();
        TWorker& worker = counts.workers.emplace_back();
        try {
            // The thread holds its own reference: the record lives until both sides let go.
            worker.thread = std::thread([transfer, &worker] {
                pthread_setname_np(pthread_self(), "http transfer");
                transfer->Run();
                TWorkerCount& workers = Workers();
                std::lock_guard<std::mutex> end(workers.mutex);
                worker.done = true;
                --workers.running;
                workers.ended.notify_all();
            });
        } catch (const std::system_error&) {
            counts.workers.pop_back();
            transfer->status_.store(kHttpFailed, std::memory_order_release);
            JoinAll(std::move(done));
            return false;
        }
        ++counts.running;
    }
    JoinAll(std::move(done));
    return true;
}

void THttpTransfer::Run() {
    port::net::HttpRequest request;
    request.url = url_;
    request.post = post_;
    request.body = body_;
    request.timeouts = timeouts_;

    TSink sink(*this);
    const port::net::HttpOutcome outcome = port::net::PerformHttp(request, sink);
    sink.Close();  // a partly written destination file stays on disk
    responseCode_.store(outcome.statusCode, std::memory_order_release);

    int status = kHttpFailed;
    switch (outcome.result) {
        case port::net::HttpResult::kDone:
            status = kHttpDone;
            break;
        case port::net::HttpResult::kSinkRefused:
            status = kHttpDestinationFailed;
            break;
        case port::net::HttpResult::kNoConnection: {
            const char* kind = IsHttps(url_) ? "HTTPS" : (post_ ? "POST" : "InternetOpenUrl");
            Log(Format("Error creating connection (%s) %d", kind, outcome.errorCode));
            break;
        }
        default:
            break;
    }
    (void)startFlags_;  // caching and name checks have no switches in this client
    status_.store(status, std::memory_order_release);
}

const char* THttpTransfer::GetContents() const {
    if (GetStatus() != kHttpDone || !destinationFile_.empty() || reply_.empty()) {
        return nullptr;
    }
    return reply_.data();
}

int THttpTransfer::GetBytesReceived() const {
    return GetStatus() == kHttpRunning ? 0 : bytesReceived_;
}

bool THttpTransfer::WaitForWorkers(int timeoutMilliseconds) {
    TWorkerCount& workers = Workers();
    std::vector<std::thread> done;
    bool none;
    {
        std::unique_lock<std::mutex> lock(workers.mutex);
        none = workers.ended.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds),
                                      [&] { return workers.running == 0; });
        done = workers.TakeDone();
    }
    JoinAll(std::move(done));
    return none;
}

int THttpTransfer::RunningWorkers() {
    TWorkerCount& workers = Workers();
    std::lock_guard<std::mutex> lock(workers.mutex);
    return workers.running;
}

}  // namespace KS50
