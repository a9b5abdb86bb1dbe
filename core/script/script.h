// TScript: the framework's Lua context. It owns a Lua 5.1 state (unless it runs on another
// script's state), opens the libraries scripts may use, defines the built-in globals and calls
// into Lua only in protected mode, with "_ALERT" as the error handler that logs the error.
// It is a timed task so that an owner can have it stepped every frame: a Lua function that
// returns a function (a continuation) has that function run as a coroutine, resumed once per
// step until it returns.
//
// A continuation runs on a fiber (its own machine stack) unless the setting `nojit` is on: its
// function is called under lua_pcall on the fiber, and a wait below it (a native function
// calling TScript::Yield, or `coroutine.yield` of that coroutine, also from inside a `dofile`d
// chunk or a `pcall`) switches back to the resumer; inside a call from native code the wait is
// refused (script_waits.h). Coroutines a script makes itself keep Lua's own `coroutine.yield`. No
// Lua error and no C++ exception crosses a switch, and nothing runs on a suspended coroutine's
// stack.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/math/vector.h"
#include "core/script/script_limits.h"
#include "core/script/script_waits.h"
#include "core/text/string.h"
#include "core/thread/anim_task.h"

struct lua_State;

namespace port {
class Fiber;
}

namespace KS50 {

class TLuaFunction;
class TLuaObjectWrapper;
class TLuaTable;

class TScript : public TAnimTask {
public:
    // The module search path of every new script.
    static constexpr const char* kDefaultPackagePath = "?.lua;scripts/?.lua;../?.lua;../../?.lua";
    // The machine stack of a fiber coroutine, and the least any is given. Lua code recurses
    // in native code (nested native calls up to Lua's limit of 200, each through the whole
    // interpreter), so a coroutine gets at least the room of the main thread's stack (8 MiB
    // by default), with room to spare for the sanitizer build's larger frames. The stack is
    // only reserved address space until it is used.
    static constexpr int kFiberStackSize = 32 * 1024 * 1024;

    // Where a suspended coroutine waits: the thread that made the wait and its count of
    // active call levels. Two equal points mean the same place at the same depth, so the
    // window script can tell a coroutine waiting directly in one native function from one
    // waiting deeper (a nested dialog, a `dofile`d chunk).
    struct TWaitPoint {
        lua_State* state = nullptr;
        int depth = -1;
        bool operator==(const TWaitPoint& other) const {
            return state == other.state && depth == other.depth;
        }
        bool operator!=(const TWaitPoint& other) const { return !(*this == other); }
    };

    // With a null state the script makes and owns a new one; otherwise it works on the given
    // state (which it does not close).
    explicit TScript(lua_State* state = nullptr);
    ~TScript() override;

    TScript(const TScript&) = delete;
    TScript& operator=(const TScript&) = delete;

    // The Lua state everything reads and writes: the innermost active coroutine's, else our
    // own. While a coroutine runs, values are read from and pushed onto its stack.
    lua_State* GetState() const;

    // The script that made the state `state` belongs to (any of its threads), found through
    // the registry; null for a state no script made. Scripts keep their own "_SCRIPT" global,
    // but a script may overwrite that.
    static TScript* FromState(lua_State* state);
    // The thread this script was made on: for the script that made the state, its main
    // thread.
    lua_State* GetMainState() const { return state_; }
    // The thread of this script's state that runs now: a coroutine while it runs (ours or one
    // a script made), else the main thread. Never a suspended coroutine. Asked of the script
    // that made the state.
    lua_State* RunningState() const { return running_ != nullptr ? running_ : state_; }
    // Records the thread that runs from now on (null: the main thread); returns the previous
    // record, to be put back when that thread stops running.
    lua_State* SetRunningState(lua_State* state);

