#include "core/script/lua_object_wrapper.h"

#include <lua.hpp>

#include "core/script/live_handles.h"
#include "core/script/lua_tstring.h"
#include "core/script/script.h"
#include "core/script/script_limits.h"
#include "core/text/string.h"

namespace KS50 {

namespace {

// value, key -> registry[key] = value.
int AnchorValue(lua_State* state) {
    lua_insert(state, 1);
    lua_rawset(state, LUA_REGISTRYINDEX);
    return 0;
}

}  // namespace

namespace {

// The function to keep, read by MakeKeptFunction.
struct kept_function {
    lua_CFunction function;
};

int MakeKeptFunction(lua_State* state) {
    const auto* kept = static_cast<const kept_function*>(lua_touserdata(state, 1));
    lua_pushlightuserdata(state, reinterpret_cast<void*>(kept->function));
    lua_pushcfunction(state, kept->function);
    lua_rawset(state, LUA_REGISTRYINDEX);
    return 0;
}

}  // namespace

bool PushKeptFunction(lua_State* state, lua_CFunction function) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        lua_pushlightuserdata(state, reinterpret_cast<void*>(function));
        lua_rawget(state, LUA_REGISTRYINDEX);
        if (lua_isfunction(state, -1)) {
            return true;
        }
        lua_pop(state, 1);
        kept_function kept{function};
        if (attempt == 0 && lua_cpcall(state, &MakeKeptFunction, &kept) != 0) {
            lua_pop(state, 1);
            return false;
        }
    }
    return false;
}

namespace {

int ReleaseProtected(lua_State* state) {
    luaL_unref(state, LUA_REGISTRYINDEX, *static_cast<const int*>(lua_touserdata(state, 1)));
    return 0;
}

}  // namespace

void ReleaseReference(lua_State* state, int reference) {
    if (reference < 0) {
        return;  // LUA_NOREF and LUA_REFNIL name nothing held
    }
    // Part of the run it is made in: outside every run it has the room kept for native code.
    TScriptLimits::MarkScriptCall();
    if (lua_cpcall(state, &ReleaseProtected, &reference) != 0) {
        lua_pop(state, 1);
    }
}

// A bare state (no script) has no record of its main thread, so the handle keeps the thread
// it was given.
TLuaObjectWrapper::TLuaObjectWrapper(lua_State* state)
    : state_(state), script_(TScript::FromState(state)) {
    if (script_ != nullptr) {
        state_ = script_->GetMainState();
    }
    Anchor(state);
}

TLuaObjectWrapper::TLuaObjectWrapper(const TLuaObjectWrapper& other, TCopy)
    : state_(other.state_), script_(other.script_) {
    lua_State* state = GetState();
    other.PushOn(state);
    Anchor(state);
}

// Every handle is counted on its state until it is deleted (live_handles.h): one that outlives
// its state stops the program where the state closes.
TLuaObjectWrapper::~TLuaObjectWrapper() {
    lua_State* state = GetState();
    RemoveLiveHandle(state);
    lua_pushlightuserdata(state, this);
    lua_pushnil(state);
    lua_rawset(state, LUA_REGISTRYINDEX);
}

void TLuaObjectWrapper::Anchor(lua_State* state) {
    // The registry has no metatable: a raw set cannot run code or raise anything but a lack
    // of memory. Inside a script's run a block may be refused, and the handle is made in native
    // code holding values with destructors (its own block among them), so the set is made in a
    // protected call. Refused, the handle names nil, as a handle on a missing value does.
    if (!PushKeptFunction(state, &AnchorValue)) {
        lua_pop(state, 1);
        AddLiveHandle(state);
        return;
    }
    lua_insert(state, -2);
    lua_pushlightuserdata(state, this);
    if (lua_pcall(state, 2, 0, 0) != 0) {
        lua_pop(state, 1);
    }
    AddLiveHandle(state);
}

lua_State* TLuaObjectWrapper::GetState() const {
    return script_ != nullptr ? script_->RunningState() : state_;
}

void TLuaObjectWrapper::Push() const {
    PushOn(GetState());
}

void TLuaObjectWrapper::PushOn(lua_State* state) const {
    lua_pushlightuserdata(state, const_cast<TLuaObjectWrapper*>(this));
    lua_rawget(state, LUA_REGISTRYINDEX);
}

TString TLuaObjectWrapper::ToString() const {
    lua_State* state = GetState();
    Push();
    // lua_get_tstring would turn a number on the stack into text; this is our own copy.
    TString text = lua_isstring(state, -1) ? lua_get_tstring(state, -1) : TString();
    lua_pop(state, 1);
    return text;
}

bool TLuaObjectWrapper::IsString() const {
    lua_State* state = GetState();
    Push();
    const bool isString = lua_isstring(state, -1) != 0;
    lua_pop(state, 1);
    return isString;
}

bool TLuaObjectWrapper::IsTable() const {
    lua_State* state = GetState();
    Push();
    const bool isTable = lua_istable(state, -1);
    lua_pop(state, 1);
    return isTable;
}

bool TLuaObjectWrapper::RegisterWithScript() {
    if (script_ == nullptr) {
        return false;
    }
    script_->AddWrapper(std::unique_ptr<TLuaObjectWrapper>(this));
    return true;
}

TLuaStackGuard::TLuaStackGuard(lua_State* state) : state_(state), top_(lua_gettop(state)) {}

TLuaStackGuard::~TLuaStackGuard() {
    lua_settop(state_, top_);
}

}  // namespace KS50
