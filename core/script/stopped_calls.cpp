#include "core/script/stopped_calls.h"

#include <lua.hpp>

#include "core/debug/log.h"
#include "core/script/lua_object_wrapper.h"
#include "core/script/script_limits.h"

namespace KS50 {

namespace {

// Registry key of the set of stopped functions, weak in its keys: a function nothing else
// holds goes, and its entry with it.
const char kStoppedKey = 0;

// (key, function): the function anchored under the watch's key while its call runs, so that
// it can be named once the call has consumed it.
int AnchorFunction(lua_State* state) {
    lua_settop(state, 2);
    lua_rawset(state, LUA_REGISTRYINDEX);
    return 0;
}

// The set's values: a function remembered, and one whose refusal was told.
constexpr int kRemembered = 0;
constexpr int kTold = 1;

// (key): the function anchored under the key joins the set of stopped functions.
int RememberFunction(lua_State* state) {
    lua_settop(state, 1);
    lua_pushlightuserdata(state, const_cast<char*>(&kStoppedKey));
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        lua_newtable(state);
        lua_newtable(state);
        lua_pushliteral(state, "k");
        lua_setfield(state, -2, "__mode");
        lua_setmetatable(state, -2);
        lua_pushlightuserdata(state, const_cast<char*>(&kStoppedKey));
        lua_pushvalue(state, -2);
        lua_rawset(state, LUA_REGISTRYINDEX);
    }
    lua_pushvalue(state, 1);
    lua_rawget(state, LUA_REGISTRYINDEX);
    lua_pushboolean(state, kRemembered);
    lua_rawset(state, -3);
    return 0;
}

// Whether the function on top (popped) was stopped before. Its first refusal is logged: a file
// or a command stopped once is never called again anyway, and says nothing more.
bool WasStopped(lua_State* state) {
    lua_pushlightuserdata(state, const_cast<char*>(&kStoppedKey));
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (!lua_istable(state, -1)) {
        lua_pop(state, 2);
        return false;
    }
    lua_insert(state, -2);
    lua_pushvalue(state, -1);
    lua_rawget(state, -3);
    const bool stopped = !lua_isnil(state, -1);
    if (stopped && lua_toboolean(state, -1) == kRemembered) {
        // The key is in the table already: the set makes no block.
        lua_pop(state, 1);
        lua_pushboolean(state, kTold);
        lua_rawset(state, -3);
        lua_pop(state, 1);
        Log(TStoppedCallWatch::kRefusedLine);
        return true;
    }
    lua_pop(state, 3);
    return stopped;
}

}  // namespace

TStoppedCallWatch::TStoppedCallWatch(lua_State* caller, lua_State* running, int argumentCount)
    : running_(running), limits_(TScriptLimits::Of(running)) {
    const int function = lua_gettop(caller) - argumentCount;
    // Only a script's own functions loop; a native one is stopped in the script around it.
    if (limits_ == nullptr || function < 1 || lua_type(caller, function) != LUA_TFUNCTION ||
        lua_iscfunction(caller, function)) {
        return;
    }
    lua_pushvalue(caller, function);
    lua_xmove(caller, running, 1);
    lua_pushvalue(running, -1);
    if (WasStopped(running)) {
        lua_pop(running, 1);
        refused_ = true;
        return;
    }
    // Refused (the state at its limit), the call goes on unwatched.
    if (!PushKeptFunction(running, &AnchorFunction)) {
        lua_pop(running, 1);
        return;
    }
    lua_insert(running, -2);
    lua_pushlightuserdata(running, this);
    lua_insert(running, -2);
    watching_ = lua_pcall(running, 2, 0, 0) == 0;
    if (!watching_) {
        lua_pop(running, 1);
    }
    stops_ = limits_->GetStopCount();
}

TStoppedCallWatch::~TStoppedCallWatch() {
    if (!watching_) {
        return;
    }
    if (limits_->GetStopCount() != stops_) {
        // Made as the framework's own: a state the stopped function left at its limit must not
        // refuse the entry that keeps it from running again.
        TScriptLimits::TOwnBlocks own(running_);
        if (PushKeptFunction(running_, &RememberFunction)) {
            lua_pushlightuserdata(running_, this);
            if (lua_pcall(running_, 1, 0, 0) != 0) {
                lua_pop(running_, 1);
            }
        }
    }
    // Clearing an entry makes no block.
    lua_pushlightuserdata(running_, this);
    lua_pushnil(running_);
    lua_rawset(running_, LUA_REGISTRYINDEX);
}

}  // namespace KS50
