#include "core/script/lua_bind.h"

#include <new>
#include <string>

namespace KS50 {

namespace {

const char kBoundMetatable[] = "ks50.boundObject";
// Static storage, not a frame's: nothing is left behind when the error unwinds.
thread_local bool errorPending = false;
thread_local std::string pendingError;

}  // namespace

void RaiseAfterCall(const TString& text) {
    pendingError.assign(text.CStr(), static_cast<size_t>(text.ByteLength()));
    errorPending = true;
}

namespace lua_bind {

namespace {

// Registry key of a text result made inside its protected call: the address of this byte.
const char kResultKey = 0;

int MakeResultText(lua_State* state) {
    const auto* text = static_cast<const TString*>(lua_touserdata(state, 1));
    lua_pushlightuserdata(state, const_cast<char*>(&kResultKey));
    lua_push_tstring(state, *text);
    lua_rawset(state, LUA_REGISTRYINDEX);
    return 0;
}

}  // namespace

void PushResultText(lua_State* state, const TString& text) {
    if (lua_cpcall(state, &MakeResultText, const_cast<TString*>(&text)) != 0) {
        RaiseAfterCall(lua_isstring(state, -1) ? lua_tostring(state, -1) : "an error");
        lua_pop(state, 1);
        lua_pushnil(state);
        return;
    }
    // Reading the entry back and clearing it make no block.
    lua_pushlightuserdata(state, const_cast<char*>(&kResultKey));
    lua_rawget(state, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(state, const_cast<char*>(&kResultKey));
    lua_pushnil(state);
    lua_rawset(state, LUA_REGISTRYINDEX);
}

bool ErrorPending() {
    return errorPending;
}

int RaisePending(lua_State* state) {
    if (!errorPending) {
        return 0;
    }
    errorPending = false;
    luaL_where(state, 1);
    lua_pushlstring(state, pendingError.data(), pendingError.size());
    pendingError.clear();
    lua_concat(state, 2);
    return lua_error(state);
}

void PushBoundUserdata(lua_State* state, const TLuaBindable* object, const void* payload,
                       std::size_t size) {
    // The metatable marks the userdata as one made here (IsBoundTo). It has no "__gc": the
    // header is plain bytes, with nothing to let go of.
    if (luaL_newmetatable(state, kBoundMetatable) != 0) {
        lua_pushboolean(state, 0);
        lua_setfield(state, -2, "__metatable");
    }
    void* block = lua_newuserdata(state, kBoundPayload + size);
    new (block) TBoundHeader{object->GetLuaHandle()};
    if (size != 0) {
        std::memcpy(static_cast<char*>(block) + kBoundPayload, payload, size);
    }
    lua_insert(state, -2);
    lua_setmetatable(state, -2);
}

bool IsBoundTo(lua_State* state, int index, const TLuaBindable* object) {
    if (!lua_iscfunction(state, index) || lua_getupvalue(state, index, 1) == nullptr) {
        return false;
    }
    bool ours = false;
    if (lua_getmetatable(state, -1)) {
        luaL_getmetatable(state, kBoundMetatable);
        ours = lua_rawequal(state, -1, -2) != 0;
        lua_pop(state, 2);
    }
    if (ours) {
        ours =
            static_cast<TBoundHeader*>(lua_touserdata(state, -1))->handle == object->GetLuaHandle();
    }
    lua_pop(state, 1);
    return ours;
}

TLuaBindable* BoundTarget(lua_State* state) {
    auto* header = static_cast<TBoundHeader*>(Bound(state));
    TLuaBindable* target = header != nullptr ? TLuaBindable::Find(header->handle) : nullptr;
    if (target == nullptr) {
        luaL_error(state, "a native function was called after its object was destroyed");
    }
    return target;
}

}  // namespace lua_bind

}  // namespace KS50
