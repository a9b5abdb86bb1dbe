// THttpTransfer: the record one HTTP worker thread works on. The client that started it and
// the worker share it; the worker writes the status once, the client sets the released flag
// once. Whichever lets go last frees it.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "port/net/http_exchange.h"

namespace KS50 {

enum THttpStatus {
    kHttpRunning = 0,
    kHttpDone = 1,
    kHttpFailed = 2,            // also: no transfer at all
    kHttpDestinationFailed = 3  // the destination file could not be opened; nothing was read
};

class THttpTransfer {
public:
    THttpTransfer(std::string url, std::string destinationFile, std::string body, bool post,
                  int startFlags, port::net::HttpTimeouts timeouts);

    // Starts the worker thread; false (and status 2) when no thread could be made.
    static bool Launch(const std::shared_ptr<THttpTransfer>& transfer);

    int GetStatus() const { return status_.load(std::memory_order_acquire); }
    // The reply held in memory, NUL-terminated; null unless the status is 1 and no destination
    // file was used.
    const char* GetContents() const;
    int GetBytesReceived() const;
    // The server's status code (0 when none arrived); read after the status left 0.
    long GetResponseCode() const { return responseCode_.load(std::memory_order_acquire); }
    void Release() { released_.store(true, std::memory_order_release); }
    bool IsReleased() const { return released_.load(std::memory_order_acquire); }

    // Waits at most the given time for every worker thread of the process to end, and joins
    // those that ended; true when none is left. Shutdown and tests use it so that no transfer
    // outlives its program.
    static bool WaitForWorkers(int timeoutMilliseconds);
    static int RunningWorkers();

private:
    class TSink;
    void Run();

    const std::string url_;
    const std::string destinationFile_;
    const std::string body_;
    const bool post_;
    const int startFlags_;
    const port::net::HttpTimeouts timeouts_;

    int bytesReceived_ = 0;
    std::vector<char> reply_;  // only read by the client after the status became 1
    std::atomic<long> responseCode_{0};
    std::atomic<bool> released_{false};
    std::atomic<int> status_{kHttpRunning};
};

}  // namespace KS50
