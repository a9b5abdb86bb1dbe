// One running copy per installed program.
//
// The first start takes an exclusive lock on a file in the user's runtime folder, named after
// the program file's path, and listens on a local socket beside it. A later start of the same
// program file finds the lock taken, asks the first over the socket to bring its window forward
// and ends. A copy installed elsewhere has another path and so another lock. The lock belongs
// to the process: it goes away when the process ends, however it ends. The lock file holds the
// holder's process id, so that a later start can say which process it handed over to.
//
// The window is brought forward by the running copy's main loop, not by the thread that
// listens: only the main loop's answer says that a window came. The listener answers each
// request on its own, however many arrive together, and never gives up on one that is slow to
// arrive: the start that sent it bounds its own wait. A copy still starting (its main loop not
// yet running) says so at once. A copy whose main loop does not take the request soon (a long
// frame, a script that takes its time, or one that never returns) says that it is busy, or still
// starting while its first scripts run in its first frames; the request stays with the main
// loop, which brings the window forward once it is through, and the later start asks again
// until the main loop answers or its own bound runs out. Only a copy whose listener cannot
// answer (a stopped process) gives no answer at all.
#pragma once

#include <poll.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
    // *problem (when given) says why, naming the folder, the lock file or the socket: a
    // directory, a link or a named pipe in the lock file's place, a folder this user cannot
    // write, a socket that cannot be made there. A lock that later starts could not reach is
    // no lock: it would only turn them away.
    static std::unique_ptr<InstanceLock> Acquire(const std::string& programPath, Outcome* outcome,
                                                 const std::string& runtimeFolder = "",
                                                 std::string* problem = nullptr);

    // A silent peer must not hold up a later start: its connecting and its sending the request
    // each get this long.
    static constexpr int kExchangeMilliseconds = 1000;
    // How long a request handed on to the main loop may wait there before it is answered that
    // the copy is busy: a main loop that took no request for this long is in a long frame (or
    // frozen in one), and every request that comes meanwhile is answered so at once.
    static constexpr int kTakeMilliseconds = 500;
    // A copy's first scripts, and the windows they open, run in its first frames: seconds on a
    // loaded machine, or a script of the game's that takes its time there. Until its main loop
    // has begun this many frames the copy has just started, and is said to be still starting
    // where it would be said to be busy. A count, not a time: a loaded machine makes the frames
    // slower, not fewer.
    static constexpr unsigned kStartingFrames = 60;
    // How long a later start waits for the answer once it sent its request: the main loop's
    // time and ample time for the answer's way back on a loaded machine.
    static constexpr int kAnswerMilliseconds = kTakeMilliseconds + 1500;
    // How long a later start keeps asking a copy that is still starting or busy: a start loads
    // its first scripts and makes its window before its main loop runs, seconds on a loaded
    // machine, and a long frame may take as long.
    static constexpr int kPatienceMilliseconds = 10000;
    // The pause between two requests to a copy that is still starting or busy.
    static constexpr int kAskAgainMilliseconds = 200;

    enum class Handover {
        kRaised,    // the running copy's main loop brought its window forward on the desktop
        kUnseen,    // its main loop took the request, but it has no window anybody can see
        kNoAnswer,  // nothing answered: a copy stopped, or gone
        kStarting,  // the copy was still starting when patienceMilliseconds ran out
        kBusy,      // the copy's main loop was still busy when patienceMilliseconds ran out
    };

    // Asks the running start to come forward. The connect and the request are each bounded by
    // kExchangeMilliseconds, the answer by answerMilliseconds, however often signals come: a
    // running start that is stopped takes no connection once its backlog is full, and reads no
    // request. A copy that answers that it is still starting or busy is asked again, every
    // kAskAgainMilliseconds, until patienceMilliseconds have passed; the last answer tells
    // which of the two it was.
    static Handover AskRunningToRaise(const std::string& programPath,
                                      const std::string& runtimeFolder = "",
                                      int answerMilliseconds = kAnswerMilliseconds,
                                      int patienceMilliseconds = kPatienceMilliseconds);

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

    // Listens for raise requests on a thread of its own; onRaise runs on that thread and hands
    // the request on to the main loop (EventPump::PostRaiseRequest), which answers it with
    // RaiseTaken. One request at a time waits for the main loop: every request that comes while
    // it waits is answered with it, or busy once it has waited kTakeMilliseconds. False when the
    // listener could not start; the lock still holds.
    bool StartListening(std::function<void()> onRaise);

    // The main loop begins a frame: requests are handed on to it from the first frame on.
    // Until then each is answered at once that this copy is still starting, and during its
    // first kStartingFrames one its main loop is slow to take is answered so too. Called by the
    // main loop alone (the listener only reads the count); frames are counted up to
    // kStartingFrames.
    void FrameBegun();

    // The main loop took a raise request: `windowShown` tells whether a window came forward
    // where somebody can see it. Safe from any thread.
    void RaiseTaken(bool windowShown);

    const std::string& LockPath() const { return lockPath_; }
    const std::string& SocketPath() const { return socketPath_; }

private:
    // A connection the listener holds: its request being read, then waiting for the main loop.
    struct Request {
        int fd = -1;
        std::string line;               // what has come of the request so far
        bool waiting = false;           // read whole and handed on
        unsigned long takenBefore = 0;  // raisesTaken_ when it was handed on
    };

    InstanceLock() = default;
    void Listen();
    // Takes every connection waiting in the backlog.
    void Accept();
    // Reads what has come on a request; false when it is to be closed (ended, garbled, or
    // answered that this copy is still starting).
    bool Read(Request* request);
    // Answers the requests waiting for the main loop that it took, or that have waited for it
    // long enough; the milliseconds until the next answer is due, -1 when none waits.
    int AnswerWaiting();
    // The answer to a request the main loop is slow to take.
    const char* BusyAnswer() const;

    int lockFd_ = -1;
    int listenFd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::string lockPath_;
    std::string socketPath_;
    std::function<void()> onRaise_;
    std::thread listener_;

    // Between the listener and the main loop.
    std::mutex raiseMutex_;
    bool raisePending_ = false;      // handed on, not yet taken
    unsigned long raisesTaken_ = 0;  // counts RaiseTaken
    bool lastShown_ = false;
    bool stopping_ = false;
    // The listener's alone. Kept here, not on its stack, so that a child forked meanwhile (a
    // test's) still finds them held.
    std::vector<Request> requests_;
    std::vector<struct pollfd> entries_;
    // When the request waiting for the main loop was handed on.
    std::chrono::steady_clock::time_point pendingSince_;
    // The frames the main loop has begun, up to kStartingFrames: written by the main loop at
    // each frame, read by the listener.
    std::atomic<unsigned> framesBegun_{0};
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
