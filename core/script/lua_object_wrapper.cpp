#include "core/script/lua_object_wrapper.h"

#include <lua.hpp>

#include "core/script/live_handles.h"
#include "core/script/lua_tstring.h"
#include "core/script/script.h"
#include "core/text/string.h"

namespace KS50 {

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
    // of memory.
    lua_pushlightuserdata(state, this);
    lua_insert(state, -2);
    lua_rawset(state, LUA_REGISTRYINDEX);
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
