// TScriptLimits: the bounds of a script's Lua state, so that no script can take the game down
// with it. Memory: the state's allocator counts what the state holds and refuses a script's
// block past a limit, so a script that asks for more gets Lua's "not enough memory" error.
// Time: a script that runs for longer than the setting `scripttimelimit` without giving the
// frame back is stopped with an error naming its script and line, so the main loop draws again
// and the player can still reach the menu, save and quit.
//
// Every call native code makes into Lua (a protected call through the API, a resume of a
// coroutine the framework drives) is a run of its own: its clock starts as it begins, its time
// does not count the runs nested in it, and its stop ends where it began. The stop is raised
// with no handler run for it (a handler called from a hook runs where nothing could stop it),
// passes every protected call of the script inside the run, and is logged once, with the file
// and line the script was stopped at, as the run ends; the run around it goes on. A run with
// the runs nested in it may take a few times the limit in all, so a loop of nested runs is
// stopped too: the stop then ends the deepest run that has lasted the limit, the one whose
// code keeps beginning the others. A fiber that waits takes the runs on its stack with it and
// gives the frame back: their clocks start again as it resumes.
//
// A run is cheap: most are over in some hundred instructions (a table read, a button's
// command), and the thread's processor-time clock is a system call. So a run reads no clock as
// it begins; its clock is read at the first look of the count hook (every few thousand
// instructions) that finds it open, and a watchdog thread that reads the thread's clock from
// outside sees the runs that run no Lua instruction at all. A run that ends before either has
// seen it counts as part of the run around it, at most some thousand instructions or one look
// of the watchdog. Time is the processor time of the thread that runs the script: on a busy
// machine a script that merely waits its turn is not stopped.
//
// The stop reaches a run wherever its time goes, and only the thread that runs it touches its
// state: the count hook looks every few thousand instructions; the watchdog, which finds a run
// over its time that runs no instruction (a native loop calling a native function), raises a
// flag that the next native call reads (lua_callpoint, tools/lua_patches/library_limits.patch),
// and the running thread then sets itself the hook that stops it at its next instruction or
// call. A run that still does not stop a few limits after it was asked to (a native loop that
// calls nothing, a finalizer, which Lua runs with hooks off) ends the program, saying which
// file and line would not stop: a frozen game the player can only kill is worse, and what was
// last stored stays as it was. The place is the one the thread recorded as it stopped the run
// or took the watchdog's word (the hook, the call point), where its Lua state is whole: the
// signal that fetches it only copies it, as a walk of the stack from a signal could meet the
// state half-way through a call and read out of bounds. A native call entered before the word
// came has no such point, and its place is told as unknown.
//
// A loop of nested runs changes the open runs at each of them, so the watchdog asks for the
// stop of the outermost run's share, with its last line, for as long as that share stands,
// and every run it saw open counts from its first sight of it, not from the latest.
#pragma once

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <vector>

#include <pthread.h>

#include "port/sanitizers.h"

struct lua_State;
struct lua_Debug;

