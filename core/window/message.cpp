#include "core/window/message.h"

#include <lua.hpp>

#include <cstring>

#include "core/script/lua_tstring.h"

namespace KS50 {

namespace {

const char kMessageMetatable[] = "lhMessageMetatable";

// The pointer slot of a message userdata; null for any other value. The metatable is checked
// because "__gc" and "__index" can be handed some other userdata (through the debug library).
TMessage** MessageSlot(lua_State* state, int index) {
    void* block = lua_touserdata(state, index);
    if (block == nullptr || lua_islightuserdata(state, index) || !lua_getmetatable(state, index)) {
        return nullptr;
    }
    lua_getfield(state, LUA_REGISTRYINDEX, kMessageMetatable);
    const bool ours = lua_rawequal(state, -1, -2) != 0;
    lua_pop(state, 2);
    return ours ? static_cast<TMessage**>(block) : nullptr;
}

// "__gc": the metatable it belongs to is its upvalue, so it knows its own messages without the
// registry's entry, which a script with the debug library could replace or remove.
int CollectMessage(lua_State* state) {
    void* block = lua_touserdata(state, 1);
    if (block == nullptr || lua_islightuserdata(state, 1) || !lua_getmetatable(state, 1)) {
        return 0;
    }
    const bool ours = lua_rawequal(state, -1, lua_upvalueindex(1)) != 0;
    lua_pop(state, 1);
    if (ours) {
        auto** slot = static_cast<TMessage**>(block);
        delete *slot;
        *slot = nullptr;  // a second call through a script's copy of "__gc" finds nothing
    }
    return 0;
}

// The registry key under which the protected push hands its userdata out.
const char kPushedKey = 0;

struct push_job {
    TMessage* message;
};

// Everything that can raise (a memory error) runs here, in protected mode, before the
// userdata takes the message: a raise leaves the message with PushMessage, which deletes it.
int PushProtected(lua_State* state) {
    auto* job = static_cast<push_job*>(lua_touserdata(state, 1));
    lua_getfield(state, LUA_REGISTRYINDEX, kMessageMetatable);
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        CreateMessageMetatable(state);
        lua_getfield(state, LUA_REGISTRYINDEX, kMessageMetatable);
    }
    auto* slot = static_cast<TMessage**>(lua_newuserdata(state, sizeof(TMessage*)));
    *slot = nullptr;
    lua_pushvalue(state, -2);
    lua_setmetatable(state, -2);
    // A protected call keeps no results: the userdata leaves through the registry.
    lua_pushlightuserdata(state, const_cast<char*>(&kPushedKey));
    lua_pushvalue(state, -2);
    lua_rawset(state, LUA_REGISTRYINDEX);
    // Nothing below can fail: from here the userdata owns the message.
    *slot = job->message;
    job->message = nullptr;
    return 0;
}

int IndexMessage(lua_State* state) {
    const TMessage* message = ToMessage(state, 1);
    if (message == nullptr) {
        return 0;
    }
    const char* key = lua_tostring(state, 2);
    if (key != nullptr && std::strcmp(key, "type") == 0) {
        lua_pushnumber(state, message->GetKind());
    } else if (key != nullptr && std::strcmp(key, "name") == 0) {
        lua_push_tstring(state, message->GetName());
    } else {
        lua_pushnil(state);
    }
    return 1;
}

}  // namespace

TMessage* TMessage::Create() {
    return new TMessage(kGeneric, TString(), nullptr);
}

TMessage::TMessage(int kind, const TString& name, TWindow* target)
    : kind_(kind), name_(name), target_(target) {}

TMessage::~TMessage() = default;

TLuaMessage::TLuaMessage(lua_State* state) : TLuaObjectWrapper(state) {}

TLuaMessage::~TLuaMessage() = default;

TLuaMessageWrapper::TLuaMessageWrapper(lua_State* state)
    : TMessage(kGeneric, TString(), nullptr), TLuaMessage(state) {
    lua_State* running = TLuaMessage::GetState();
    Push();
    if (const TMessage* message = ToMessage(running, -1)) {
        SetKind(message->GetKind());
        SetName(message->GetName());
        SetTarget(message->GetTarget());
    }
    lua_pop(running, 1);
}

TLuaMessageWrapper::~TLuaMessageWrapper() = default;

void PushMessage(lua_State* state, std::unique_ptr<TMessage> message) {
    push_job job{message.get()};
    const int status = lua_cpcall(state, &PushProtected, &job);
    if (job.message == nullptr) {
        message.release();  // the userdata's now
    }
    if (status != 0) {
        // Deleted here, before the error goes on past this frame.
        message.reset();
        lua_error(state);
    }
    lua_pushlightuserdata(state, const_cast<char*>(&kPushedKey));
    lua_rawget(state, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(state, const_cast<char*>(&kPushedKey));
    lua_pushnil(state);
    lua_rawset(state, LUA_REGISTRYINDEX);
}

TMessage* ToMessage(lua_State* state, int index) {
    TMessage** slot = MessageSlot(state, index);
    return slot != nullptr ? *slot : nullptr;
}

void CreateMessageMetatable(lua_State* state) {
    lua_newtable(state);
    lua_pushvalue(state, -1);
    lua_pushcclosure(state, &CollectMessage, 1);
    lua_setfield(state, -2, "__gc");
    lua_pushcfunction(state, &IndexMessage);
    lua_setfield(state, -2, "__index");
    // Shared by every message: a script that could reach it could take "__gc" away from all.
    lua_pushboolean(state, 0);
    lua_setfield(state, -2, "__metatable");
    lua_setfield(state, LUA_REGISTRYINDEX, kMessageMetatable);
}

}  // namespace KS50
