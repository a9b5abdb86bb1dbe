// One running copy per installed program.
//
// The first start takes an exclusive lock on a file in the user's runtime folder, named after
// the program file's path, and listens on a local socket beside it. A later start of the same
// program file finds the lock taken, asks the first over the socket to bring its window forward
// and ends. A copy installed elsewhere has another path and so another lock. The lock belongs
// to the process: it goes away when the process ends, however it ends. The lock file holds the
// holder's process id, so that a later start can say which process it handed over to.
//
// The request is answered by the running copy's main loop, not by the thread that listens: a
// copy whose main loop is frozen (a script that never returns, a frame that never ends) gives no
// answer, and the later start says so instead of telling of a window that never came. A copy
// still starting (its main loop not yet running) says so at once, and one that has just started
// (its first scripts still running in its first frames) says so when its main loop does not
// take the request soon; the later start asks again until the copy's main loop answers or its
// own bound for a starting copy runs out. A copy is called frozen only once it has started.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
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
    // *problem (when given) says why, naming the folder, the lock file or the socket: a
    // directory, a link or a named pipe in the lock file's place, a folder this user cannot
    // write, a socket that cannot be made there. A lock that later starts could not reach is
    // no lock: it would only turn them away.
    static std::unique_ptr<InstanceLock> Acquire(const std::string& programPath, Outcome* outcome,
                                                 const std::string& runtimeFolder = "",
                                                 std::string* problem = nullptr);

    // A silent or slow peer must not hold up either start: connecting and sending the request
    // each get this long.
    static constexpr int kExchangeMilliseconds = 1000;
    // How long the listener waits for the main loop to take a request. A frame that runs
    // longer is taken for a frozen one, once the copy has started.
    static constexpr int kTakeMilliseconds = 1500;
    // A copy's first scripts, and the windows they open, run in its first frames: seconds on a
    // loaded machine, or a script of the game's that takes its time there. Until its main loop
    // has begun this many frames the copy has just started, and a request its main loop does
    // not take is answered that it is still starting. A count, not a time: a loaded machine
    // makes the frames slower, not fewer.
    static constexpr unsigned kStartingFrames = 60;
    // How long the listener of a copy that has just started waits for its main loop before it
    // answers that it is still starting: well within the later start's wait for the answer, so
    // that a loaded machine's delays still leave the answer time to arrive.
    static constexpr int kStartingTakeMilliseconds = 500;
    // How long a later start waits for the answer once it sent its request: the main loop's
    // time and some for the answer's way back.
    static constexpr int kAnswerMilliseconds = kTakeMilliseconds + 500;
    // How long a later start keeps asking a copy that is still starting: a start loads its
    // first scripts and makes its window before its main loop runs, seconds on a loaded machine.
    static constexpr int kStartingMilliseconds = 10000;
    // The pause between two requests to a starting copy.
    static constexpr int kStartingPauseMilliseconds = 200;

    enum class Handover {
        kRaised,    // the running copy's main loop brought its window forward on the desktop
        kUnseen,    // its main loop took the request, but it has no window anybody can see
        kNoAnswer,  // nothing answered: a copy stopped, frozen, or gone
        kStarting,  // the copy was still starting when startingMilliseconds ran out
    };

    // Asks the running start to come forward. The connect and the request are each bounded by
    // kExchangeMilliseconds, the answer by answerMilliseconds, however often signals come: a
    // running start that is stopped takes no connection once its backlog is full, and one whose
    // main loop is frozen answers nothing. A copy that answers that it is still starting is
    // asked again, every kStartingPauseMilliseconds, until startingMilliseconds have passed.
    static Handover AskRunningToRaise(const std::string& programPath,
                                      const std::string& runtimeFolder = "",
                                      int answerMilliseconds = kAnswerMilliseconds,
                                      int startingMilliseconds = kStartingMilliseconds);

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
    // RaiseTaken. A request not taken within kTakeMilliseconds gets no answer; while one waits
    // for the main loop, later ones are not handed on again. False when the listener could not
    // start; the lock still holds.
    bool StartListening(std::function<void()> onRaise);

    // The main loop begins a frame: requests are handed on to it from the first frame on.
    // Until then each is answered at once that this copy is still starting, and during its
    // first kStartingFrames one its main loop does not take is answered so too. Called by the
    // main loop alone (the listener only reads the count); frames are counted up to
    // kStartingFrames.
    void FrameBegun();

    // The main loop took a raise request: `windowShown` tells whether a window came forward
    // where somebody can see it. Safe from any thread.
    void RaiseTaken(bool windowShown);

    const std::string& LockPath() const { return lockPath_; }
    const std::string& SocketPath() const { return socketPath_; }

private:
    InstanceLock() = default;
    void Listen();
    void Answer(int connection);
    // Hands a request on to the main loop (unless one waits there already) and waits for it to
    // be taken: false when it was not within `milliseconds`.
    bool WaitForTheMainLoop(int milliseconds, bool* windowShown);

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
    std::condition_variable raiseTaken_;
    bool raisePending_ = false;      // handed on, not yet taken
    unsigned long raisesTaken_ = 0;  // counts RaiseTaken
    bool lastShown_ = false;
    bool stopping_ = false;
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
