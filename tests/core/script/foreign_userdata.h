// A userdata of no kind the natives know: scripts cannot make one (they have no newproxy), so a
// test that hands natives a foreign userdata makes it here.
#pragma once

#include <lua.hpp>

namespace KS50::test {

// Sets the global `name` to a userdata with an empty metatable of its own.
inline void SetForeignUserdata(lua_State* state, const char* name) {
    lua_newuserdata(state, 1);
    lua_newtable(state);
    lua_setmetatable(state, -2);
    lua_setfield(state, LUA_GLOBALSINDEX, name);
}

}  // namespace KS50::test
