#include "core/script/coroutine_library.h"

#include <lua.hpp>

#include "core/script/script.h"
#include "core/script/script_limits.h"

namespace KS50 {

namespace {

// Whether the run of `state`'s script has been stopped for its time: the error that stopped it
// then passes through every protected call, so that no loop around one can run on.
bool IsStopped(lua_State* state) {
    const TScriptLimits* limits = TScriptLimits::Of(state);
    return limits != nullptr && limits->IsStopped();
}

enum TCoroutineStatus { kRunning, kSuspended, kNormal, kDead };
const char* const kStatusNames[] = {"running", "suspended", "normal", "dead"};

TCoroutineStatus StatusOf(lua_State* state, lua_State* coroutine) {
    if (state == coroutine) {
        return kRunning;
    }
    switch (lua_status(coroutine)) {
        case LUA_YIELD:
            return kSuspended;
        case 0: {
            lua_Debug record;
            if (lua_getstack(coroutine, 0, &record) > 0) {
                return kNormal;  // it has active calls: it resumed another or waits on a fiber
            }
            return lua_gettop(coroutine) == 0 ? kDead : kSuspended;
        }
        default:
            return kDead;
    }
}

// Lua 5.1's auxresume, with the running thread recorded on the state's script while the
// coroutine runs. Returns the result count, or -1 with the error value on top.
int ResumeCoroutine(lua_State* state, lua_State* coroutine, int argumentCount) {
    const TCoroutineStatus status = StatusOf(state, coroutine);
    if (!lua_checkstack(coroutine, argumentCount)) {
        luaL_error(state, "too many arguments to resume");
    }
    if (TScript::IsEnding(state)) {
        TScript::RaiseEnding(state);
    }
    if (status != kSuspended) {
        lua_pushfstring(state, "cannot resume %s coroutine", kStatusNames[status]);
        return -1;
    }
    lua_xmove(state, coroutine, argumentCount);
    lua_setlevel(state, coroutine);  // nested native calls keep counting toward Lua's limit
    TScript* script = TScript::FromState(state);
    lua_State* resumer = script != nullptr ? script->SetRunningState(coroutine) : nullptr;
    const int result = lua_resume(coroutine, argumentCount);
    if (script != nullptr) {
        script->SetRunningState(resumer);
    }
    if (result != 0 && result != LUA_YIELD) {
        if (TScript::IsEnding(state)) {
            TScript::RaiseEnding(state);
        }
        if (IsStopped(state)) {
            TScriptLimits::RaiseStopped(state);
        }
        lua_xmove(coroutine, state, 1);
        return -1;
    }
    const int resultCount = lua_gettop(coroutine);
    if (!lua_checkstack(state, resultCount + 1)) {
        luaL_error(state, "too many results to resume");
    }
    lua_xmove(coroutine, state, resultCount);
    return resultCount;
}

int Resume(lua_State* state) {
    lua_State* coroutine = lua_tothread(state, 1);
    luaL_argcheck(state, coroutine != nullptr, 1, "coroutine expected");
    const int result = ResumeCoroutine(state, coroutine, lua_gettop(state) - 1);
    if (result < 0) {
        lua_pushboolean(state, 0);
        lua_insert(state, -2);
        return 2;
    }
    lua_pushboolean(state, 1);
    lua_insert(state, -(result + 1));
    return result + 1;
}

int CallWrapped(lua_State* state) {
    lua_State* coroutine = lua_tothread(state, lua_upvalueindex(1));
    const int result = ResumeCoroutine(state, coroutine, lua_gettop(state));
    if (result < 0) {
        if (lua_isstring(state, -1)) {
            luaL_where(state, 1);
            lua_insert(state, -2);
            lua_concat(state, 2);
        }
        lua_error(state);
    }
    return result;
}

int Wrap(lua_State* state) {
    luaL_argcheck(state, lua_isfunction(state, 1) && !lua_iscfunction(state, 1), 1,
                  "Lua function expected");
    lua_State* coroutine = lua_newthread(state);
    lua_pushvalue(state, 1);
    lua_xmove(state, coroutine, 1);
    lua_pushcclosure(state, &CallWrapped, 1);
    return 1;
}

int Yield(lua_State* state) {
    TLuaThread* fiber = TLuaThread::RunningFiber();
    if (fiber != nullptr && state == fiber->GetState()) {
        return fiber->YieldFiber(state, lua_gettop(state));
    }
    if (lua_pushthread(state) != 0) {
        return luaL_error(state, "attempt to yield from outside a coroutine");
    }
    lua_pop(state, 1);
    return lua_yield(state, lua_gettop(state));
}

}  // namespace

// Lua 5.1's pcall and xpcall, part of the run they are made in, except that the ending error of
// a coroutine whose script is deleted, and the error of a run stopped for its time, pass
// through them. The called function's
// results may fill the room a native function has, so the status is given room of its own. Results
// past the most a native function may hold (a Lua function can return that many) leave none: the
// call then answers as a failure, since pcall must not raise itself.
int ProtectedCallResults(lua_State* state, int status) {
    if (status != 0 && TScript::IsEnding(state)) {
        return TScript::RaiseEnding(state);
    }
    if (status != 0 && IsStopped(state)) {
        return TScriptLimits::RaiseStopped(state);
    }
    if (!lua_checkstack(state, 1)) {
        lua_settop(state, 0);
        lua_pushboolean(state, 0);
        lua_pushliteral(state, "too many results to return");
        return 2;
    }
    lua_pushboolean(state, status == 0);
    lua_insert(state, 1);
    return lua_gettop(state);
}

namespace {

int ProtectedCall(lua_State* state) {
    luaL_checkany(state, 1);
    TScriptLimits::MarkScriptCall();
    return ProtectedCallResults(state, lua_pcall(state, lua_gettop(state) - 1, LUA_MULTRET, 0));
}

// The handler of xpcall, with the script's own handler as upvalue. The ending error and the
// stop are raised with no handler run for them; should one come here all the same, it passes
// unchanged and the script's handler runs no code.
int CallHandler(lua_State* state) {
    if (TScript::IsEnding(state) || IsStopped(state)) {
        return 1;
    }
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, 1);
    return 1;
}

int ProtectedCallWithHandler(lua_State* state) {
    luaL_checkany(state, 2);
    lua_settop(state, 2);
    lua_pushcclosure(state, &CallHandler, 1);
    lua_insert(state, 1);  // the handler goes below the function
    TScriptLimits::MarkScriptCall();
    const int status = lua_pcall(state, 0, LUA_MULTRET, 1);
    lua_remove(state, 1);
    return ProtectedCallResults(state, status);
}

}  // namespace

void InstallCoroutineFunctions(lua_State* state) {
    lua_pushcfunction(state, &ProtectedCall);
    lua_setfield(state, LUA_GLOBALSINDEX, "pcall");
    lua_pushcfunction(state, &ProtectedCallWithHandler);
    lua_setfield(state, LUA_GLOBALSINDEX, "xpcall");
    lua_getfield(state, LUA_GLOBALSINDEX, "coroutine");
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    const luaL_Reg functions[] = {{"resume", &Resume}, {"wrap", &Wrap}, {"yield", &Yield}};
    for (const luaL_Reg& function : functions) {
        lua_pushcfunction(state, function.func);
        lua_setfield(state, -2, function.name);
    }
    lua_pop(state, 1);
}

}  // namespace KS50
