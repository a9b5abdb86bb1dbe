#include "core/script/lua_function.h"

#include <lua.hpp>

#include "core/script/script.h"

namespace KS50 {

TLuaFunction::TLuaFunction(lua_State* state) : TLuaObjectWrapper(state) {}

TLuaFunction::~TLuaFunction() = default;

int TLuaFunction::Call(int resultCount) {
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
        PushOn(script->GetState());
        return script->RunFunction(0, resultCount);
    }
    const int handler = lua_gettop(state) + 1;
    GetGlobalRaw(state, "_ALERT");
    Push();
    const int status = lua_pcall(state, 0, resultCount, handler);
    lua_remove(state, handler);
    return status;
}

}  // namespace KS50
