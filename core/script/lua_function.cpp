#include "core/script/lua_function.h"

#include <lua.hpp>

#include "core/debug/log.h"
#include "core/script/script.h"
#include "core/script/script_limits.h"

namespace KS50 {

TLuaFunction::TLuaFunction(lua_State* state) : TLuaObjectWrapper(state) {}

TLuaFunction::~TLuaFunction() = default;

int TLuaFunction::Call(int resultCount) {
    if (dropped_) {
        return -1;
    }
    // The call may be handed to the script's message loop, which runs it at once: a stop in
    // either place shows in the count.
    const TScriptLimits* limits = TScriptLimits::Of(GetState());
    const unsigned stops = limits != nullptr ? limits->GetStopCount() : 0;
    int status;
    {
        // Native code calls back with its own objects in hand (an entity, a timer, a film).
        TNativeReadScope callback;
        status = CallOnce(resultCount);
    }
    if (limits != nullptr && limits->GetStopCount() != stops) {
        dropped_ = true;
        Log("A script function stopped for its time is not called again");
    }
    return status;
}

int TLuaFunction::CallOnce(int resultCount) {
    lua_State* state = GetState();
    Push();
    const bool isFunction = lua_isfunction(state, -1);
    lua_pop(state, 1);
    if (!isFunction) {
        return -1;
    }
    TScript* script = GetScript();
    if (script != nullptr) {
        // Pushed where the script reads its calls from; while its coroutine waits that is the
        // coroutine's stack, and RunFunction moves the call off it before anything runs.
        lua_State* const on = script->GetState();
        const int top = lua_gettop(on);
        PushOn(on);
        const int status = script->RunFunction(0, resultCount);
        // The handler has reported the error; its value would otherwise stay behind, one more
        // on every failed call, until the stack overflows. A call that ended the thread it was
        // made on left the value on a thread nobody runs again.
        if (status != 0 && script->GetState() == on && lua_gettop(on) > top) {
            lua_settop(on, top);
        }
        return status;
    }
    const int handler = lua_gettop(state) + 1;
    PushAlertHandler(state);
    Push();
    const int status = lua_pcall(state, 0, resultCount, handler);
    if (status != 0) {
        lua_settop(state, handler);  // the error value goes: _ALERT has reported it
    }
    lua_remove(state, handler);
    return status;
}

}  // namespace KS50
