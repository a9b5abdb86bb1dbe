#include "core/window/window_style.h"

#include <lua.hpp>

#include "core/debug/log.h"
#include "core/text/format.h"

namespace KS50 {

namespace {

constexpr const char* kDefaultStyle = "gCurrentDefaultStyle";
constexpr const char* kParentKey = "parent";
// Bounds the "parent" chain: a style that names itself as its own ancestor would loop.
constexpr int kMaxStyleDepth = 64;

// Restores the stack height on every path out of a reader.
class TStackGuard {
public:
    explicit TStackGuard(lua_State* state) : state_(state), top_(lua_gettop(state)) {}
    ~TStackGuard() { lua_settop(state_, top_); }

private:
    lua_State* state_;
    int top_;
};

}  // namespace

TWindowStyle::TWindowStyle(lua_State* state, int index) : state_(state) {
    lua_pushvalue(state_, index);
    reference_ = luaL_ref(state_, LUA_REGISTRYINDEX);
}

TWindowStyle::~TWindowStyle() {
    luaL_unref(state_, LUA_REGISTRYINDEX, reference_);
}

bool TWindowStyle::Find(const char* key, bool withDefaults) const {
    lua_rawgeti(state_, LUA_REGISTRYINDEX, reference_);
    if (!lua_istable(state_, -1)) {
        lua_pop(state_, 1);
        lua_getfield(state_, LUA_GLOBALSINDEX, key);
        if (lua_isnil(state_, -1)) {
            lua_pop(state_, 1);
            return false;
        }
        return true;
    }
    // The stack holds the table last looked at.
    lua_getfield(state_, -1, key);
    if (!lua_isnil(state_, -1)) {
        lua_remove(state_, -2);
        return true;
    }
    lua_pop(state_, 1);
    if (withDefaults) {
        lua_pop(state_, 1);
        lua_getfield(state_, LUA_GLOBALSINDEX, kDefaultStyle);
    } else {
        lua_getfield(state_, -1, kParentKey);
        lua_remove(state_, -2);
    }
    for (int depth = 0; depth < kMaxStyleDepth && lua_istable(state_, -1); ++depth) {
        lua_getfield(state_, -1, key);
        if (!lua_isnil(state_, -1)) {
            lua_remove(state_, -2);
            return true;
        }
        lua_pop(state_, 1);
        lua_getfield(state_, -1, kParentKey);
        lua_remove(state_, -2);
    }
    lua_pop(state_, 1);
    return false;
}

double TWindowStyle::GetNumber(const char* key, double fallback) const {
    TStackGuard guard(state_);
    return Find(key, true) ? lua_tonumber(state_, -1) : fallback;
}

int TWindowStyle::GetInt(const char* key, int fallback) const {
    TStackGuard guard(state_);
    return Find(key, true) ? static_cast<int>(lua_tonumber(state_, -1)) : fallback;
}

TString TWindowStyle::GetString(const char* key, const TString& fallback) const {
    TStackGuard guard(state_);
    if (!Find(key, true)) {
        return fallback;
    }
    size_t length = 0;
    const char* text = lua_isstring(state_, -1) ? lua_tolstring(state_, -1, &length) : nullptr;
    return text != nullptr ? TString(text, static_cast<int>(length)) : TString();
}

bool TWindowStyle::GetBool(const char* key, bool fallback) const {
    TStackGuard guard(state_);
    if (!Find(key, true)) {
        return fallback;
    }
    switch (lua_type(state_, -1)) {
        case LUA_TBOOLEAN:
            return lua_toboolean(state_, -1) != 0;
        case LUA_TNUMBER:
            return lua_tonumber(state_, -1) != 0;
        case LUA_TSTRING:
            Log(Format("PopBool used on lua string %s", lua_tostring(state_, -1)));
            return false;
        default:
            Log(Format("PopBool used on a type that isn't a number, a boolean, or nil. (type: %d)",
                       lua_type(state_, -1)));
            return false;
    }
}

}  // namespace KS50
