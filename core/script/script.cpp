#include "core/script/script.h"

#include <lua.hpp>

#include <algorithm>
#include <cstring>

#include "core/debug/log.h"
#include "core/files/file_index.h"
#include "core/script/coroutine_library.h"
#include "core/script/live_handles.h"
#include "core/script/lua_bind.h"
#include "core/script/lua_file_loader.h"
#include "core/script/lua_function.h"
#include "core/script/lua_object_wrapper.h"
#include "core/script/lua_table.h"
#include "core/script/script_code.h"
#include "core/script/script_limits.h"
#include "core/script/stopped_calls.h"
#include "core/settings/settings_flag.h"
#include "core/text/format.h"
#include "port/fiber/fiber.h"

namespace KS50 {

namespace {

// Registry key of the script that made a state: the address of this byte.
const char kScriptKey = 0;

// Counts a call or resume in progress on the owning script, for FreeRegisteredWrappers.
class TCallScope {
public:
    explicit TCallScope(int* depth) : depth_(depth) { ++*depth_; }
    ~TCallScope() { --*depth_; }
    TCallScope(const TCallScope&) = delete;
    TCallScope& operator=(const TCallScope&) = delete;

private:
    int* depth_;
};

// The table dump helpers. With DebugOut doing nothing a dump shows nothing; a game that
// wants to see dumps rebinds DebugOut.
const char kDumpTableChunk[] = R"lua(
function _Internal_DumpEntry(key, value, indent)
  local text = string.rep(" ", indent) .. tostring(key) .. " -> "
  if type(value) == "table" then
    return text .. "{\n" .. _Internal_DumpTable(value, indent + 2) .. string.rep(" ", indent) .. "}\n"
  end
  return text .. tostring(value) .. "\n"
end
function _Internal_DumpTable(t, indent)
  if indent > 10 then
    return string.rep(" ", indent) .. "...\n"
  end
  local text = ""
  table.foreach(t, function(k, v) text = text .. _Internal_DumpEntry(k, v, indent) end)
  return text
end
function Dumptable(t)
  DebugOut("Dump Table: \n" .. _Internal_DumpTable(t, 2))
  _accumulated_table_data = ""
end
DumpTable = Dumptable
)lua";

// The argument count is kept: a table of arguments with nils in it has no reliable length.
const char kGetClosureChunk[] = R"lua(
function GetClosure(f, ...)
  local count = select('#', ...)
  local args = {...}
  return function() return f(unpack(args, 1, count)) end
end
)lua";

// The helper chunks every script runs at its start, under these chunk names.
struct TBuiltinText {
    const char* name;
    const char* text;
    std::size_t length;
};
const TBuiltinText kBuiltinTexts[] = {
    {"DumpTable", kDumpTableChunk, sizeof(kDumpTableChunk) - 1},
    {"GetClosure", kGetClosureChunk, sizeof(kGetClosureChunk) - 1},
};

// The source Lua gives every function of a chunk compiled without its source: the embedded
// library is, and it is the only bytecode the framework loads.
constexpr const char* kStrippedSource = "=?";

// The error of a wait inside native code that reads a table or calls a function back.
constexpr const char* kReadWait = "cannot wait inside a table read or callback of native code";

// The error that unwinds a fiber coroutine whose script is deleted while it waits. Raised
// without a position, so the handler can tell it from the script's own errors.
constexpr const char* kAbandonedWait = "the script ended while this coroutine waited";

bool IsAbandonedWait(lua_State* state, int index) {
    const char* text = lua_type(state, index) == LUA_TSTRING ? lua_tostring(state, index) : nullptr;
    return text != nullptr && std::strcmp(text, kAbandonedWait) == 0;
}

// Set on every thread of a coroutine being ended: each Lua instruction raises the ending
// error again, so no loop around a protected call can keep the coroutine alive. A thread
// that outlives the ending (it cannot run any more Lua code, but a script could keep it) gets
// its state's own hook back at its next instruction.
void EndingHook(lua_State* state, lua_Debug* /*record*/) {
    if (TScript::IsEnding(state)) {
        TScript::RaiseEnding(state);
    }
    TScriptLimits::RestoreHook(state);
}

// Lua hands a lack of memory to no handler: "_ALERT" never sees it, so it is logged here.
void LogMemoryError(lua_State* state, int status) {
    if (status == LUA_ERRMEM) {
        Log(Format("Lua error: %s", lua_get_tstring(state, -1)));
    }
}

// Call-stack lines added to an error message: enough to find the caller of a failing
// function without flooding the log.
constexpr int kAlertStackLines = 4;

// The error the framework's "_ALERT" was last handed on this thread, which its log line
// carries: DoFile names it to a caller that tells where a file failed.
thread_local TString gLastAlert;

// "_ALERT", the handler of every protected call: logs the error and, when Lua code raised
// it, where that code was called from. Returns nothing, so the error value becomes nil.
int Alert(lua_State* state) {
    if (IsAbandonedWait(state, 1)) {
        return 0;  // a script being deleted, not a fault
    }
    const TScriptLimits* limits = TScriptLimits::Of(state);
    if (limits != nullptr && lua_type(state, 1) == LUA_TSTRING &&
        limits->IsLoggedStop(lua_tostring(state, 1))) {
        return 0;  // a stop raised again by the code around its run, told as its run ended
    }
    gLastAlert = lua_get_tstring(state, 1);
    TString text = Format("Lua error: %s", gLastAlert);
    lua_Debug record;
    int lines = 0;
    for (int level = 1; lines < kAlertStackLines && lua_getstack(state, level, &record); ++level) {
        if (lua_getinfo(state, "Sl", &record) && record.currentline > 0) {
            text += Format("\n\t%s:%d", record.short_src, record.currentline);
            ++lines;
        }
    }
    Log(text);
    return 0;
}

// The message of a failed protected call, its error value on top of `state`. A stop is raised
// with no handler run for it and keeps its message; an error's value is what the handler gave
// back, and the handler saw the message.
TString FailureText(lua_State* state, int status) {
    return lua_type(state, -1) == LUA_TSTRING ? lua_get_tstring(state, -1)
           : gLastAlert.IsNotEmpty()          ? gLastAlert
                                              : Format("status %d", status);
}

