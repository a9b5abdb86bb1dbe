#include "core/window/window_style.h"

#include <lua.hpp>

#include "core/debug/log.h"
#include "core/script/lua_function.h"
#include "core/script/script_limits.h"
#include "core/script/lua_table.h"
#include "core/script/lua_tstring.h"
#include "core/script/script.h"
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

// table, key (a light userdata holding the text) -> table[key], run protected because
// metatables take part; the key's string is made inside too, where a refusal of memory raises.
int IndexOf(lua_State* state) {
    lua_pushstring(state, static_cast<const char*>(lua_touserdata(state, 2)));
    lua_gettable(state, 1);
    return 1;
}

// value -> a reference to it in the registry.
int ReferenceOf(lua_State* state) {
    lua_pushinteger(state, luaL_ref(state, LUA_REGISTRYINDEX));
    return 1;
}

// Pops the value on top and anchors it in the registry; LUA_NOREF (which names nil) when the
// registry could not grow. Protected: a style is made by native code holding texts.
int Reference(lua_State* state) {
    if (!PushKeptFunction(state, &ReferenceOf)) {
        lua_pop(state, 1);
        return LUA_NOREF;
    }
    lua_insert(state, -2);
    if (lua_pcall(state, 1, 1, 0) != 0) {
        lua_pop(state, 1);
        return LUA_NOREF;
    }
    const int reference = static_cast<int>(lua_tointeger(state, -1));
    lua_pop(state, 1);
    return reference;
}

}  // namespace

// The nearest frame of Lua code that has a line: a description file, not the stripped library
// it calls through.
TString ScriptPosition(lua_State* state) {
    lua_Debug record;
    for (int level = 0; lua_getstack(state, level, &record); ++level) {
        if (lua_getinfo(state, "Sl", &record) && record.currentline > 0) {
            return Format("%s:%d", record.short_src, record.currentline);
        }
    }
    return "?";
}

TWindowStyle::TWindowStyle(lua_State* state, int index) : state_(state) {
    lua_pushvalue(state_, index);
    reference_ = Reference(state_);
}

TWindowStyle::TWindowStyle(const TLuaTable& description) : state_(description.GetState()) {
    description.PushOn(state_);
    reference_ = Reference(state_);
}

TWindowStyle::~TWindowStyle() {
    ReleaseReference(state_, reference_);
}

bool TWindowStyle::Index(const char* key) const {
    // Protected even for a table without a metatable: making the key's string may be refused.
    if (!PushKeptFunction(state_, &IndexOf)) {
        lua_pop(state_, 1);
        return false;
    }
    lua_insert(state_, -2);
    lua_pushlightuserdata(state_, const_cast<char*>(key));
    // A window reading its style holds itself and its parent across the read.
    TNativeReadScope read;
    TScriptLimits::JoinOpenRun(state_);
    if (lua_pcall(state_, 2, 1, 0) != 0) {
        Log(Format("Window style: looking up %s raised %s", Describe(key),
                   lua_isstring(state_, -1) ? lua_tostring(state_, -1) : "an error"));
        lua_pop(state_, 1);
        return false;
    }
    return true;
}

