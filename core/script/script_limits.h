// TScriptLimits: the bounds of a script's Lua state, so that no script can take the game down
// with it. Memory: the state's allocator counts what the state holds and refuses to grow past
// a limit, so a script that asks for more gets Lua's "not enough memory" error. Time: a count
// hook looks at the clock every few thousand instructions and stops, with an error naming the
// script and its line, a script that has run for longer than the setting `scripttimelimit`
// without giving the frame back, so the main loop draws again and the player can still reach
// the menu, save and quit.
//
// A run starts when Lua is entered from native code while no Lua code of the state is active,
// and with each frame (MarkScriptFrame, from the main loop): a coroutine or a fiber waiting on
// a dialog or a film has given the frame back, and the next resume is a new run. Time is the
// processor time of the thread that runs the script: on a busy machine a script that merely
// waits its turn is not stopped, and the wall clock, which is cheap to read, decides when the
// processor time is worth asking for.
#pragma once

#include <cstddef>
#include <cstdint>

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
    // Room beyond the limit for small blocks. The framework pushes names, numbers and small
    // tables onto a state outside any protected call, where a refusal would end the program;
    // a script cannot stay in this room, as the hook stops it there within a few thousand
    // instructions, and a large block is refused at the limit itself.
    static constexpr std::size_t kReserve = std::size_t(32) << 20;
    // A block at least this large is refused at the limit: only a script's own data (a long
    // string, a big table) grows in such steps.
    static constexpr std::size_t kLargeBlock = std::size_t(64) << 10;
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
    // Instructions between two looks at the limits. A look costs a read of the wall clock; a
    // few thousand instructions take some microseconds, so the look costs well under one
    // percent of a script's time.
    static constexpr int kHookStep = 4096;

    // The time limit of the setting, read as each run starts: the command line's options are
    // applied after the game's first script state is made, and a run never lasts long.
    TScriptLimits();
    explicit TScriptLimits(double seconds, std::size_t memoryLimit = kMemoryLimit);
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

    // A new run starts on `state`, where no Lua code is active: the clock restarts at the next
    // look, and what an earlier run left for the collector beyond the limit, or when it was
    // refused memory, is collected first, before anything else is refused for it.
    void BeginRun(lua_State* state);
    // Whether the run has gone past the time limit: Lua code there is stopped again at every
    // turn, and the protected calls of Lua code let no error through but the stop.
    bool IsStopped() const;
    // Raises the stop on `state` from a native function, at the line of its Lua caller.
    static int RaiseStopped(lua_State* state);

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
    static void* Allocate(void* user, void* block, std::size_t oldSize, std::size_t newSize);
    static void Hook(lua_State* state, lua_Debug* record);
    // Raises the error "<script>:<line>: <what>" on `state`, at the line of the function
    // `level` calls up (0: the one running).
    static int RaiseAt(lua_State* state, int level, const char* what);
    static int RaiseStop(lua_State* state, int level);
    // Whether the run has used up its time; starts the run's clock on its first look.
    bool IsOverTime();

    std::size_t used_ = 0;
    std::size_t peak_ = 0;
    std::size_t memoryLimit_;
    double timeLimit_;
    bool timeFromSetting_ = false;
    bool running_ = false;
    bool stopped_ = false;
    bool refused_ = false;    // a block was refused since the last run began
    unsigned frame_ = 0;      // the frame the run belongs to
    double cpuStart_ = 0;     // the thread's processor time at the run's start
    double nextCpuLook_ = 0;  // the wall time before which the processor time cannot be over
};

// Marks the start of a frame: every script state's next look starts a new run. Called by the
// main loop on its thread; any thread's hook may read the mark.
void MarkScriptFrame();

}  // namespace KS50