// The handler of PushAlertHandler, and of GuardErrorHandler with the script's handler as its
// upvalue. The framework's own "_ALERT" is called directly: it cannot wait, and the usual
// error costs no further call.
int HandleError(lua_State* state) {
    lua_settop(state, 1);
    if (lua_isnone(state, lua_upvalueindex(1))) {
        GetGlobalRaw(state, "_ALERT");
    } else {
        lua_pushvalue(state, lua_upvalueindex(1));
    }
    if (lua_tocfunction(state, -1) == &Alert) {
        lua_pop(state, 1);
        return Alert(state);
    }
    lua_pushvalue(state, 1);
    int status;
    {
        TNativeReadScope handler;
        // Part of the run the error ended, as a handler Lua calls itself would be.
        TScriptLimits::JoinOpenRun(state);
        status = lua_pcall(state, 1, 1, 0);
    }
    if (status == 0) {
        return 1;
    }
    if (TScript::IsEnding(state)) {
        return 0;  // a script being deleted, not a fault
    }
    const TScriptLimits* limits = TScriptLimits::Of(state);
    const char* failure = lua_tostring(state, -1);
    // A refused wait is logged as it is refused, and a stop as its run ends.
    if (failure != nullptr && std::strstr(failure, kReadWait) == nullptr &&
        (limits == nullptr || !limits->IsStopped())) {
        Log(Format("Lua error: the error handler failed: %s", failure));
    }
    lua_settop(state, 1);
    return Alert(state);
}

// The fiber coroutine running now, the innermost one; per thread, as fibers are.
thread_local TLuaThread* gRunningFiber = nullptr;

int CallDepthOf(lua_State* state) {
    lua_Debug record;
    int depth = 0;
    while (lua_getstack(state, depth, &record)) {
        ++depth;
    }
    return depth;
}

void DebugOut(TString) {}

// Unpacks t[1] .. t[#t].
int ToParams(lua_State* state) {
    if (!lua_istable(state, 1)) {
        return 0;
    }
    const int count = static_cast<int>(lua_objlen(state, 1));
    luaL_checkstack(state, count, "toparams");
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(state, 1, i);
    }
    return count;
}

// Loads and runs a built-in chunk; a failure leaves its message on the stack, as the built-ins
// are ours and a failure can only be a lack of memory.
void RunBuiltinChunk(lua_State* state, const char* text, std::size_t length, const char* name) {
    if (luaL_loadbuffer(state, text, length, name) == 0) {
        lua_pcall(state, 0, LUA_MULTRET, 0);
    }
}

void SetGlobalFunction(lua_State* state, const char* name, lua_CFunction function) {
    lua_pushcfunction(state, function);
    lua_setfield(state, LUA_GLOBALSINDEX, name);
}

bool IsMainThread(lua_State* state) {
    const bool main = lua_pushthread(state) != 0;
    lua_pop(state, 1);
    return main;
}

}  // namespace

void PushAlertHandler(lua_State* state) {
    // Kept in the registry: a protected call pushes it as cheaply as it would read a global.
    if (!PushKeptFunction(state, &HandleError)) {
        lua_pushnil(state);  // a state with no room left: an error there ends with no handler
    }
}

void GuardErrorHandler(lua_State* state, int index) {
    index = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(state) + index + 1 : index;
    // "_ALERT" itself, as the message loop hands it with each command, has the kept handler
    // stand in for it: a state at its limit still runs its commands.
    GetGlobalRaw(state, "_ALERT");
    const bool alert = lua_rawequal(state, -1, index) != 0;
    lua_pop(state, 1);
    if (alert) {
        PushAlertHandler(state);
    } else {
        lua_pushvalue(state, index);
        lua_pushcclosure(state, &HandleError, 1);
    }
    lua_replace(state, index);
}

void GetGlobalRaw(lua_State* state, const char* name) {
    lua_pushstring(state, name);
    lua_rawget(state, LUA_GLOBALSINDEX);
}

void SetGlobalRaw(lua_State* state, const char* name) {
    lua_pushstring(state, name);
    lua_insert(state, -2);
    lua_rawset(state, LUA_GLOBALSINDEX);
}

bool IsFrameworkChunk(const char* source) {
    if (source == nullptr) {
        return false;
    }
    if (std::strcmp(source, kStrippedSource) == 0) {
        return true;
    }
    for (const TBuiltinText& chunk : kBuiltinTexts) {
        if (std::strcmp(source, chunk.name) == 0) {
            return true;
        }
    }
    return false;
}

void OpenLuaLibraries(lua_State* state) {
    static const luaL_Reg kLibraries[] = {
        {"", luaopen_base},
        {LUA_LOADLIBNAME, luaopen_package},
        {LUA_TABLIBNAME, luaopen_table},
        {LUA_STRLIBNAME, luaopen_string},
    };
    // The base library writes newproxy with a plain set, which a script's guard on its globals
    // (a metatable on _G) takes for a new global whenever the slot is empty: as it is at every
    // coroutine's opening, since the global is taken away below. Something in the slot lets
    // the write through.
    lua_pushboolean(state, 0);
    SetGlobalRaw(state, "newproxy");
    for (const luaL_Reg& library : kLibraries) {
        lua_pushcfunction(state, library.func);
        lua_pushstring(state, library.name);
        lua_call(state, 1, 0);
        // What the game replaces of a library is replaced before the next call: a stop raised
        // there (its hook looks at every call) must not leave Lua's own pcall, which would
        // catch it, nor its own loaders.
        if (library.func == &luaopen_base) {
            // A finalizer written in Lua runs at whatever allocation starts the collector, and
            // an error in it goes on from there: through a native's frames, leaving what they
            // hold, or past every protected call, which ends the program. Scripts make no
            // userdata of their own, so the one base function that lets them attach a
            // finalizer is left out.
            lua_pushnil(state);
            SetGlobalRaw(state, "newproxy");
            InstallCoroutineFunctions(state);
            InstallLuaFileLoaders(state);
        } else if (library.func == &luaopen_package) {
            InstallLuaFileLoaders(state);
        }
    }
}

bool IsJitDisabled() {
    static const bool disabled = settings_flag("nojit");
    return disabled;
}

void DisableJit(lua_State* state) {
#if !defined(LUAJIT_VERSION)
    // Lua 5.1 has no compiler to switch off, and a global "jit" there is a script's own table,
    // whose code must not run where a coroutine is being made.
    static_cast<void>(state);
#else
    if (state == nullptr) {
        return;
    }
    const int top = lua_gettop(state);
    GetGlobalRaw(state, "jit");
    if (lua_istable(state, -1)) {
        static const char kOff[] = "jit.off()";
        if (luaL_loadbuffer(state, kOff, sizeof(kOff) - 1,
                            "Disabling LuaJIT because I don't trust it") == 0) {
            lua_pcall(state, 0, LUA_MULTRET, 0);
        }
    }
    lua_settop(state, top);
#endif
}