bool TWindowStyle::Find(const char* key, bool withDefaults) const {
    lua_rawgeti(state_, LUA_REGISTRYINDEX, reference_);
    if (!lua_istable(state_, -1)) {
        lua_pop(state_, 1);
        // Globals are looked up like any table: a script's guard on them can raise.
        lua_pushvalue(state_, LUA_GLOBALSINDEX);
        if (!Index(key)) {
            return false;
        }
        if (lua_isnil(state_, -1)) {
            lua_pop(state_, 1);
            return false;
        }
        return true;
    }
    // The stack holds the table last looked at.
    lua_pushvalue(state_, -1);
    if (!Index(key)) {
        lua_pop(state_, 1);
        return false;
    }
    if (!lua_isnil(state_, -1)) {
        lua_remove(state_, -2);
        return true;
    }
    lua_pop(state_, 1);
    if (withDefaults) {
        lua_pop(state_, 1);
        lua_pushvalue(state_, LUA_GLOBALSINDEX);
        if (!Index(kDefaultStyle)) {
            return false;
        }
    } else if (!Index(kParentKey)) {
        return false;
    }
    // Tables seen so far, to stop at a chain that comes back on itself; kept here rather than
    // in a Lua table, which a look-up would have to make where nothing catches a refusal.
    const void* seenTables[kMaxStyleDepth] = {};
    lua_pushnil(state_);  // keeps the stack's shape of a seen-table below the current one
    lua_insert(state_, -2);
    for (int depth = 0; lua_istable(state_, -1); ++depth) {
        const void* table = lua_topointer(state_, -1);
        bool seen = false;
        for (int i = 0; i < depth && i < kMaxStyleDepth; ++i) {
            seen = seen || seenTables[i] == table;
        }
        if (seen || depth >= kMaxStyleDepth) {
            Log(Format("Window style: the parent chain for %s %s", Describe(key),
                       seen ? "comes back on itself" : "is too long"));
            break;
        }
        seenTables[depth] = table;
        lua_pushvalue(state_, -1);
        if (!Index(key)) {
            break;
        }
        if (!lua_isnil(state_, -1)) {
            lua_remove(state_, -2);
            lua_remove(state_, -2);
            return true;
        }
        lua_pop(state_, 1);
        if (!Index(kParentKey)) {
            lua_pop(state_, 1);
            return false;
        }
    }
    lua_pop(state_, 2);
    return false;
}

TString TWindowStyle::Describe(const char* key) const {
    TString window;
    lua_rawgeti(state_, LUA_REGISTRYINDEX, reference_);
    if (lua_istable(state_, -1)) {
        // Raw: this runs when a look-up raised, and must not raise again.
        lua_pushliteral(state_, "typename");
        lua_rawget(state_, -2);
        lua_pushliteral(state_, "name");
        lua_rawget(state_, -3);
        window = Format("%s '%s'", lua_isstring(state_, -2) ? lua_tostring(state_, -2) : "?",
                        lua_isstring(state_, -1) ? lua_tostring(state_, -1) : "");
        lua_pop(state_, 2);
    }
    lua_pop(state_, 1);
    return Format("'%s' of window %s (%s)", key, window, ScriptPosition(state_));
}

double TWindowStyle::GetNumber(const char* key, double fallback) const {
    TStackGuard guard(state_);
    if (!Find(key, true)) {
        return fallback;
    }
    if (!lua_isnumber(state_, -1)) {
        Log(Format("Window style: %s is no number", Describe(key)));
        return 0;
    }
    return lua_tonumber(state_, -1);
}

int TWindowStyle::GetInt(const char* key, int fallback) const {
    const double value = GetNumber(key, fallback);
    // Out-of-range values would be undefined to convert; layout codes are far inside.
    if (!(value > -2147483648.0 && value < 2147483648.0)) {
        return 0;
    }
    return static_cast<int>(value);
}

TString TWindowStyle::GetString(const char* key, const TString& fallback) const {
    TStackGuard guard(state_);
    if (!Find(key, true)) {
        return fallback;
    }
    return lua_get_tstring(state_, -1);  // a number's text is made without a block
}

bool TWindowStyle::GetBool(const char* key, bool fallback) const {
    TStackGuard guard(state_);
    if (!Find(key, true)) {
        return fallback;
    }
    return TScript::PopBool(state_);
}

TVec4 TWindowStyle::GetVec4(const char* key, const TVec4& fallback) const {
    TStackGuard guard(state_);
    if (!Find(key, true)) {
        return fallback;
    }
    float values[4] = {};
    if (lua_istable(state_, -1)) {
        for (int i = 0; i < 4; ++i) {
            lua_rawgeti(state_, -1, i + 1);
            values[i] = static_cast<float>(lua_tonumber(state_, -1));
            lua_pop(state_, 1);
        }
    } else {
        Log(Format("Window style: %s is no table of four numbers", Describe(key)));
    }
    return TVec4(values[0], values[1], values[2], values[3]);
}

std::unique_ptr<TLuaTable> TWindowStyle::GetTable(const char* key) const {
    TStackGuard guard(state_);
    if (!Find(key, true)) {
        return nullptr;
    }
    return std::make_unique<TLuaTable>(state_);
}

std::unique_ptr<TLuaFunction> TWindowStyle::GetFunction(const char* key) const {
    TStackGuard guard(state_);
    if (!Find(key, true)) {
        return nullptr;
    }
    return std::make_unique<TLuaFunction>(state_);
}

}  // namespace KS50
