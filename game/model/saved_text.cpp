#include "game/model/saved_text.h"

#include <lua.hpp>

#include "core/script/lua_table.h"

std::unique_ptr<KS50::TLuaTable> saved_text_run(lua_State* state, const char* text, size_t length,
                                                const char* chunk, KS50::TString* error) {
    // Lua takes a leading ESC as the mark of a precompiled chunk; bytecode is never checked by
    // the loader and must not come from a file.
    if (length > 0 && text[0] == LUA_SIGNATURE[0]) {
        if (error != nullptr) {
            *error = "precompiled chunks are refused";
        }
        return nullptr;
    }
    const int top = lua_gettop(state);
    if (luaL_loadbuffer(state, text, length, chunk) != 0) {
        if (error != nullptr) {
            *error = lua_tostring(state, -1);
        }
        lua_settop(state, top);
        return nullptr;
    }
    lua_newtable(state);
    lua_pushvalue(state, -1);
    lua_insert(state, -3);  // environment, function, environment
    lua_setfenv(state, -2);
    if (lua_pcall(state, 0, 0, 0) != 0) {
        if (error != nullptr) {
            const char* message = lua_tostring(state, -1);
            *error = message != nullptr ? message : "error";
        }
        lua_settop(state, top);
        return nullptr;
    }
    auto environment = std::make_unique<KS50::TLuaTable>(state);  // pops it
    lua_settop(state, top);
    return environment;
}