    // Resumes the active coroutine; unschedules the task when it ends or fails.
    bool Animate() override;
    // Offers a function (on top of the stack of GetState) to the running script; true when it
    // took the function over. The base pops it and refuses.
    virtual bool InjectFunction();
    // Resumes the coroutine with `argumentCount` values: 0 finished, 1 suspended, other values
    // a Lua error (the message is logged and popped).
    virtual int Resume(int argumentCount);
    virtual bool IsThread() const { return false; }

    // A new coroutine on this script's state, not yet the active one. A negative machine-stack
    // size makes a plain Lua coroutine; any other size a fiber coroutine with at least
    // kFiberStackSize of stack. Null, with a log line, when the state has no room for it.
    std::unique_ptr<TScript> CreateThread(int machineStackSize);
    // True when the innermost coroutine is suspended: a plain one by a yield, a fiber one
    // while its fiber waits.
    bool IsYielded() const;
    TScript* GetActiveChild() const { return activeChild_.get(); }
    // The error of the last coroutine of this script that failed.
    const TString& GetFailure() const { return failure_; }

    // Suspends the coroutine `state` runs in, handing the `valueCount` values on top of it to
    // the resumer; returns the count of values the resumer passed back, now on top. Called
    // from a native function as `return TScript::Yield(state, n);`. On a fiber coroutine this
    // switches fibers; elsewhere it is lua_yield, which fails across native calls. On a
    // state's main thread, which is never resumed, it raises a Lua error at once. When the
    // script is deleted while the coroutine waits, the wait raises the ending error instead.
    static int Yield(lua_State* state, int valueCount);
    // Whether `state` runs inside this script's own coroutine now, where a wait suspends that
    // coroutine. A native function that changes what it waits for checks this first.
    bool CanWait(lua_State* state) const;
    // Whether the coroutine `state` runs in is being ended because its script is deleted.
    // There every error is the ending error, which Lua code cannot catch: `pcall`, `xpcall`
    // and `coroutine.resume` raise it again, and the next Lua instruction raises it anew.
    static bool IsEnding(lua_State* state);
    // Raises the ending error on `state`; also makes every later Lua instruction of that
    // thread raise it.
    static int RaiseEnding(lua_State* state);
    // The wait point of the calling thread as it is now (a native function about to wait
    // records it), and the one where the innermost coroutine waits.
    static TWaitPoint WaitPointOf(lua_State* state);
    TWaitPoint GetWaitPoint() const;

    // Compiles and runs a script file named by a virtual name; true on success. A missing
    // file is false without a log line. A file that fails to compile or run, or whose returned
    // continuation fails before its first wait, leaves its error in `failure` (when given): the
    // message with the file and line it names.
    bool DoFile(const TString& name, TString* failure = nullptr);

    // Compiles and runs the first `length` bytes of Lua text (-1, or more than it holds: the
    // whole text). With a result count above 0 the
    // results stay on the stack. A parse error is logged and offered to the script's own
    // "LuaErrorMessage"; a failed text leaves the stack as it found it.
    void DoLuaString(const TString& text, int length = -1, int resultCount = 0);

    // Calls the function lying below its `argumentCount` arguments on top of the stack, in
    // protected mode with "_ALERT" as handler. 0 on success, else the Lua error status. While
    // the coroutine is suspended, the call (with at most one result) is first offered to
    // InjectFunction as a closure; refused, or taken and not run, it runs at once on this
    // script's own state. Either way it has run once when the call returns, and its failure
    // is the call's, with the error on top (a taken call leaves no result). A
    // single result that is a function starts as the new coroutine, and runs until its first
    // wait: when it fails there, the call has failed, with the coroutine's error value on top.
    // The call refuses a wait (script_waits.h); the coroutine it starts may wait.
    int RunFunction(int argumentCount, int resultCount);

    // Globals. Each leaves the stack as it found it.
    TString GetGlobalString(const TString& name);
    double GetGlobalNumber(const TString& name);
    void SetGlobalString(const TString& name, const TString& value);
    // New handles on a global of the right type, else null.
    std::unique_ptr<TLuaTable> GetGlobalTable(const TString& name);
    std::unique_ptr<TLuaFunction> GetGlobalFunction(const TString& name);

