#include "port/instance/instance_lock.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "port/host/local_socket.h"

namespace port {

namespace {

constexpr char kRaiseRequest[] = "raise";
// "ok" is what a copy says whose window came forward, as copies always said; a start that
// reads anything else from a copy of another version says it got no answer, not that a window
// came.
constexpr char kRaisedAnswer[] = "ok";
constexpr char kUnseenAnswer[] = "unseen";
constexpr char kStartingAnswer[] = "starting";
constexpr char kBusyAnswer[] = "busy";
constexpr int kExchangeMilliseconds = InstanceLock::kExchangeMilliseconds;
// The longest line the exchange has, with its newline; a longer one is garbled.
constexpr std::size_t kLongestLine = 16;
// The most requests the listener holds at once. A newer one pushes out the oldest, so that
// starts that connect and send nothing cannot shut out the rest.
constexpr std::size_t kMostRequests = 32;

std::uint64_t Fnv1a(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string CanonicalPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) != nullptr) {
        return resolved;
    }
    return path;
}

// Reads one short line (without its newline) within the deadline; empty on end of stream, a
// time-out or a line longer than the longest the exchange has.
std::string ReadLine(int fd, const Deadline& deadline) {
    std::string line;
    char buffer[kLongestLine];
    while (line.size() < kLongestLine) {
        if (!WaitReadable(fd, deadline)) {
            return std::string();
        }
        const ssize_t n = recv(fd, buffer, kLongestLine - line.size(), MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n <= 0) {
            return std::string();
        }
        line.append(buffer, static_cast<std::size_t>(n));
        const std::size_t end = line.find('\n');
        if (end != std::string::npos) {
            return line.substr(0, end);
        }
    }
    return std::string();
}

bool SendLine(int fd, const char* line, int milliseconds) {
    const std::string text = std::string(line) + "\n";
    return WriteAll(fd, text.data(), text.size(), milliseconds);
}

// The listener never waits to send: an answer of a few bytes always finds room on a connection
// that was sent nothing before, and one that does not is dropped unanswered.
void SendAnswer(int fd, const char* answer) {
    SendLine(fd, answer, 0);
}

void Wake(int fd) {
    const char wake = 0;
    // A full pipe wakes the listener as well.
    while (fd >= 0 && write(fd, &wake, 1) < 0 && errno == EINTR) {
    }
}

// The record is the holder's id in decimal and a newline, written at the start of the lock
// file; anything longer or different is not a record.
constexpr std::size_t kLongestRecord = 16;

bool WriteProcessRecord(int fd) {
    const std::string record = std::to_string(getpid()) + "\n";
    return ftruncate(fd, 0) == 0 &&
           pwrite(fd, record.data(), record.size(), 0) == static_cast<ssize_t>(record.size());
}

int ParseProcessRecord(const char* text, std::size_t length) {
    if (length < 2 || length > kLongestRecord || text[length - 1] != '\n') {
        return 0;
    }
    long long id = 0;
    for (std::size_t i = 0; i + 1 < length; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return 0;
        }
        id = id * 10 + (text[i] - '0');
        if (id > INT_MAX) {
            return 0;
        }
    }
    return static_cast<int>(id);
}

std::string BasePath(const std::string& folder, const std::string& programPath) {
    return folder + "/" + InstanceName(programPath);
}

