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
// stopped too. A fiber that waits takes the runs on its stack with it and gives the frame
// back: their clocks start again as it resumes.
//
// The stop reaches a run wherever its time goes: a count hook looks at the clock every few
// thousand instructions, and a watchdog thread that finds a run over its time sets a hook that
// stops it at its next instruction or call (a native loop calling a native function runs no
// instruction). Time is the processor time of the thread that runs the script: on a busy
// machine a script that merely waits its turn is not stopped.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <vector>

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
#if defined(__SANITIZE_ADDRESS__)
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

    // The record of an open run.
    struct TRun {
        lua_State* thread = nullptr;  // the thread the run began on
        lua_State* outer = nullptr;   // the thread that ran before it began
        double start = 0;             // processor time at its start, or when it last resumed
        double nested = 0;            // processor time of the nested runs that ended
        bool stopped = false;
    };
    // The runs on a waiting fiber's stack.
    using TRunSegment = std::vector<TRun>;

    // The time limit of the setting, read as each outermost run begins: the command line's
    // options are applied after the game's first script state is made.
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
    // EndRun takes, 0 when the run is part of the one around it.
    int BeginRun(lua_State* thread);
    void EndRun(int token);
    // The next protected call through the API on this thread is the script's own (`pcall`,
    // `xpcall`): part of the run it is made in.
    static void MarkScriptCall();
    // The thread that runs Lua code of the state from now on (a coroutine resumed, and the
    // resumer again after); answers the one before.
    lua_State* SetRunningThread(lua_State* thread);
    // A fiber about to wait takes the runs above `token`'s with it; resumed, it brings them
    // back with their clocks started again.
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
    // The index of the innermost open run that has used up its time, or -1; restarts every
    // clock when a frame has passed since the last look.
    int FindOverTime();
    // Stops the run `index`: its message names the script's place on `state`.
    void Stop(lua_State* state, int index);
    // The processor time at which the first open run may be over, for the watchdog.
    void UpdateDeadline(double now);
    // Records the running thread where the watchdog reads it.
    void SetCurrent(lua_State* thread);
    // Sets the hook that looks at every instruction and call of `thread`.
    static void HookEveryTurn(lua_State* thread);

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
    int stoppedRun_ = -1;  // the open run that was stopped, or -1
    char stopMessage_[256] = {};
    unsigned frame_ = 0;            // the frame the clocks count from
    double nextCpuLook_ = 0;        // the wall time before which no run can be over
    lua_State* current_ = nullptr;  // the thread running now; the watchdog's lock guards it

    // Read by the watchdog thread.
    std::atomic<int> openRuns_{0};
    std::atomic<double> cpuDeadline_{0};
    std::atomic<bool> interrupted_{false};
    clockid_t cpuClock_{};
};

// Marks the start of a frame: every script state's open runs start their clocks again. Called
// by the main loop on its thread; any thread's hook may read the mark.
void MarkScriptFrame();

}  // namespace KS50
