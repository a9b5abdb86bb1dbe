// TScript: the framework's Lua context. It owns a Lua 5.1 state (unless it runs on another
// script's state), opens the libraries scripts may use, defines the built-in globals and calls
// into Lua only in protected mode, with "_ALERT" as the error handler that logs the error.
// It is a timed task so that an owner can have it stepped every frame.
#pragma once

#include "core/text/string.h"
#include "core/thread/anim_task.h"

struct lua_State;

namespace KS50 {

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

    // The Lua state everything reads and writes.
    lua_State* GetState() const;

    bool Animate() override;
    // Offers a function (on top of the stack) to the running script; the base pops it and
    // refuses.
    virtual bool InjectFunction();
    virtual bool IsThread() const { return false; }

    // Compiles and runs Lua text (length -1: the whole text). With a result count above 0 the
    // results stay on the stack. A parse error is logged and offered to the script's own
    // "LuaErrorMessage"; it then stays on top of the stack.
    void DoLuaString(const TString& text, int length = -1, int resultCount = 0);

    // Calls the function lying below its `argumentCount` arguments on top of the stack, in
    // protected mode with "_ALERT" as handler. 0 on success, else the Lua error status.
    int RunFunction(int argumentCount, int resultCount);

    // Globals. Each leaves the stack as it found it.
    TString GetGlobalString(const TString& name);
    double GetGlobalNumber(const TString& name);
    void SetGlobalString(const TString& name, const TString& value);

    // The top value, popped: a number (0 otherwise) or a text (empty unless string or number).
    double PopNumber();
    TString PopString();

    void SetPackagePath(const TString& path);
    TString GetPackagePath() const { return packagePath_; }

private:
    void RegisterBuiltins();

    lua_State* state_;
    bool ownsState_;
    TString packagePath_;
};

// Opens the libraries scripts may use: base (with "coroutine"), "package", "table" and
// "string". The io, os, debug and math libraries stay closed.
void OpenLuaLibraries(lua_State* state);

}  // namespace KS50