    // The top value, popped: a number (0 otherwise) or a text (empty unless string or number).
    double PopNumber();
    TString PopString();
    // The top value, popped, as a flag: nil false, a boolean itself, a number true unless 0;
    // a string or any other type logs a line and reads false.
    bool PopBool();
    static bool PopBool(lua_State* state);
    // t[1] to t[4] of the table on top, read raw as floats (0 for a missing or non-numeric
    // entry); the table is popped.
    TVec4 PopVec4();

    // Handles given to native code for the length of a call (table arguments). They are
    // deleted together by the next resume or function call made from outside Lua; a nested
    // call made while a native function runs leaves them, as that function may still hold
    // one. Kept by the script that made the state.
    void AddWrapper(std::unique_ptr<TLuaObjectWrapper> wrapper);
    void FreeRegisteredWrappers();

    void SetPackagePath(const TString& path);
    TString GetPackagePath() const { return packagePath_; }

protected:
    // Ends the active coroutine, unwinding it when it waits. A class that derives from this
    // one calls it first in its destructor, so the coroutine ends while the members that its
    // native frames use are still there.
    void EndCoroutine();
    // A state that is never suspended while this script's coroutine is: calls made while the
    // coroutine waits run there, since nothing may run on a suspended coroutine's stack.
    virtual lua_State* CallingState() const { return state_; }
    // Whether this script's own coroutine is suspended; whether it runs now (or has resumed
    // another and waits for it), so that it can be neither resumed nor deleted.
    virtual bool IsSuspended() const;
    virtual bool IsRunningNow() const;
    virtual int ResumeOwn(int argumentCount);
    // The thread and place where this script's own coroutine waits.
    virtual TWaitPoint OwnWaitPoint() const;

private:
    friend class TLuaThread;  // a coroutine keeps its counts and records on its owner

    void RegisterBuiltins();
    // RunFunction, telling whether its results were left on the stack it was called with: not
    // when the running script took the call over, nor when a returned continuation moved onto
    // a coroutine of its own.
    int CallFunction(int argumentCount, int resultCount, bool* resultsLeft);
    int RunDeferred(int argumentCount, int resultCount);
    // Runs a call on CallingState and hands the results back to the suspended coroutine.
    int CallBesideSuspended(int argumentCount, int resultCount);
    // True when it took the continuation off the top of `from`, the thread the call was made
    // from: this script's own, unless a coroutine of it was active then and ended in the call.
    // `status` gets the status of the continuation's first run (left as it was when none ran).
    bool StartContinuation(lua_State* from, int* status);

    // The script that made the state: this one, or the one whose coroutine this is.
    TScript& Owner() const { return *owner_; }
    std::unique_ptr<TScriptLimits> limits_;  // of a state this script made; outlives it
    lua_State* state_;
    TScript* owner_;
    bool ownsState_;
    std::unique_ptr<TScript> activeChild_;
    std::vector<std::unique_ptr<TLuaObjectWrapper>> wrappers_;
    TString packagePath_;
    lua_State* running_ = nullptr;
    int callDepth_ = 0;  // calls and resumes in progress, counted on the owner
    TString failure_;    // the error of the last coroutine of ours that failed
};

// A TScript on a coroutine of another script's state; it shares that state's globals. The
// coroutine is anchored in the parent's registry while the object lives. A fiber coroutine
// that is deleted while it waits is first unwound: its wait raises an error, so its lua_pcall
// returns and the fiber ends.
class TLuaThread : public TScript {
public:
    // Takes the new thread on top of `parent`'s stack.
    TLuaThread(lua_State* parent, int machineStackSize);
    ~TLuaThread() override;