// Opens the lock file for reading or writing without waiting: a named pipe put in its place
// would hold an open for reading until somebody writes to it. Only a regular file is a lock
// file; -1 with errno set otherwise (EINVAL for another kind of file).
int OpenLockFile(const std::string& path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        return -1;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// Where the lock goes when XDG_RUNTIME_DIR is not a private folder.
std::string FallbackRuntimeFolder() {
    return "/tmp/" + std::to_string(geteuid()) + "-ks50";
}

void Tell(std::string* problem, const std::string& text) {
    if (problem != nullptr) {
        *problem = text;
    }
}

// Why the lock file at `path` could not be opened, from open's errno.
std::string OpenProblem(const std::string& path, int error) {
    const char* why = error == ELOOP    ? "a symbolic link stands in its place"
                      : error == EINVAL ? "something other than a file stands in its place"
                                        : std::strerror(error);
    return path + ": " + why;
}

// Holding the lock, any socket file left at `path` is a dead start's: it is replaced. Bound
// and listening before the listener thread runs, so that a second start's request waits in the
// backlog. Non-blocking: the listener takes every connection waiting and goes back to its
// poll. The listening descriptor, or -1 with errno set.
int ListenAt(const std::string& path) {
    struct sockaddr_un address;
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    unlink(path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return -1;
    }
    if (bind(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(fd, 4) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace

std::string InstanceName(const std::string& programPath) {
    char name[32];
    std::snprintf(name, sizeof(name), "ks50-%016llx",
                  static_cast<unsigned long long>(Fnv1a(CanonicalPath(programPath))));
    return name;
}

bool IsPrivateFolder(const std::string& path) {
    struct stat info;
    if (path.empty() || path[0] != '/' || lstat(path.c_str(), &info) != 0) {
        return false;
    }
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

std::string RuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && IsPrivateFolder(runtime)) {
        return runtime;
    }
    const std::string fallback = FallbackRuntimeFolder();
    if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::string();
    }
    return IsPrivateFolder(fallback) ? fallback : std::string();
}

std::unique_ptr<InstanceLock> InstanceLock::Acquire(const std::string& programPath,
                                                    Outcome* outcome,
                                                    const std::string& runtimeFolder,
                                                    std::string* problem) {
    *outcome = Outcome::kFailed;
    const std::string folder = runtimeFolder.empty() ? RuntimeFolder() : runtimeFolder;
    if (!IsPrivateFolder(folder)) {
        Tell(problem, folder.empty() ? "neither XDG_RUNTIME_DIR nor " + FallbackRuntimeFolder() +
                                           " is a folder only this user may enter"
                                     : folder + " is not a folder only this user may enter");
        return nullptr;
    }
    std::unique_ptr<InstanceLock> lock(new InstanceLock());
    const std::string base = BasePath(folder, programPath);
    lock->lockPath_ = base + ".lock";
    lock->socketPath_ = base + ".sock";

    lock->lockFd_ = OpenLockFile(lock->lockPath_, O_RDWR | O_CREAT);
    if (lock->lockFd_ < 0) {
        Tell(problem, OpenProblem(lock->lockPath_, errno));
        return nullptr;
    }
    if (flock(lock->lockFd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            *outcome = Outcome::kOtherRunning;
        } else {
            Tell(problem, lock->lockPath_ + ": " + std::strerror(errno));
        }
        return nullptr;
    }
    // Before the socket exists: a start that got an answer finds this start's id, not the
    // one a start before it left. The lock holds without it.
    WriteProcessRecord(lock->lockFd_);

    lock->listenFd_ = ListenAt(lock->socketPath_);
    if (lock->listenFd_ < 0) {
        // Later starts would find the lock taken and nobody to ask: they would all end, and
        // none would show a window. This copy runs without the lock instead.
        const int error = errno;
        Tell(problem, lock->socketPath_ + ": " +
                          (error == ENAMETOOLONG ? "the path is too long for a local socket"
                                                 : std::strerror(error)));
        return nullptr;
    }
    *outcome = Outcome::kAcquired;
    return lock;
}

InstanceLock::Handover InstanceLock::AskRunningToRaise(const std::string& programPath,
                                                       const std::string& runtimeFolder,
                                                       int answerMilliseconds,
                                                       int patienceMilliseconds) {
    const std::string folder = runtimeFolder.empty() ? RuntimeFolder() : runtimeFolder;
    if (!IsPrivateFolder(folder)) {
        return Handover::kNoAnswer;
    }
    const std::string socketPath = BasePath(folder, programPath) + ".sock";
    const Deadline patience(patienceMilliseconds);
    for (;;) {
        const int fd = ConnectLocal(socketPath, kExchangeMilliseconds);
        if (fd < 0) {
            return Handover::kNoAnswer;
        }
        std::string answer;
        if (PeerIsSameUser(fd) && SendLine(fd, kRaiseRequest, kExchangeMilliseconds)) {
            answer = ReadLine(fd, Deadline(answerMilliseconds));
        }
        close(fd);
        Handover told;
        if (answer == kRaisedAnswer) {
            return Handover::kRaised;
        } else if (answer == kUnseenAnswer) {
            return Handover::kUnseen;
        } else if (answer == kStartingAnswer) {
            told = Handover::kStarting;
        } else if (answer == kBusyAnswer) {
            told = Handover::kBusy;
        } else {
            return Handover::kNoAnswer;
        }
        // The request stays with the copy's main loop, which takes it once it is through;
        // asked again after a pause, the copy answers from its main loop once that runs.
        if (patience.Passed()) {
            return told;
        }
        const int left = patience.Left();
        std::this_thread::sleep_for(std::chrono::milliseconds(
            left < 0 ? kAskAgainMilliseconds : std::min(kAskAgainMilliseconds, left)));
    }
}

int InstanceLock::RunningProcessId(const std::string& programPath,
                                   const std::string& runtimeFolder) {
    const std::string folder = runtimeFolder.empty() ? RuntimeFolder() : runtimeFolder;
    if (!IsPrivateFolder(folder)) {
        return 0;
    }
    const int fd = OpenLockFile(BasePath(folder, programPath) + ".lock", O_RDONLY);
    if (fd < 0) {
        return 0;
    }
    // One byte more than a record may have, so that a longer text is seen as such.
    char text[kLongestRecord + 1];
    const ssize_t length = pread(fd, text, sizeof(text), 0);
    close(fd);
    const int id = length > 0 ? ParseProcessRecord(text, static_cast<std::size_t>(length)) : 0;
    // kill(0) succeeds only for a live process this user may signal: a record of a start that
    // has ended, or one that names somebody else's process, names no copy of this program.
    if (id <= 0 || kill(id, 0) != 0) {
        return 0;
    }
    return id;
}

bool InstanceLock::StartListening(std::function<void()> onRaise) {
    if (listenFd_ < 0 || listener_.joinable()) {
        return false;
    }
    int wake[2];
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];
    onRaise_ = std::move(onRaise);
    listener_ = std::thread([this] { Listen(); });
    return true;
}

// One thread answers every request, each on its own: a request slow to arrive (its start
// descheduled on a loaded machine between its connect and its send) holds up no other, and is
// read whenever it comes, with no deadline of the listener's: the start that sends it bounds
// its own wait and hangs up when that runs out, and only then is the connection dropped.
void InstanceLock::Listen() {
    std::vector<Request>& requests = requests_;
    std::vector<struct pollfd>& entries = entries_;
    for (;;) {
        const int timeout = AnswerWaiting();
        entries.assign({{wakeRead_, POLLIN, 0}, {listenFd_, POLLIN, 0}});
        for (const Request& request : requests) {
            entries.push_back({request.fd, POLLIN, 0});
        }
        if (poll(entries.data(), entries.size(), timeout) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (entries[0].revents != 0) {
            char drained[16];
            while (read(wakeRead_, drained, sizeof(drained)) > 0) {
            }
            std::lock_guard<std::mutex> hold(raiseMutex_);
            if (stopping_) {
                break;
            }
        }
        std::size_t kept = 0;
        for (std::size_t i = 0; i < requests.size(); ++i) {
            if (entries[i + 2].revents != 0 && !Read(&requests[i])) {
                close(requests[i].fd);
            } else {
                if (kept != i) {
                    requests[kept] = std::move(requests[i]);
                }
                ++kept;
            }
        }
        requests.resize(kept);
        if ((entries[1].revents & POLLIN) != 0) {
            Accept();
        }
    }
    // A copy that ends answers nothing more: its starts are told so.
    for (const Request& request : requests) {
        close(request.fd);
    }
    requests.clear();
}

void InstanceLock::Accept() {
    for (;;) {
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (!PeerIsSameUser(fd)) {
            close(fd);
            continue;
        }
        if (requests_.size() == kMostRequests) {
            close(requests_.front().fd);
            requests_.erase(requests_.begin());
        }
        Request request;
        request.fd = fd;
        requests_.push_back(std::move(request));
    }
}

bool InstanceLock::Read(Request* request) {
    char buffer[kLongestLine];
    const ssize_t n = recv(request->fd, buffer, sizeof(buffer), MSG_DONTWAIT);
    if (n < 0) {
        return errno == EINTR || errno == EAGAIN;
    }
    // The start hung up (it gave up, or sent nothing), or sent more than its request.
    if (n == 0 || request->waiting) {
        return false;
    }
    request->line.append(buffer, static_cast<std::size_t>(n));
    const std::size_t end = request->line.find('\n');
    if (end == std::string::npos) {
        return request->line.size() < kLongestLine;
    }
    if (request->line.compare(0, end, kRaiseRequest) != 0) {
        return false;
    }
    // Not handed on while the copy starts: nothing would take it before the main loop runs.
    if (framesBegun_.load() == 0) {
        SendAnswer(request->fd, kStartingAnswer);
        return false;
    }
    // One request at a time waits in the main loop's queue: a frozen loop is not handed a
    // request for every start that tries, and each that comes meanwhile is answered with it.
    bool handOn = false;
    {
        std::lock_guard<std::mutex> hold(raiseMutex_);
        request->takenBefore = raisesTaken_;
        handOn = !raisePending_;
        raisePending_ = true;
    }
    request->waiting = true;
    if (handOn) {
        pendingSince_ = std::chrono::steady_clock::now();
        if (onRaise_) {
            onRaise_();
        }
    }
    return true;
}

int InstanceLock::AnswerWaiting() {
    unsigned long taken = 0;
    bool shown = false;
    {
        std::lock_guard<std::mutex> hold(raiseMutex_);
        taken = raisesTaken_;
        shown = lastShown_;
    }
    const long long waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - pendingSince_)
                                 .count();
    int next = -1;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < requests_.size(); ++i) {
        const Request& request = requests_[i];
        const char* answer = nullptr;
        if (request.waiting && request.takenBefore != taken) {
            answer = shown ? kRaisedAnswer : kUnseenAnswer;
        } else if (request.waiting && waited >= kTakeMilliseconds) {
            // The request stays with the main loop, which brings the window forward once it
            // is through.
            answer = BusyAnswer();
        } else if (request.waiting) {
            next = static_cast<int>(kTakeMilliseconds - waited);
        }
        if (answer != nullptr) {
            SendAnswer(request.fd, answer);
            close(request.fd);
        } else {
            if (kept != i) {
                requests_[kept] = std::move(requests_[i]);
            }
            ++kept;
        }
    }
    requests_.resize(kept);
    return next;
}