TScript::TScript(lua_State* state) : state_(state), owner_(this), ownsState_(state == nullptr) {
    Stop();  // not run by a task list until something schedules it
    if (ownsState_) {
        limits_ = std::make_unique<TScriptLimits>();
        state_ = TScriptLimits::NewState(limits_.get());
        // Before any other userdata, so that the check at the close comes last.
        CountLiveHandles(state_);
        lua_pushlightuserdata(state_, this);
        lua_setfield(state_, LUA_GLOBALSINDEX, "_SCRIPT");
        lua_pushlightuserdata(state_, const_cast<char*>(&kScriptKey));
        lua_pushlightuserdata(state_, this);
        lua_rawset(state_, LUA_REGISTRYINDEX);
    } else if (TScript* owner = FromState(state_)) {
        owner_ = owner;
    }
    RegisterBuiltins();
    SetPackagePath(kDefaultPackagePath);
}

TScript::~TScript() {
    activeChild_.reset();
    // Handles touch the state, so they go before it closes.
    std::vector<std::unique_ptr<TLuaObjectWrapper>> wrappers;
    wrappers.swap(wrappers_);
    wrappers.clear();
    if (ownsState_ && state_ != nullptr) {
        lua_gc(state_, LUA_GCCOLLECT, 0);
        lua_close(state_);
    }
}

TScript* TScript::FromState(lua_State* state) {
    lua_pushlightuserdata(state, const_cast<char*>(&kScriptKey));
    lua_rawget(state, LUA_REGISTRYINDEX);
    auto* script = static_cast<TScript*>(lua_touserdata(state, -1));
    lua_pop(state, 1);
    return script;
}

lua_State* TScript::SetRunningState(lua_State* state) {
    lua_State* previous = running_;
    running_ = state;
    if (limits_) {
        limits_->SetRunningThread(RunningState());
    }
    return previous;
}

namespace {

// A run of the state's limits for a call the API does not make (a resume); ends with the
// scope. Holds no resource: a raise past it would only leave the run to the one around it.
class TRunScope {
public:
    explicit TRunScope(lua_State* thread)
        : limits_(TScriptLimits::Of(thread)), token_(limits_ ? limits_->BeginRun(thread) : 0) {}
    ~TRunScope() {
        if (limits_ != nullptr) {
            limits_->EndRun(token_);
        }
    }
    TRunScope(const TRunScope&) = delete;
    TRunScope& operator=(const TRunScope&) = delete;

    int Token() const { return token_; }
    // Whether the run was stopped (after it ended, through the limits).
    static bool Stopped(lua_State* thread) {
        const TScriptLimits* limits = TScriptLimits::Of(thread);
        return limits != nullptr && limits->LastRunStopped();
    }

private:
    TScriptLimits* limits_;
    int token_;
};

}  // namespace

void TScript::AddWrapper(std::unique_ptr<TLuaObjectWrapper> wrapper) {
    Owner().wrappers_.push_back(std::move(wrapper));
}

void TScript::FreeRegisteredWrappers() {
    TScript& owner = Owner();
    if (owner.callDepth_ > 0 || owner.wrappers_.empty()) {
        return;
    }
    // Swapped out first: deleting a handle must not meet a list being changed under it.
    std::vector<std::unique_ptr<TLuaObjectWrapper>> wrappers;
    wrappers.swap(owner.wrappers_);
}

lua_State* TScript::GetState() const {
    const TScript* script = this;
    while (script->activeChild_) {
        script = script->activeChild_.get();
    }
    return script->state_;
}

namespace {

const TScript& Innermost(const TScript& script) {
    const TScript* inner = &script;
    while (inner->GetActiveChild() != nullptr) {
        inner = inner->GetActiveChild();
    }
    return *inner;
}

}  // namespace

bool TScript::IsYielded() const {
    return Innermost(*this).IsSuspended();
}

bool TScript::IsSuspended() const {
    return lua_status(state_) == LUA_YIELD;
}

TScript::TWaitPoint TScript::WaitPointOf(lua_State* state) {
    return TWaitPoint{state, CallDepthOf(state)};
}

TScript::TWaitPoint TScript::GetWaitPoint() const {
    return Innermost(*this).OwnWaitPoint();
}

TScript::TWaitPoint TScript::OwnWaitPoint() const {
    return WaitPointOf(state_);
}

int TScript::Yield(lua_State* state, int valueCount) {
    TLuaThread* fiber = gRunningFiber;
    // Only a wait of the fiber coroutine's own state family switches the fiber; another
    // state's coroutine yields the Lua way.
    if (fiber != nullptr && FromState(state) == &static_cast<TScript*>(fiber)->Owner()) {
        return fiber->YieldFiber(state, valueCount);
    }
    if (IsMainThread(state)) {
        // Resuming a main thread would start it over as a coroutine and break the state.
        return luaL_error(state, "attempt to wait outside a coroutine");
    }
    return lua_yield(state, valueCount);
}

bool TScript::CanWait(lua_State* state) const {
    const TScript* child = activeChild_.get();
    if (child == nullptr || !child->IsRunningNow()) {
        return false;
    }
    const auto* thread = static_cast<const TLuaThread*>(child);
    if (thread->IsFiber()) {
        // Any thread of the state family waits with the fiber, a script's own coroutines
        // inside it included.
        return gRunningFiber == thread && FromState(state) == &Owner();
    }
    return state == child->state_;
}

bool TScript::IsEnding(lua_State* state) {
    const TLuaThread* fiber = gRunningFiber;
    return fiber != nullptr && fiber->IsAbandoned() &&
           FromState(state) == &static_cast<const TScript*>(fiber)->Owner();
}

int TScript::RaiseEnding(lua_State* state) {
    lua_sethook(state, &EndingHook, LUA_MASKCOUNT, 1);
    lua_pushstring(state, kAbandonedWait);
    return TScriptLimits::RaiseBare(state);
}

void TScript::EndCoroutine() {
    if (activeChild_ && !activeChild_->IsRunningNow()) {
        activeChild_.reset();
    }
}

namespace {

int MakeThread(lua_State* state) {
    lua_newthread(state);
    return 1;
}

}  // namespace

std::unique_ptr<TScript> TScript::CreateThread(int machineStackSize) {
    // Native code inside a script's run asks for coroutines too: the thread is made protected
    // and as the framework's own block, since a refusal raised here would skip its frames.
    TScriptLimits::TOwnBlocks own(state_);
    if (!PushKeptFunction(state_, &MakeThread)) {
        return nullptr;
    }
    TScriptLimits::MarkScriptCall();
    if (lua_pcall(state_, 0, 1, 0) != 0) {
        Log(Format("Lua error: no coroutine could be made: %s", lua_get_tstring(state_, -1)));
        lua_pop(state_, 1);
        return nullptr;
    }
    return std::make_unique<TLuaThread>(state_, machineStackSize);
}