namespace KS50 {

class TScriptLimits {
public:
    // What a state's scripts may hold. The demo's scripts never hold more than a MiB (its whole
    // road, every level played, peaks under 0.6 MiB): the limit leaves room for a game a
    // hundred times larger, and for several of the longest strings the string library makes
    // (16 MiB) with what making one takes (Lua builds a long result in pieces it joins, three
    // times the result at the worst), and lies far below a machine's memory (the game was made
    // for a 2 GiB address space).
    static constexpr std::size_t kMemoryLimit = std::size_t(256) << 20;
    // Room beyond the limit for the framework's own pushes made outside every run (names,
    // numbers, small tables, a message for a waiting script), where a refusal would end the
    // program. No script reaches it: inside a run every block is refused at the limit.
    static constexpr std::size_t kReserve = std::size_t(32) << 20;
    // Outside a run, a block at least this large is refused at the limit all the same: only a
    // script's own data (a long string, a big table) grows in such steps.
    static constexpr std::size_t kLargeBlock = std::size_t(64) << 10;
    // Garbage is collected in full, at the next point the collector may run, once a state
    // comes this close to its limit having made this much since its last full collection: a
    // loop that makes and drops the longest strings outruns the collector's own pace.
    static constexpr std::size_t kCollectRoom = std::size_t(64) << 20;
    // Seconds of processor time a script may run without giving the frame back, unless the
    // setting `scripttimelimit` says otherwise. The demo's longest run between two frames
    // takes under a fifth of a second even in the sanitized build; five seconds lie far beyond
    // any run a player would wait for, and are short enough that a frozen game comes back
    // while the player still looks at it. The sanitized build runs scripts several times
    // slower, so its default grants the same work, not the same seconds.
#if KS50_ASAN
    static constexpr double kDefaultTimeLimit = 5.0 * 4;
#else
    static constexpr double kDefaultTimeLimit = 5.0;
#endif
    // A run and the runs nested in it may take this many times the limit together: a command
    // stopped inside the message loop leaves the loop its own time, but a loop that begins
    // nested runs one after another is stopped all the same.
    static constexpr double kNestedShare = 4.0;
    // Instructions between two looks at the clock. A look costs a read of the wall clock; a
    // few thousand instructions take some microseconds, so the look costs well under one
    // percent of a script's time.
    static constexpr int kHookStep = 4096;
    // Runs nested deeper than this belong to the run around them; Lua's own bound on nested
    // native calls (200) lies below it.
    static constexpr int kMaxRuns = 256;
    // A run asked to stop that is still running this many limits later, and no sooner than
    // the longest call of the string or table library takes (one call of the pattern matcher
    // at its budget, which no stop can enter), will not stop: the program ends. Far beyond the
    // look of the hook or of the watchdog (hundredths of a second), and few enough that the
    // game does not stay frozen for long. The sanitized builds run the library several times
    // slower.
    static constexpr double kLastLine = 3.0;
#if KS50_TSAN
    static constexpr double kLongestLibraryCall = 60.0;
#elif KS50_ASAN
    static constexpr double kLongestLibraryCall = 10.0;
#else
    static constexpr double kLongestLibraryCall = 2.0;
#endif
    // The status of a program the last line ended.
    static constexpr int kLastLineStatus = 1;

    // The record of an open run.
    struct TRun {
        lua_State* thread = nullptr;  // the thread the run began on
        lua_State* outer = nullptr;   // the thread that ran before it began
        int id = 0;                   // what BeginRun answered for it
        std::uint64_t serial = 0;     // the change of the open runs that began it
        double start = 0;             // processor time at its start, or when it last resumed
        double capStart = 0;          // the same for its share with the runs nested in it
        double nested = 0;            // processor time of the nested runs that ended
        bool stopped = false;
    };
    // The runs on a waiting fiber's stack.
    using TRunSegment = std::vector<TRun>;

    // The time limit of the setting, read again as an outermost run begins once the settings
    // changed: the command line's options are applied after the game's first script state is
    // made.
    TScriptLimits();
    explicit TScriptLimits(double seconds, std::size_t memoryLimit = kMemoryLimit);
    ~TScriptLimits();
    TScriptLimits(const TScriptLimits&) = delete;
    TScriptLimits& operator=(const TScriptLimits&) = delete;

    // The setting `scripttimelimit` in seconds; the default when it is absent or not a
    // positive number.
    static double SettingTimeLimit();

    // A new state bound by `limits`, with the count hook set on its main thread (coroutines
    // made on it inherit the hook); null when there is no memory for it.
    static lua_State* NewState(TScriptLimits* limits);
    // The limits of the state `state` belongs to; null for a state made otherwise.
    static TScriptLimits* Of(lua_State* state);
    // Sets the count hook on a thread of a bounded state, or takes any hook off a thread of
    // another state: for a hook that stood in for it for a while.
    static void RestoreHook(lua_State* state);

