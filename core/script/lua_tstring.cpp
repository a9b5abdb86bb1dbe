#include "core/script/lua_tstring.h"

#include <lua.hpp>

#include <cstdio>

#include "core/text/string.h"

namespace KS50 {

TString lua_get_tstring(lua_State* state, int index) {
    // A number is written here, as Lua writes it, rather than by lua_tolstring: that makes a
    // string on the state, a block a state at its limit refuses, raising past the caller's
    // frames and the texts they hold (the arguments of a bound function already read).
    if (lua_type(state, index) == LUA_TNUMBER) {
        char text[LUAI_MAXNUMBER2STR];
        std::snprintf(text, sizeof(text), LUA_NUMBER_FMT, lua_tonumber(state, index));
        return TString(text);
    }
    size_t length = 0;
    const char* bytes = lua_tolstring(state, index, &length);
    if (!bytes)
        return TString();
    return TString(bytes, int(length));
}

void lua_push_tstring(lua_State* state, const TString& text) {
    lua_pushlstring(state, text.CStr(), size_t(text.ByteLength()));
}

}  // namespace KS50