TLuaThread::TLuaThread(lua_State* parent, int machineStackSize)
    : TScript(lua_tothread(parent, -1)),
      parent_(parent),
      anchor_(std::make_unique<TLuaObjectWrapper>(parent)) {  // pops the new coroutine
    if (machineStackSize < 0) {
        DisableJit(GetMainState());
        return;
    }
    const std::size_t size = static_cast<std::size_t>(std::max(machineStackSize, kFiberStackSize));
    fiber_ = port::Fiber::Create(size, [this] { RunOnFiber(); });
    if (!fiber_) {
        Log("No memory for a coroutine's stack: it runs as a plain coroutine");
    }
}

TLuaThread::~TLuaThread() {
    if (fiber_ && fiber_->IsSuspended()) {
        // Its frames must not be abandoned: the wait raises the ending error, which no Lua
        // code can catch, so the coroutine's lua_pcall returns and the fiber ends. A native
        // function that catches it returns to Lua, where it is raised again; the loop only
        // goes round again for one that waits once more.
        abandoned_ = true;
        while (fiber_->IsSuspended()) {
            ResumeOwn(0);
        }
    }
    FreeRegisteredWrappers();
}

TLuaThread* TLuaThread::RunningFiber() {
    return gRunningFiber;
}

std::size_t TLuaThread::GetPeakStackUse() const {
    return fiber_ ? fiber_->GetPeakStackUse() : 0;
}

bool TLuaThread::IsRunningNow() const {
    return fiber_ ? fiber_->IsRunning() : TScript::IsRunningNow();
}

bool TLuaThread::IsSuspended() const {
    return fiber_ ? fiber_->IsSuspended() : TScript::IsSuspended();
}

TScript::TWaitPoint TLuaThread::OwnWaitPoint() const {
    if (fiber_ && fiber_->IsSuspended()) {
        return WaitPointOf(waitingState_);
    }
    return TScript::OwnWaitPoint();
}

void TLuaThread::RunOnFiber() {
    // The function lies below the arguments of the first resume.
    lua_State* state = GetMainState();
    const int function = lua_gettop(state) - passedValues_;
    PushAlertHandler(state);
    lua_insert(state, function);
    gLastAlert = TString();
    fiberStatus_ =
        CallWaitableEntry(state, passedValues_, 0, function, TWaitableEntry::kCoroutineBody);
    LogMemoryError(state, fiberStatus_);
    if (fiberStatus_ != 0) {
        failure_ = FailureText(state, fiberStatus_);
    }
    lua_settop(state, function - 1);  // the handler, and the error value on failure
}

int TLuaThread::ResumeOwn(int argumentCount) {
    if (!fiber_) {
        return TScript::ResumeOwn(argumentCount);
    }
    if (fiber_->IsFinished() || fiber_->IsRunning()) {
        return LUA_ERRRUN;  // nothing to resume; a running fiber cannot be resumed from inside
    }
    TScript& owner = Owner();
    TRunScope run(GetMainState());
    resumeToken_ = run.Token();
    TCallScope scope(&owner.callDepth_);
    passedValues_ = argumentCount;
    lua_State* resumer =
        owner.SetRunningState(runningInside_ != nullptr ? runningInside_ : GetMainState());
    TLuaThread* outer = gRunningFiber;
    gRunningFiber = this;
    fiber_->Resume();
    gRunningFiber = outer;
    runningInside_ = owner.SetRunningState(resumer);
    return fiber_->IsFinished() ? fiberStatus_ : LUA_YIELD;
}

int CallWaitableEntry(lua_State* state, int argumentCount, int resultCount, int handler,
                      TWaitableEntry /*entry*/) {
    // No TNativeReadScope: what the entry runs may wait, unless a call around it refuses.
    return lua_pcall(state, argumentCount, resultCount, handler);
}

TNativeReadScope::TNativeReadScope() : fiber_(gRunningFiber) {
    if (fiber_ != nullptr) {
        ++fiber_->nativeReads_;
    }
}

TNativeReadScope::~TNativeReadScope() {
    if (fiber_ != nullptr) {
        --fiber_->nativeReads_;
    }
}

bool TLuaThread::InNativeRead() {
    return gRunningFiber != nullptr && gRunningFiber->nativeReads_ > 0;
}

int TLuaThread::RefuseWait(lua_State* state) {
    lua_Debug record;
    const char* where = "?";
    int line = 0;
    for (int level = 0; lua_getstack(state, level, &record); ++level) {
        if (lua_getinfo(state, "Sl", &record) && record.currentline > 0) {
            where = record.short_src;
            line = record.currentline;
            break;
        }
    }
    Log(Format("Lua error: %s:%d: %s", where, line, kReadWait));
    return luaL_error(state, "%s:%d: %s", where, line, kReadWait);
}

int TLuaThread::YieldFiber(lua_State* state, int valueCount) {
    if (abandoned_) {
        return RaiseEnding(state);
    }
    if (nativeReads_ > 0) {
        return RefuseWait(state);
    }
    lua_State* own = GetMainState();
    // The resumer finds the values on the coroutine's own stack, as after a Lua yield.
    const int base = lua_gettop(own);
    if (state != own) {
        lua_xmove(state, own, valueCount);
    }
    waitingState_ = state;
    // The runs begun on this fiber wait with it; the next resume is a run of its own.
    TScriptLimits* limits = TScriptLimits::Of(own);
    if (limits != nullptr) {
        limits->SuspendRuns(resumeToken_, &waitingRuns_);
    }
    port::Fiber::Yield();
    if (limits != nullptr) {
        limits->ResumeRuns(&waitingRuns_);
    }
    waitingState_ = nullptr;
    if (abandoned_) {
        lua_sethook(GetMainState(), &EndingHook, LUA_MASKCOUNT, 1);
        return RaiseEnding(state);
    }
    const int resumeCount = passedValues_;
    if (state != own) {
        lua_xmove(own, state, resumeCount);
        lua_settop(own, base);
    }
    return resumeCount;
}

namespace {

// Registry key of the built-ins as the state's first opening wrote them: a table of the globals
// and, under each library's name, that library's entries.
const char kBuiltinsKey = 0;
// The key of the globals in that table; no library has a name of a number.
constexpr int kGlobalsEntry = 1;

// The libraries whose tables the opening fills, by their names in package.loaded.
const char* const kLibraryNames[] = {LUA_COLIBNAME, LUA_LOADLIBNAME, LUA_TABLIBNAME,
                                     LUA_STRLIBNAME};

bool IsLibraryName(lua_State* state, int index) {
    if (lua_type(state, index) != LUA_TSTRING) {
        return false;
    }
    for (const char* name : kLibraryNames) {
        if (std::strcmp(lua_tostring(state, index), name) == 0) {
            return true;
        }
    }
    return false;
}

// Every entry of the table at `from` set in the table at `into` (absolute indexes), raw.
void CopyEntries(lua_State* state, int from, int into) {
    lua_pushnil(state);
    while (lua_next(state, from) != 0) {
        lua_pushvalue(state, -2);
        lua_insert(state, -2);
        lua_rawset(state, into);
    }
}

// The library table registered as package.loaded[name] (absolute index `loaded`), pushed: the
// global of that name when none is registered, or a new table, which then becomes both.
void PushLibraryTable(lua_State* state, int loaded, const char* name) {
    lua_pushstring(state, name);
    lua_rawget(state, loaded);
    if (lua_istable(state, -1)) {
        return;
    }
    lua_pop(state, 1);
    GetGlobalRaw(state, name);
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        lua_newtable(state);
        lua_pushvalue(state, -1);
        SetGlobalRaw(state, name);
    }
    lua_pushstring(state, name);
    lua_pushvalue(state, -2);
    lua_rawset(state, loaded);
}