    // A run begins on `thread` (a call the API does not make: a resume); answers the token
    // EndRun takes, 0 when the run is part of the one around it. The token names its record
    // wherever the record lies by then (a fiber's runs come back at another depth).
    int BeginRun(lua_State* thread);
    void EndRun(int token);
    // How many runs are open now.
    int GetOpenRuns() const {
        return depth_;
    }
    // The next protected call through the API on this thread is the script's own (`pcall`,
    // `xpcall`): part of the run it is made in.
    static void MarkScriptCall();
    // The next protected call through the API on this thread is part of the run open on
    // `state`, if any: a read native code makes in a run (a table entry, a window style) is
    // part of it and costs no run of its own. Outside every run it is a run as any other.
    static void JoinOpenRun(lua_State* state);
    // The thread that runs Lua code of the state from now on (a coroutine resumed, and the
    // resumer again after); answers the one before.
    lua_State* SetRunningThread(lua_State* thread);
    // A fiber about to wait takes the runs above `token`'s with it; resumed, it brings them
    // back on top of the runs open then, with their clocks started again.
    void SuspendRuns(int token, TRunSegment* into);
    void ResumeRuns(TRunSegment* from);

    // Whether a run open now was stopped: the stop passes every protected call inside it.
    bool IsStopped() const {
        return stoppedRun_ >= 0;
    }
    // Whether the last run that ended had been stopped (its stop is logged already).
    bool LastRunStopped() const {
        return lastRunStopped_;
    }
    // How many runs were stopped so far: a call that saw it change had a stop inside it, where
    // it ran or where the message loop it was handed to ran it.
    unsigned GetStopCount() const {
        return stopCount_;
    }
    // Whether `message` is the stop logged last, which code around the stopped run may raise
    // again as an error of its own (the window library's clean-up does).
    bool IsLoggedStop(const char* message) const;
    // Raises the stop on `state` again, with no handler run for it.
    static int RaiseStopped(lua_State* state);
    // Raises the value on top of `state` with no handler run for it: for errors no script may
    // handle (a stop, a script's end), which a handler could otherwise run on.
    static int RaiseBare(lua_State* state);

    // While one lives, the blocks its state asks for, up to kOwnRoom in all, are the
    // framework's own, made as outside every run (in the room kept for them, never refused by
    // the fault switch): for work that must not stop half-way, as writing the built-ins again
    // for a new coroutine, where a refusal would leave Lua's own pcall in place of the one that
    // lets a stop pass. A state of another kind is left as it is.
    class TOwnBlocks {
    public:
        explicit TOwnBlocks(lua_State* state);
        ~TOwnBlocks();
        TOwnBlocks(const TOwnBlocks&) = delete;
        TOwnBlocks& operator=(const TOwnBlocks&) = delete;

    private:
        TScriptLimits* limits_;
        std::size_t before_;
    };
    // What the built-ins take is some tens of KiB; a finalizer a script left could run inside
    // too, and gets no more than this.
    static constexpr std::size_t kOwnRoom = std::size_t(1) << 20;

    std::size_t GetUsed() const {
        return used_;
    }
    std::size_t GetPeak() const {
        return peak_;
    }
    std::size_t GetMemoryLimit() const {
        return memoryLimit_;
    }
    double GetTimeLimit() const {
        return timeLimit_;
    }

private:
    friend class TScriptWatchdog;

