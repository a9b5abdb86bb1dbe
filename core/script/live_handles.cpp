#include "core/script/live_handles.h"

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>

namespace KS50 {

#ifndef NDEBUG

namespace {

// Registry key of a state's count: the address of this byte. The count is a userdata's block,
// so it lives exactly as long as the state, and its finalizer checks it when the state closes
// (the registry holds it until then).
const char kLiveHandlesKey = 0;

// "__gc" of the count. A handle that went uncounted (no room to make the count) and was then
// deleted after another made it leaves the count below zero: that hides nothing worse than a
// leak, so only a count above zero stops the close.
int CheckNoLiveHandles(lua_State* state) {
    const int* count = static_cast<const int*>(lua_touserdata(state, 1));
    if (count != nullptr && *count > 0) {
        std::fprintf(stderr,
                     "A Lua state closed with %d handle(s) on its values still alive "
                     "(TLuaObjectWrapper, TLuaFunction, TLuaTable): each would touch the freed "
                     "state when deleted. Delete them before the state closes.\n",
                     *count);
        std::abort();
    }
    return 0;
}

// The state's count; null when it has none yet.
int* FindCount(lua_State* state) {
    lua_pushlightuserdata(state, const_cast<char*>(&kLiveHandlesKey));
    lua_rawget(state, LUA_REGISTRYINDEX);
    auto* count = static_cast<int*>(lua_touserdata(state, -1));
    lua_pop(state, 1);
    return count;
}

// The state's count, made when it has none; null when the stack has no room to make it.
int* MakeCount(lua_State* state) {
    if (int* count = FindCount(state)) {
        return count;
    }
    if (!lua_checkstack(state, 4)) {
        return nullptr;
    }
    lua_pushlightuserdata(state, const_cast<char*>(&kLiveHandlesKey));
    auto* count = static_cast<int*>(lua_newuserdata(state, sizeof(int)));
    *count = 0;
    lua_newtable(state);
    lua_pushcfunction(state, &CheckNoLiveHandles);
    lua_setfield(state, -2, "__gc");
    lua_pushboolean(state, 0);
    lua_setfield(state, -2, "__metatable");
    lua_setmetatable(state, -2);
    lua_rawset(state, LUA_REGISTRYINDEX);
    return count;
}

}  // namespace

void CountLiveHandles(lua_State* state) {
    MakeCount(state);
}

void AddLiveHandle(lua_State* state) {
    if (int* count = MakeCount(state)) {
        ++*count;
    }
}

void RemoveLiveHandle(lua_State* state) {
    if (int* count = FindCount(state)) {
        --*count;
    }
}

#else

void CountLiveHandles(lua_State* /*state*/) {}
void AddLiveHandle(lua_State* /*state*/) {}
void RemoveLiveHandle(lua_State* /*state*/) {}

#endif

}  // namespace KS50