    bool IsThread() const override { return true; }
    bool IsFiber() const { return fiber_ != nullptr; }
    // Deleted while waiting: the coroutine is being unwound.
    bool IsAbandoned() const { return abandoned_; }
    // The deepest the fiber's stack has been used, in bytes (0 for a plain coroutine).
    std::size_t GetPeakStackUse() const;

    // The fiber coroutine running now (innermost), or null.
    static TLuaThread* RunningFiber();
    // Waits on the fiber; see TScript::Yield.
    int YieldFiber(lua_State* state, int valueCount);
    // Whether the fiber coroutine running now has a call from native code open
    // (TNativeReadScope), where it may not wait.
    static bool InNativeRead();
    // Logs and raises, on `state`, the error of a wait refused inside a call from native code.
    static int RefuseWait(lua_State* state);

protected:
    lua_State* CallingState() const override { return parent_; }
    bool IsSuspended() const override;
    bool IsRunningNow() const override;
    int ResumeOwn(int argumentCount) override;
    TWaitPoint OwnWaitPoint() const override;

private:
    void RunOnFiber();

    lua_State* parent_;
    std::unique_ptr<TLuaObjectWrapper> anchor_;  // keeps the coroutine from the collector
    std::unique_ptr<port::Fiber> fiber_;
    int passedValues_ = 0;                // arguments of the first resume, values of the others
    int fiberStatus_ = 0;                 // the status of the finished lua_pcall
    lua_State* waitingState_ = nullptr;   // the thread that made the wait
    lua_State* runningInside_ = nullptr;  // the thread that ran when the fiber switched out
    bool abandoned_ = false;              // deleted while waiting: every wait raises
    int resumeToken_ = 0;                 // the limits' run of the resume that runs the fiber
    int nativeReads_ = 0;                 // TNativeReadScope objects open on the fiber
    friend class TNativeReadScope;
    TScriptLimits::TRunSegment waitingRuns_;  // the runs begun on the fiber, while it waits
};

// Pushes the error handler every protected call into a script is given. It hands the error to
// the script's "_ALERT" (the framework's own, which logs it, unless a script replaced it) as a
// callback of native code: the error is on its way to a native caller that holds its objects
// across the call, so the handler may not wait, wherever it runs, and whatever it answers is
// the call's error value. A handler that fails (a wait refused, an error of its own) ends
// there, and the error it was handed is logged as the framework's handler logs it. Called as a
// function with a message, it hands the message on the same way.
void PushAlertHandler(lua_State* state);
// Puts in place of the handler at `index` (a function a script gave) one that calls it as
// PushAlertHandler's calls "_ALERT". A script's own handler takes a block, which may raise.
void GuardErrorHandler(lua_State* state, int index);

// The global `name` of `state`, pushed, and the value on top set as that global (popped).
// Both go raw: a script's guard on its globals (raising metamethods on the globals table)
// never runs inside native code, where nothing could catch what it raises.
void GetGlobalRaw(lua_State* state, const char* name);
void SetGlobalRaw(lua_State* state, const char* name);

// Whether a Lua function's source (lua_Debug's `source`) is a chunk of the framework's own: its
// embedded library, compiled without its source, or a helper chunk every script runs at its
// start. Game code that takes only its own scripts' functions (a name read from a saved game)
// refuses these.
bool IsFrameworkChunk(const char* source);

// Opens the libraries scripts may use: base (with "coroutine"), "package", "table" and
// "string". The io, os, debug and math libraries stay closed; there is no JIT compiler, so
// there is no "jit" library either.
void OpenLuaLibraries(lua_State* state);

// The setting `nojit`, read once and kept for the life of the process. With no JIT compiler
// its one effect is that continuations run as plain Lua coroutines instead of on fibers.
bool IsJitDisabled();
// Switches off the JIT of a state that has one ("jit.off()"); nothing otherwise.
void DisableJit(lua_State* state);

}  // namespace KS50