    static void* Allocate(void* user, void* block, std::size_t oldSize, std::size_t newSize);
    static void Hook(lua_State* state, lua_Debug* record);
    static void CollectPoint(lua_State* state);
    static int CollectGarbage(lua_State* state);
    static void CallPoint(lua_State* state);
    // Answers the watchdog's question of where a run that would not stop is, on the thread
    // that runs it: a copy of the place it recorded last, never a walk of its Lua state.
    static void CopyPlaceOnSignal(int signal);
    // Records where the Lua code of `state` is, at a point where the state is whole.
    void RecordPlace(lua_State* state);
    // The index of the open run to stop, or -1; restarts every clock when a frame has passed
    // since the last look.
    int FindOverTime();
    // Gives the runs whose clocks have not been read a start: the watchdog's first sight of
    // them when it saw them open, else `now`.
    void StartClocks(double now);
    // Gives the open runs the watchdog has seen since they began its sight as their start,
    // before the next change: a later sight would be of that change, and a loop of nested runs
    // changes them too often for any run's clock to be read otherwise.
    void SettleSights();
    // The run to stop when run `index` and its nested runs used up their share together.
    int OverShare(int index, double now);
    // Stops the run `index`: its message names the script's place on `state`.
    void Stop(lua_State* state, int index);
    // When, on the wall clock, the hook next needs the processor time.
    void UpdateDeadline(double now);
    // The open runs changed: the watchdog's clocks start again.
    void Changed();
    // The outermost run's share starts again (a run nested in it was stopped for it).
    void NewOuterShare();
    // Sets the hook that looks at every instruction and call of `thread`.
    static void HookEveryTurn(lua_State* thread);
    // The thread's processor time as the watchdog last saw it at the open runs' present
    // change, or a negative number.
    double WatchdogSight(std::uint64_t serial) const;

    std::size_t used_ = 0;
    std::size_t ownRoom_ = 0;  // what an open TOwnBlocks may still make
    std::size_t peak_ = 0;
    std::size_t liveAtCollect_ = 0;  // what the state held after its last full collection
    std::size_t memoryLimit_;
    double timeLimit_;
    bool timeFromSetting_ = false;
    bool collectWanted_ = false;
    bool lastRunStopped_ = false;
    unsigned stopCount_ = 0;

    TRun runs_[kMaxRuns];
    int depth_ = 0;        // open runs
    int unstarted_ = 0;    // the first open run whose clock has not been read
    int sighted_ = 0;      // the first open run SettleSights has not given a start
    int stoppedRun_ = -1;  // the open run that was stopped, or -1
    int lastId_ = 0;
    std::uint64_t serial_ = 0;  // counts the changes of the open runs
    char stopMessage_[256] = {};
    unsigned frame_ = 0;              // the frame the clocks count from
    unsigned settingsVersion_ = ~0u;  // the settings' version the limit was read at
    double nextCpuLook_ = 0;          // the wall time before which no run can be over
    lua_State* current_ = nullptr;    // the thread running now
    pthread_t owner_{};               // the thread whose clock the watchdog reads
    bool hasOwner_ = false;

    // Shared with the watchdog thread, which touches nothing else.
    std::atomic<int> openRuns_{0};
    std::atomic<std::uint64_t> changes_{0};     // serial_ as the watchdog reads it
    std::atomic<std::uint64_t> outerShare_{0};  // the change the outermost share began at
    std::atomic<double> sharedLimit_{0};
    std::atomic<clockid_t> cpuClock_{};
    std::atomic<bool> hasClock_{false};
    std::atomic<bool> interrupted_{false};
    // The watchdog's first sight of the present change: the serial it saw, and the thread's
    // processor time then.
    std::atomic<std::uint64_t> sightSerial_{0};
    std::atomic<double> sightCpu_{-1};
    // What the watchdog asked a stop for, each 0 when it has not: the change it found over the
    // innermost run's own time, and the outermost share it found over its part. Stored before
    // the flag the running thread reads is raised.
    std::atomic<std::uint64_t> verdictChange_{0};
    std::atomic<std::uint64_t> verdictShare_{0};
    std::atomic<pthread_t> ownerThread_{};
    // The places the thread recorded, in turn: the signal copies the slot named, whole, while
    // the next is written into the other.
    char places_[2][256] = {};
    volatile std::sig_atomic_t placeSlot_ = -1;  // the slot of the last place, or -1: none
    // The signal's answer for the last line: 0 none yet, kPlaceKnown or kPlaceUnknown.
    static constexpr int kPlaceKnown = 1;
    static constexpr int kPlaceUnknown = 2;
    std::atomic<int> placeAnswer_{0};
    char lastLinePlace_[256] = {};
};

// Marks the start of a frame: every script state's open runs start their clocks again. Called
// by the main loop on its thread; any thread's hook may read the mark.
void MarkScriptFrame();

}  // namespace KS50