const char* InstanceLock::BusyAnswer() const {
    // A frame of its first scripts, not of a copy that is through starting.
    return framesBegun_.load() < kStartingFrames ? kStartingAnswer : kBusyAnswer;
}

void InstanceLock::FrameBegun() {
    // Only the main loop writes the count, so a load and a store cannot lose a frame.
    const unsigned frames = framesBegun_.load();
    if (frames < kStartingFrames) {
        framesBegun_.store(frames + 1);
    }
}

void InstanceLock::RaiseTaken(bool windowShown) {
    {
        std::lock_guard<std::mutex> hold(raiseMutex_);
        raisePending_ = false;
        ++raisesTaken_;
        lastShown_ = windowShown;
    }
    Wake(wakeWrite_);
}

InstanceLock::~InstanceLock() {
    {
        std::lock_guard<std::mutex> hold(raiseMutex_);
        stopping_ = true;
    }
    if (listener_.joinable()) {
        Wake(wakeWrite_);
        listener_.join();
    }
    if (wakeRead_ >= 0) {
        close(wakeRead_);
        close(wakeWrite_);
    }
    if (listenFd_ >= 0) {
        close(listenFd_);
        // Removed while the lock is still held, so it never removes a newer start's socket.
        unlink(socketPath_.c_str());
    }
    if (lockFd_ >= 0) {
        close(lockFd_);
    }
}

}  // namespace port
