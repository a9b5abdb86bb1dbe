// One running copy per installed program.
//
// The first start takes an exclusive lock on a file in the user's runtime folder, named after
// the program file's path, and listens on a local socket beside it. A later start of the same
// program file finds the lock taken, asks the first over the socket to bring its window forward
// and ends. A copy installed elsewhere has another path and so another lock. The lock belongs
// to the process: it goes away when the process ends, however it ends. The lock file holds the
// holder's process id, so that a later start can say which process it handed over to.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace port {

class InstanceLock {
public:
    enum class Outcome {
        kAcquired,      // this is the first start
        kOtherRunning,  // another start holds the lock
        kFailed,        // no safe place for the lock, or no lock file there: run without one
    };

    // programPath: the running program file. runtimeFolder: where the lock and socket live;
    // empty for the user's runtime folder (RuntimeFolder). Null unless kAcquired. On kFailed,
    // *problem (when given) says why, naming the folder or the lock file: a directory, a link
    // or a named pipe in the lock file's place, a folder this user cannot write.
    static std::unique_ptr<InstanceLock> Acquire(const std::string& programPath, Outcome* outcome,
                                                 const std::string& runtimeFolder = "",
                                                 std::string* problem = nullptr);

    // A silent or slow peer must not hold up either start.
    static constexpr int kExchangeMilliseconds = 1000;

    // Asks the running start to come forward; true when it confirmed the request within
    // answerMilliseconds. The connect and the request are each bounded by
    // kExchangeMilliseconds: a running start that is stopped, or frozen in a long frame, takes
    // no connection once its backlog is full, and reads no request.
    static bool AskRunningToRaise(const std::string& programPath,
                                  const std::string& runtimeFolder = "",
                                  int answerMilliseconds = kExchangeMilliseconds);

    // The process id the lock file names when that process is alive and this user may signal
    // it; 0 when the record is missing, garbled, or left by a start that has ended (its
    // successor takes the lock a moment before it writes its own id). Read it after
    // AskRunningToRaise: a start that answers wrote its record before it listened. Only a
    // regular file is read, and without waiting.
    static int RunningProcessId(const std::string& programPath,
                                const std::string& runtimeFolder = "");

    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Answers raise requests on a thread of its own; onRaise runs on that thread (hand it on
    // to the main loop, e.g. with EventPump::PostRaiseRequest). False when the socket could
    // not be set up; the lock still holds.
    bool StartListening(std::function<void()> onRaise);

    const std::string& LockPath() const { return lockPath_; }
    const std::string& SocketPath() const { return socketPath_; }

private:
    InstanceLock() = default;
    void Listen();
    void Answer(int connection);

    int lockFd_ = -1;
    int listenFd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::string lockPath_;
    std::string socketPath_;
    std::function<void()> onRaise_;
    std::thread listener_;
};

// The base name shared by a program's lock and socket: "ks50-" and 16 hexadecimal digits of a
// hash of the program file's canonical path.
std::string InstanceName(const std::string& programPath);

// $XDG_RUNTIME_DIR when it is a folder only this user can enter, else /tmp/<uid>-ks50 (made
// when missing). Empty when neither is safe: a folder that others could write to, or a link,
// would let another user take the lock or stand in for the socket.
std::string RuntimeFolder();

// Whether a folder is a real folder (not a link) owned by this user that nobody else may
// write to or enter.
bool IsPrivateFolder(const std::string& path);

}  // namespace port