// Opens the libraries and defines the built-ins on a new state, where no script has run yet:
// Lua's own openers write with plain sets, which only a script's metatable could turn into a
// call. What they wrote is kept in the registry for the later openings. Run protected.
int OpenBuiltins(lua_State* state) {
    lua_newtable(state);  // the globals there were before
    const int before = lua_gettop(state);
    CopyEntries(state, LUA_GLOBALSINDEX, before);
    OpenLuaLibraries(state);
    SetGlobalFunction(state, "_ALERT", &Alert);
    PushFunctionClosure(state, &DebugOut);
    lua_setfield(state, LUA_GLOBALSINDEX, "DebugOut");
    SetGlobalFunction(state, "toparams", &ToParams);
    for (const TBuiltinText& chunk : kBuiltinTexts) {
        RunBuiltinChunk(state, chunk.text, chunk.length, chunk.name);
    }
    lua_settop(state, before);
    // The strings' metatable is reachable through getmetatable(""): closed like the
    // framework's own, so that no script changes what every string does.
    lua_pushliteral(state, "");
    if (lua_getmetatable(state, -1) != 0) {
        lua_pushliteral(state, "__metatable");
        lua_pushboolean(state, 0);
        lua_rawset(state, -3);
    }
    lua_settop(state, before);

    lua_newtable(state);
    const int kept = lua_gettop(state);
    lua_newtable(state);
    lua_pushnil(state);
    while (lua_next(state, LUA_GLOBALSINDEX) != 0) {
        lua_pushvalue(state, -2);
        lua_rawget(state, before);
        const bool old = !lua_isnil(state, -1);
        lua_pop(state, 1);
        if (old || IsLibraryName(state, -2)) {
            lua_pop(state, 1);
            continue;
        }
        lua_pushvalue(state, -2);
        lua_insert(state, -2);
        lua_rawset(state, kept + 1);
    }
    lua_rawseti(state, kept, kGlobalsEntry);
    for (const char* name : kLibraryNames) {
        GetGlobalRaw(state, name);
        if (lua_istable(state, -1)) {
            lua_newtable(state);
            CopyEntries(state, lua_gettop(state) - 1, lua_gettop(state));
            lua_setfield(state, kept, name);
        }
        lua_pop(state, 1);
    }
    lua_pushlightuserdata(state, const_cast<char*>(&kBuiltinsKey));
    lua_pushvalue(state, kept);
    lua_rawset(state, LUA_REGISTRYINDEX);
    return 0;
}

// Writes the built-ins again as the first opening left them, with raw gets and sets only: by
// then a script may have set metatables on its globals, on a library's table or on
// package.loaded, and none of its code may run here. Run protected, the kept table on top.
int WriteBuiltins(lua_State* state) {
    const int kept = lua_gettop(state);
    lua_rawgeti(state, kept, kGlobalsEntry);
    CopyEntries(state, lua_gettop(state), LUA_GLOBALSINDEX);
    lua_pop(state, 1);
    lua_pushliteral(state, "_LOADED");
    lua_rawget(state, LUA_REGISTRYINDEX);
    const int loaded = lua_gettop(state);
    if (!lua_istable(state, loaded)) {
        return 0;
    }
    for (const char* name : kLibraryNames) {
        lua_pushstring(state, name);
        lua_rawget(state, kept);
        if (!lua_istable(state, -1)) {
            lua_pop(state, 1);
            continue;
        }
        const int entries = lua_gettop(state);
        PushLibraryTable(state, loaded, name);
        const int library = lua_gettop(state);
        CopyEntries(state, entries, library);
        if (std::strcmp(name, LUA_LOADLIBNAME) == 0) {
            // Each opening gives the searchers a list of their own, as Lua's opener does.
            lua_pushliteral(state, "loaders");
            lua_rawget(state, entries);
            if (lua_istable(state, -1)) {
                lua_newtable(state);
                CopyEntries(state, lua_gettop(state) - 1, lua_gettop(state));
                lua_pushliteral(state, "loaders");
                lua_insert(state, -2);
                lua_rawset(state, library);
            }
            lua_pop(state, 1);
        } else if (std::strcmp(name, LUA_STRLIBNAME) == 0) {
            // Strings index the library as it is registered now.
            lua_pushliteral(state, "");
            if (lua_getmetatable(state, -1) != 0) {
                lua_pushliteral(state, "__index");
                lua_pushvalue(state, library);
                lua_rawset(state, -3);
                lua_pop(state, 1);
            }
            lua_pop(state, 1);
        }
        lua_settop(state, entries - 1);
    }
    return 0;
}

}  // namespace

void TScript::RegisterBuiltins() {
    lua_State* state = state_;
    const int top = lua_gettop(state);
    // A coroutine made inside a script's run writes the built-ins again there: a block refused
    // half-way would leave some of Lua's own functions in place of the game's. The writes are
    // raw, so the room kept for them is the framework's alone.
    TScriptLimits::TOwnBlocks own(state);
    lua_pushlightuserdata(state, const_cast<char*>(&kBuiltinsKey));
    lua_rawget(state, LUA_REGISTRYINDEX);
    const bool opened = lua_istable(state, -1);
    int status;
    if (opened) {
        lua_pushcfunction(state, &WriteBuiltins);
        lua_insert(state, -2);
        status = lua_pcall(state, 1, 0, 0);
    } else {
        lua_pop(state, 1);
        status = lua_cpcall(state, &OpenBuiltins, nullptr);
    }
    if (status != 0) {
        Log(Format("Lua error: the built-ins could not be defined: %s",
                   lua_get_tstring(state, -1)));
    }
    // Made here, in the framework's own room: every protected call pushes it later, whatever
    // room the script has left by then.
    PushAlertHandler(state);
    lua_settop(state, top);
}

bool TScript::Animate() {
    if (activeChild_ && activeChild_->IsRunningNow()) {
        return true;  // stepped from inside its own coroutine: the outer step carries on
    }
    if (Resume(0) != LUA_YIELD || !IsYielded()) {
        // Finished or failed: the script stays in its list, unscheduled, until the next
        // continuation schedules it again.
        Stop();
        activeChild_.reset();
    }
    return true;
}

