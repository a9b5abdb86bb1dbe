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
constexpr int kExchangeMilliseconds = InstanceLock::kExchangeMilliseconds;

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
    constexpr std::size_t kLongestLine = 16;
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

bool SendLine(int fd, const char* line) {
    const std::string text = std::string(line) + "\n";
    return WriteAll(fd, text.data(), text.size(), kExchangeMilliseconds);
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
// backlog. The listening descriptor, or -1 with errno set.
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
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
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
                                                       int startingMilliseconds) {
    const std::string folder = runtimeFolder.empty() ? RuntimeFolder() : runtimeFolder;
    if (!IsPrivateFolder(folder)) {
        return Handover::kNoAnswer;
    }
    const std::string socketPath = BasePath(folder, programPath) + ".sock";
    const Deadline starting(startingMilliseconds);
    for (;;) {
        const int fd = ConnectLocal(socketPath, kExchangeMilliseconds);
        if (fd < 0) {
            return Handover::kNoAnswer;
        }
        std::string answer;
        if (PeerIsSameUser(fd) && SendLine(fd, kRaiseRequest)) {
            answer = ReadLine(fd, Deadline(answerMilliseconds));
        }
        close(fd);
        if (answer == kRaisedAnswer) {
            return Handover::kRaised;
        }
        if (answer == kUnseenAnswer) {
            return Handover::kUnseen;
        }
        if (answer != kStartingAnswer) {
            return Handover::kNoAnswer;
        }
        // Each request is answered at once while the copy starts: asked again after a pause,
        // it answers from its main loop once that runs.
        if (starting.Passed()) {
            return Handover::kStarting;
        }
        const int left = starting.Left();
        std::this_thread::sleep_for(std::chrono::milliseconds(
            left < 0 ? kStartingPauseMilliseconds : std::min(kStartingPauseMilliseconds, left)));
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
    if (pipe2(wake, O_CLOEXEC) != 0) {
        return false;
    }
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];
    onRaise_ = std::move(onRaise);
    listener_ = std::thread([this] { Listen(); });
    return true;
}

void InstanceLock::Listen() {
    for (;;) {
        struct pollfd entries[2] = {{listenFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (poll(entries, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (entries[1].revents != 0) {
            return;
        }
        if ((entries[0].revents & POLLIN) != 0) {
            const int connection = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0) {
                Answer(connection);
                close(connection);
            }
        }
    }
}

void InstanceLock::Answer(int connection) {
    if (!PeerIsSameUser(connection) ||
        ReadLine(connection, Deadline(kExchangeMilliseconds)) != kRaiseRequest) {
        return;
    }
    // Not handed on while the copy starts: nothing would take it before the main loop runs, and
    // the start that asked would take the silence for a frozen copy.
    if (framesBegun_.load() == 0) {
        SendLine(connection, kStartingAnswer);
        return;
    }
    const bool justStarted = framesBegun_.load() < kStartingFrames;
    bool shown = false;
    if (WaitForTheMainLoop(justStarted ? kStartingTakeMilliseconds : kTakeMilliseconds, &shown)) {
        SendLine(connection, shown ? kRaisedAnswer : kUnseenAnswer);
    } else if (justStarted) {
        // A frame of its first scripts, not a frozen copy: the request stays with the main loop,
        // which takes it once the frame ends, and the start that asked asks again.
        SendLine(connection, kStartingAnswer);
    }
}

bool InstanceLock::WaitForTheMainLoop(int milliseconds, bool* windowShown) {
    std::unique_lock<std::mutex> hold(raiseMutex_);
    const unsigned long takenBefore = raisesTaken_;
    // One request at a time waits in the main loop's queue: a frozen loop is not handed a
    // request for every start that tries.
    if (!raisePending_) {
        raisePending_ = true;
        hold.unlock();
        if (onRaise_) {
            onRaise_();
        }
        hold.lock();
    }
    raiseTaken_.wait_for(hold, std::chrono::milliseconds(milliseconds),
                         [&] { return raisesTaken_ != takenBefore || stopping_; });
    *windowShown = lastShown_;
    return raisesTaken_ != takenBefore;
}

void InstanceLock::FrameBegun() {
    // Only the main loop writes the count, so a load and a store cannot lose a frame.
    const unsigned frames = framesBegun_.load();
    if (frames < kStartingFrames) {
        framesBegun_.store(frames + 1);
    }
}

void InstanceLock::RaiseTaken(bool windowShown) {
    std::lock_guard<std::mutex> hold(raiseMutex_);
    raisePending_ = false;
    ++raisesTaken_;
    lastShown_ = windowShown;
    raiseTaken_.notify_all();
}

InstanceLock::~InstanceLock() {
    {
        std::lock_guard<std::mutex> hold(raiseMutex_);
        stopping_ = true;
        raiseTaken_.notify_all();
    }
    if (listener_.joinable()) {
        const char stop = 0;
        while (write(wakeWrite_, &stop, 1) < 0 && errno == EINTR) {
        }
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
