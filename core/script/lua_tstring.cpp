#include "core/script/lua_tstring.h"

#include <lua.hpp>

#include "core/text/string.h"

namespace KS50 {

TString lua_get_tstring(lua_State* state, int index) {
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