bool TScript::IsRunningNow() const {
    lua_Debug record;
    return lua_status(state_) == 0 && lua_getstack(state_, 0, &record) != 0;
}

int TScript::Resume(int argumentCount) {
    FreeRegisteredWrappers();
    if (activeChild_ && activeChild_->IsRunningNow()) {
        // Native code inside the coroutine asked for it to be resumed: it cannot be, and it
        // must not be deleted under its own frames.
        return LUA_ERRRUN;
    }
    if (activeChild_) {
        const int status = activeChild_->Resume(argumentCount);
        if (status == LUA_YIELD) {
            return status;
        }
        failure_ = activeChild_->failure_;
        activeChild_.reset();
        return status;
    }
    return ResumeOwn(argumentCount);
}

int TScript::ResumeOwn(int argumentCount) {
    if (!IsThread()) {
        return 0;  // a main thread is never resumed: nothing of ours is suspended on it
    }
    TScript& owner = Owner();
    int status;
    {
        TRunScope run(state_);
        TCallScope scope(&owner.callDepth_);
        lua_State* resumer = owner.SetRunningState(state_);
        status = lua_resume(state_, argumentCount);
        owner.SetRunningState(resumer);
    }
    if (status != 0 && status != LUA_YIELD) {
        failure_ = lua_get_tstring(state_, -1);
        if (!TRunScope::Stopped(state_)) {  // a stop is logged as its run ends
            Log(Format("Lua error: %s", failure_));
        }
        lua_pop(state_, 1);
    }
    return status;
}

bool TScript::InjectFunction() {
    lua_pop(GetState(), 1);
    return false;
}

namespace {

// Calls the function below its arguments with the handler that hands errors to "_ALERT".
int CallWithAlert(lua_State* state, int argumentCount, int resultCount) {
    const int functionIndex = lua_gettop(state) - argumentCount;
    PushAlertHandler(state);
    lua_insert(state, functionIndex);
    const int status = lua_pcall(state, argumentCount, resultCount, functionIndex);
    LogMemoryError(state, status);
    lua_remove(state, functionIndex);
    return status;
}

// Keeps a thread from the collector while it lives. The thread may be a waiting coroutine's,
// whose own protected call lies on a stack that is not running: the anchor is made in a
// protected call of its own on that thread, so a refusal of memory raises only there.
class TThreadAnchor {
public:
    TThreadAnchor(lua_State* main, lua_State* thread) : main_(main) {
        if (thread != nullptr && lua_cpcall(thread, &Anchor, &reference_) != 0) {
            lua_pop(thread, 1);
            reference_ = LUA_NOREF;
        }
    }
    ~TThreadAnchor() { ReleaseReference(main_, reference_); }
    TThreadAnchor(const TThreadAnchor&) = delete;
    TThreadAnchor& operator=(const TThreadAnchor&) = delete;

private:
    static int Anchor(lua_State* thread) {
        int* reference = static_cast<int*>(lua_touserdata(thread, 1));
        lua_pushthread(thread);
        *reference = luaL_ref(thread, LUA_REGISTRYINDEX);
        return 0;
    }

    lua_State* main_;
    int reference_ = LUA_NOREF;
};

// RunDeferred's answer when the running script took the call over.
constexpr int kTakenOver = -1;

// What became of a call handed to the running script: whether it ran, and how it ended. The
// native code that made the call reads it once the script has given the call back.
struct THandedCall {
    bool ran = false;
    int status = 0;
    TString error;
};

// The closure in its first upvalue, called with the arguments given, refusing every wait of
// the fiber that runs it; what became of it goes to the THandedCall in its second. The error
// comes out as it was raised: a stop or a script's ending passes on unchanged. Spent (both
// upvalues cleared), it runs nothing.
int CallRefusingWaits(lua_State* state) {
    auto* handed = static_cast<THandedCall*>(lua_touserdata(state, lua_upvalueindex(2)));
    if (!lua_isfunction(state, lua_upvalueindex(1))) {
        return 0;
    }
    if (handed != nullptr) {
        handed->ran = true;
    }
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    int status;
    {
        TNativeReadScope refused;
        status = lua_pcall(state, lua_gettop(state) - 1, LUA_MULTRET, 0);
    }
    if (status != 0) {
        if (handed != nullptr) {
            handed->status = status;
            handed->error = lua_isstring(state, -1) ? lua_get_tstring(state, -1) : TString();
        }
        return lua_error(state);
    }
    return lua_gettop(state);
}

}  // namespace

int TScript::RunFunction(int argumentCount, int resultCount) {
    bool resultsLeft = false;
    return CallFunction(argumentCount, resultCount, &resultsLeft);
}

int TScript::CallFunction(int argumentCount, int resultCount, bool* resultsLeft) {
    *resultsLeft = false;
    FreeRegisteredWrappers();
    // The results come back on the thread the call was made from; the call may change which
    // coroutine is active, and the thread that is innermost afterwards can have an empty stack.
    lua_State* const caller = GetState();
    // The call can end the coroutine it was made from (a command handed to its wait lets the
    // wait return), whose script then lets go of the thread: held here, the thread is not
    // collected while the results still come back on it.
    TThreadAnchor callerHeld(Owner().GetMainState(), caller != state_ ? caller : nullptr);
    const TStoppedCallWatch watch(caller, Owner().RunningState(), argumentCount);
    if (watch.IsRefused()) {
        // As a failed call leaves it: its error value in place of the function and arguments.
        lua_pop(caller, argumentCount + 1);
        lua_pushnil(caller);
        return LUA_ERRRUN;
    }
    int status;
    {
        TCallScope scope(&Owner().callDepth_);
        // Native code calls with its own objects in hand: nothing it runs may wait.
        TNativeReadScope native;
        if (IsYielded() && resultCount <= 1) {
            status = RunDeferred(argumentCount, resultCount);
            if (status == kTakenOver) {
                return 0;
            }
        } else if (IsYielded()) {
            status = CallBesideSuspended(argumentCount, resultCount);
        } else {
            status = CallWithAlert(GetState(), argumentCount, resultCount);
        }
    }
    if (status != 0) {
        if (resultCount > 1) {
            Log(
                Format("TScript::RunFunction failure. Too many return results? (%d, FAILURE "
                       "CODE %d)",
                       resultCount, status));
        }
        return status;
    }
    *resultsLeft = true;
    if (resultCount == 1 && !IsYielded() && lua_isfunction(caller, -1)) {
        int started = 0;
        *resultsLeft = !StartContinuation(caller, &started);
        if (started != 0 && started != LUA_YIELD) {
            // The function the call returned is the rest of its run: its failure before it
            // first waits is the call's, as a failed call leaves it.
            lua_push_tstring(caller, failure_);
            *resultsLeft = true;
            return started;
        }
    }
    return 0;
}

