// TScript: the framework's Lua context. It owns a Lua 5.1 state (unless it runs on another
// script's state), opens the libraries scripts may use, defines the built-in globals and calls
// into Lua only in protected mode, with "_ALERT" as the error handler that logs the error.
// It is a timed task so that an owner can have it stepped every frame: a Lua function that
// returns a function (a continuation) has that function run as a coroutine, resumed once per
// step until it returns.
#pragma once

#include <memory>
#include <vector>

#include "core/math/vector.h"
#include "core/text/string.h"
#include "core/thread/anim_task.h"

struct lua_State;

namespace KS50 {

class TLuaFunction;
class TLuaObjectWrapper;
class TLuaTable;

class TScript : public TAnimTask {
public:
    // The module search path of every new script.
    static constexpr const char* kDefaultPackagePath = "?.lua;scripts/?.lua;../?.lua;../../?.lua";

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
    // The main thread of this script's state family.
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
    // size makes a plain Lua coroutine (the only kind for now).
    std::unique_ptr<TScript> CreateThread(int machineStackSize);
    // True when the Lua state of GetState is suspended by a yield.
    bool IsYielded() const;
    TScript* GetActiveChild() const { return activeChild_.get(); }

    // Compiles and runs a script file named by a virtual name; true on success. A missing
    // file is false without a log line.
    bool DoFile(const TString& name);

    // Compiles and runs Lua text (length -1: the whole text). With a result count above 0 the
    // results stay on the stack. A parse error is logged and offered to the script's own
    // "LuaErrorMessage"; it then stays on top of the stack.
    void DoLuaString(const TString& text, int length = -1, int resultCount = 0);

    // Calls the function lying below its `argumentCount` arguments on top of the stack, in
    // protected mode with "_ALERT" as handler. 0 on success, else the Lua error status. While
    // the coroutine is suspended, the call (with at most one result) is first offered to
    // InjectFunction as a closure; refused, it runs at once on this script's own state. A
    // single result that is a function starts as the new coroutine.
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
    // A state that is never suspended while this script's coroutine is: calls made while the
    // coroutine waits run there, since nothing may run on a suspended coroutine's stack.
    virtual lua_State* CallingState() const { return state_; }

private:
    void RegisterBuiltins();
    int RunDeferred(int argumentCount, int resultCount);
    // Runs a call on CallingState and hands the results back to the suspended coroutine.
    int CallBesideSuspended(int argumentCount, int resultCount);
    void StartContinuation();

    // The script that made the state: this one, or the one whose coroutine this is.
    TScript& Owner() const { return *owner_; }

    lua_State* state_;
    TScript* owner_;
    bool ownsState_;
    std::unique_ptr<TScript> activeChild_;
    std::vector<std::unique_ptr<TLuaObjectWrapper>> wrappers_;
    TString packagePath_;
    lua_State* running_ = nullptr;
    int callDepth_ = 0;  // calls and resumes in progress, counted on the owner
};

// A TScript on a coroutine of another script's state; it shares that state's globals. The
// coroutine is anchored in the parent's registry while the object lives.
class TLuaThread : public TScript {
public:
    TLuaThread(lua_State* parent, int machineStackSize);
    ~TLuaThread() override;

    bool IsThread() const override { return true; }

protected:
    lua_State* CallingState() const override { return parent_; }

private:
    lua_State* parent_;
    std::unique_ptr<TLuaObjectWrapper> anchor_;  // keeps the coroutine from the collector
};

// Opens the libraries scripts may use: base (with "coroutine"), "package", "table" and
// "string". The io, os, debug and math libraries stay closed.
void OpenLuaLibraries(lua_State* state);

}  // namespace KS50