int TScript::RunDeferred(int argumentCount, int resultCount) {
    // The coroutine is suspended: nothing may run on its stack. The function and its
    // arguments move to this script's own state, are bound into a closure there, and the
    // closure is offered to the running script before it is called at once.
    lua_State* coroutine = GetState();
    lua_State* own = CallingState();
    lua_xmove(coroutine, own, argumentCount + 1);
    GetGlobalRaw(own, "GetClosure");
    lua_insert(own, -(argumentCount + 2));
    int status = CallWithAlert(own, argumentCount + 1, 1);
    if (status != 0) {
        lua_xmove(own, coroutine, 1);
        return status;
    }
    // Handed over, the call still runs for the native code that made it (a file it reads, a
    // callback), which goes on as soon as the script has given it back: a wait there would
    // leave that code reading what the call had not done yet.
    THandedCall handed;
    lua_pushlightuserdata(own, &handed);
    lua_pushcclosure(own, &CallRefusingWaits, 2);
    const int closure = lua_gettop(own);
    lua_pushvalue(own, closure);
    lua_xmove(own, coroutine, 1);
    InjectFunction();
    const bool ranThere = handed.ran;
    status = 0;
    if (!ranThere) {
        // Refused, or taken by a wait that let it go: it runs now, beside the coroutine, as
        // the native code that made it goes on once it returns.
        lua_pushvalue(own, closure);
        status = CallWithAlert(own, 0, resultCount);
    }
    // A copy the script kept runs nothing, and writes nothing here once this frame is gone.
    for (int upvalue = 1; upvalue <= 2; ++upvalue) {
        lua_pushnil(own);
        lua_setupvalue(own, closure, upvalue);
    }
    lua_remove(own, closure);
    if (ranThere) {
        // The script ran it (and logged its failure): the caller sees how it ended, as it
        // would have of a call made at once, with the error where a failed call leaves it.
        if (handed.status != 0) {
            lua_push_tstring(coroutine, handed.error);
            return handed.status;
        }
        return kTakenOver;
    }
    lua_xmove(own, coroutine, lua_gettop(own) - (closure - 1));  // the results, or the error
    return status;
}

int TScript::CallBesideSuspended(int argumentCount, int resultCount) {
    lua_State* coroutine = GetState();
    lua_State* own = CallingState();
    const int base = lua_gettop(own);
    lua_xmove(coroutine, own, argumentCount + 1);
    const int status = CallWithAlert(own, argumentCount, resultCount);
    lua_xmove(own, coroutine, lua_gettop(own) - base);  // the results, or the error value
    return status;
}

bool TScript::StartContinuation(lua_State* from, int* status) {
    // A coroutine that is running (native code called from inside it) must not be deleted
    // under its own feet: its continuation stays on the stack as the call's result.
    if (activeChild_ && !activeChild_->IsYielded()) {
        return false;
    }
    if (!IsScheduled()) {
        SetInterval(0, kModeFromNow);
    }
    activeChild_.reset();
    if (IsThread()) {
        return false;  // a coroutine starts none of its own
    }
    std::unique_ptr<TScript> child = CreateThread(IsJitDisabled() ? -1 : kFiberStackSize);
    if (!child) {
        return false;
    }
    lua_xmove(from, child->state_, 1);
    activeChild_ = std::move(child);
    *status = Resume(0);
    return true;
}

namespace {

// Hands a message to the script's "_ALERT", as an error is handed to it.
int AlertMessage(lua_State* state) {
    const char* message = static_cast<const char*>(lua_touserdata(state, 1));
    lua_settop(state, 0);
    lua_pushstring(state, message);
    HandleError(state);
    return 0;
}

// Hands a message to the script's "LuaErrorMessage", when it has one.
int OfferErrorMessage(lua_State* state) {
    const char* message = static_cast<const char*>(lua_touserdata(state, 1));
    GetGlobalRaw(state, "LuaErrorMessage");
    if (!lua_isnil(state, -1)) {
        lua_pushstring(state, message);
        lua_call(state, 1, 0);
    }
    return 0;
}

}  // namespace

void TScript::DoLuaString(const TString& text, int length, int resultCount) {
    lua_State* state = GetState();
    // A length past the text's end would have the parser read whatever memory follows it.
    if (length < 0 || length > text.ByteLength()) {
        length = text.ByteLength();
    }
    const int base = lua_gettop(state);
    const char* stage = "parsing";
    if (LoadLuaText(state, text.CStr(), static_cast<unsigned long>(length), text.CStr()) == 0) {
        // Only a result still lying here is popped: one taken elsewhere would leave the pop
        // below the stack's base, breaking every later call made on this state.
        bool resultsLeft = false;
        // Refuses a wait, as every call from native code does: a continuation the text
        // returns starts on a fiber of its own, which may wait.
        const int status = CallFunction(0, resultCount > 0 ? resultCount : 1, &resultsLeft);
        if (status == 0) {
            if (resultCount <= 0 && resultsLeft) {
                lua_pop(state, 1);
            }
            return;
        }
        stage = "running";
    }
    const int type = lua_type(state, -1);
    if ((type == LUA_TSTRING || type == LUA_TNUMBER) && !TRunScope::Stopped(state)) {
        const TString message =
            Format("Lua Error: %s\n\twhen %s", lua_get_tstring(state, -1), stage);
        Log(Format("DoLuaString %s %s", message, text));
        // Offered on the thread that runs now (the state above may be a waiting coroutine), in
        // a protected call of that thread's own, as the message is pushed there.
        lua_State* running = Owner().RunningState();
        const int top = lua_gettop(running);
        // The call takes two slots, which a native caller may have filled: the room is made as
        // the framework's own block, where a refusal would raise past this frame. The script's
        // handler runs after, under the script's own bounds.
        bool room = false;
        {
            TScriptLimits::TOwnBlocks own(running);
            room = lua_checkstack(running, 2) != 0;
        }
        if (room) {
            // A handler of errors: the error is told to it while the text's caller waits.
            TNativeReadScope handler;
            lua_cpcall(running, &OfferErrorMessage, const_cast<char*>(message.CStr()));
        }
        lua_settop(running, top);
    }
    // The error goes: each one left would take a slot of the caller's, which has only a few.
    if (lua_gettop(state) > base) {
        lua_settop(state, base);
    }
}

bool TScript::DoFile(const TString& name, TString* failure) {
    lua_State* state = GetState();
    const int top = lua_gettop(state);
    if (name.IsEmpty() || !FileExists(name)) {
        return false;
    }
    TString error;
    const std::shared_ptr<TScriptCode> code = LoadScriptCode(name, GetPackagePath(), &error);
    const bool loaded = code && luaL_loadbuffer(state, code->GetCode().data(),
                                                code->GetCode().size(), name.CStr()) == 0;
    if (!loaded) {
        // The loader's message goes to the handler, in a protected call of its own: the state
        // above may be a waiting coroutine.
        const char* message = code ? lua_tostring(state, -1) : error.CStr();
        message = message != nullptr ? message : "?";
        if (failure != nullptr) {
            *failure = message;
        }
        lua_cpcall(state, &AlertMessage, const_cast<char*>(message));
        lua_settop(state, top);
        return false;
    }
    gLastAlert = TString();
    const int status = RunFunction(0, 1);
    if (status != 0) {
        Log(Format("Failed to run script %s: %d", name, status));
        if (failure != nullptr) {
            *failure = FailureText(state, status);
        }
        lua_settop(state, top);
        return false;
    }
    if (GetState() == state) {
        lua_settop(state, top);
    }
    return true;
}

// Globals are read and written raw on the thread that runs now, never on a waiting
// coroutine's stack.

TString TScript::GetGlobalString(const TString& name) {
    lua_State* state = Owner().RunningState();
    GetGlobalRaw(state, name.CStr());
    const int type = lua_type(state, -1);
    TString value =
        (type == LUA_TSTRING || type == LUA_TNUMBER) ? lua_get_tstring(state, -1) : TString();
    lua_pop(state, 1);
    return value;
}

double TScript::GetGlobalNumber(const TString& name) {
    lua_State* state = Owner().RunningState();
    GetGlobalRaw(state, name.CStr());
    const double value = lua_isnumber(state, -1) ? lua_tonumber(state, -1) : 0.0;
    lua_pop(state, 1);
    return value;
}

namespace {

// A new handle on a global of the given type, else null; the stack is left as it was.
template <typename Handle>
std::unique_ptr<Handle> GlobalHandle(lua_State* state, const TString& name, int type) {
    GetGlobalRaw(state, name.CStr());
    if (lua_type(state, -1) != type) {
        lua_pop(state, 1);
        return nullptr;
    }
    return std::make_unique<Handle>(state);
}

}  // namespace

std::unique_ptr<TLuaTable> TScript::GetGlobalTable(const TString& name) {
    return GlobalHandle<TLuaTable>(Owner().RunningState(), name, LUA_TTABLE);
}

std::unique_ptr<TLuaFunction> TScript::GetGlobalFunction(const TString& name) {
    return GlobalHandle<TLuaFunction>(Owner().RunningState(), name, LUA_TFUNCTION);
}

TVec4 TScript::PopVec4() {
    lua_State* state = GetState();
    float values[4] = {};
    if (lua_istable(state, -1)) {
        for (int i = 0; i < 4; ++i) {
            lua_rawgeti(state, -1, i + 1);
            values[i] = static_cast<float>(lua_tonumber(state, -1));
            lua_pop(state, 1);
        }
    }
    lua_pop(state, 1);
    return TVec4(values[0], values[1], values[2], values[3]);
}

void TScript::SetGlobalString(const TString& name, const TString& value) {
    lua_State* state = Owner().RunningState();
    lua_push_tstring(state, value);
    SetGlobalRaw(state, name.CStr());
}

double TScript::PopNumber() {
    lua_State* state = GetState();
    const double value = lua_isnumber(state, -1) ? lua_tonumber(state, -1) : 0.0;
    lua_pop(state, 1);
    return value;
}

TString TScript::PopString() {
    lua_State* state = GetState();
    const int type = lua_type(state, -1);
    TString value =
        (type == LUA_TSTRING || type == LUA_TNUMBER) ? lua_get_tstring(state, -1) : TString();
    lua_pop(state, 1);
    return value;
}

bool TScript::PopBool() {
    return PopBool(GetState());
}

bool TScript::PopBool(lua_State* state) {
    bool value = false;
    switch (lua_type(state, -1)) {
        case LUA_TNIL:
            break;
        case LUA_TBOOLEAN:
            value = lua_toboolean(state, -1) != 0;
            break;
        case LUA_TNUMBER:
            value = lua_tonumber(state, -1) != 0;
            break;
        case LUA_TSTRING:
            Log(Format("PopBool used on lua string %s", lua_tostring(state, -1)));
            break;
        default:
            Log(Format("PopBool used on a type that isn't a number, a boolean, or nil. (type: %d)",
                       lua_type(state, -1)));
            break;
    }
    lua_pop(state, 1);
    return value;
}

void TScript::SetPackagePath(const TString& path) {
    if (path == packagePath_) {
        return;
    }
    packagePath_ = path;
    // Set through the API, not pasted into Lua text: a quote or a backslash in the path then
    // cannot change what runs.
    lua_State* state = state_;
    GetGlobalRaw(state, LUA_LOADLIBNAME);
    if (lua_istable(state, -1)) {
        // Raw: a script's metatable on the package table runs no code here.
        lua_pushliteral(state, "path");
        lua_push_tstring(state, path);
        lua_rawset(state, -3);
    }
    lua_pop(state, 1);
}

// Value conversions of the binding mechanism.

int lua_get_int(lua_State* state, int index) {
    // The cast truncates toward zero, as the binding promises; out-of-range numbers are
    // clamped first, since converting them would be undefined.
    const double value = lua_tonumber(state, index);
    if (!(value == value)) {
        return 0;
    }
    if (value >= 2147483647.0) {
        return 2147483647;
    }
    if (value <= -2147483648.0) {
        return -2147483647 - 1;
    }
    return static_cast<int>(value);
}

float lua_get_float(lua_State* state, int index) {
    return static_cast<float>(lua_tonumber(state, index));
}

bool lua_get_bool(lua_State* state, int index) {
    return lua_toboolean(state, index) != 0;
}

void lua_push_int(lua_State* state, int value) {
    lua_pushnumber(state, static_cast<lua_Number>(value));
}

void PushFloat(lua_State* state, float value) {
    lua_pushnumber(state, static_cast<lua_Number>(value));
}

void lua_push_bool(lua_State* state, bool value) {
    lua_pushboolean(state, value ? 1 : 0);
}

namespace {

int RawTrampoline(lua_State* state) {
    TLuaRawFunction function;
    std::memcpy(&function, lua_bind::Bound(state), sizeof(function));
    const int results = function(state);
    return lua_bind::ErrorPending() ? lua_bind::RaisePending(state) : results;
}

}  // namespace

void LuaPushFunction(lua_State* state, TLuaRawFunction function, int extraUpvalues) {
    lua_bind::PushClosure(state, &function, sizeof(function), &RawTrampoline, extraUpvalues);
}

}  // namespace KS50
