#include "core/window/message.h"

#include <lua.hpp>

#include <cstring>
#include <unordered_set>

#include "core/script/lua_tstring.h"
#include "core/script/script_limits.h"

namespace KS50 {

namespace {

const char kMessageMetatable[] = "lhMessageMetatable";
// The key, in a message metatable, of the store of the messages it stands for.
const char kStoreKey = 0;

// Every message the userdata of one metatable own. Lua 5.1's collector takes a userdata off its
// list of those to finalize before it calls "__gc", so a call that cannot start (a C stack
// overflow when a collection runs deep in native calls, or no memory for the call) drops the
// finalizer for good. The store deletes what is left when it is collected itself: at the
// latest when the state closes, where every finalizer runs from an empty C stack. Plain bytes
// in a userdata; the set is on the heap until the store closes.
struct TMessageStore {
    std::unordered_set<TMessage*>* messages;
};

// The block of the userdata at `index` when its metatable is the table at `metatable`; null
// for any other value ("__gc" and "__index" can be handed some other userdata through the
// debug library).
void* BlockWithMetatable(lua_State* state, int index, int metatable) {
    void* block = lua_touserdata(state, index);
    if (block == nullptr || lua_islightuserdata(state, index) || !lua_getmetatable(state, index)) {
        return nullptr;
    }
    const bool ours = lua_rawequal(state, -1, metatable) != 0;
    lua_pop(state, 1);
    return ours ? block : nullptr;
}

// The store of the message metatable at `metatable` (an absolute index); null if it has none.
TMessageStore* StoreOf(lua_State* state, int metatable) {
    lua_pushlightuserdata(state, const_cast<char*>(&kStoreKey));
    lua_rawget(state, metatable);
    auto* store = static_cast<TMessageStore*>(lua_touserdata(state, -1));
    lua_pop(state, 1);
    return store;
}

// "__gc" of a store, its metatable as upvalue.
int CloseStore(lua_State* state) {
    auto* store =
        static_cast<TMessageStore*>(BlockWithMetatable(state, 1, lua_upvalueindex(1)));
    if (store == nullptr || store->messages == nullptr) {
        return 0;
    }
    std::unordered_set<TMessage*>* messages = store->messages;
    store->messages = nullptr;  // closed: a message collected later is gone already
    for (TMessage* message : *messages) {
        delete message;
    }
    delete messages;
    return 0;
}

// Pushes a new store, with a metatable of its own that scripts cannot read.
void PushStore(lua_State* state) {
    auto* store = static_cast<TMessageStore*>(lua_newuserdata(state, sizeof(TMessageStore)));
    store->messages = nullptr;
    lua_newtable(state);
    lua_pushvalue(state, -1);
    lua_pushcclosure(state, &CloseStore, 1);
    lua_setfield(state, -2, "__gc");
    lua_pushboolean(state, 0);
    lua_setfield(state, -2, "__metatable");
    lua_setmetatable(state, -2);
    // Nothing below can fail: the finalizer that deletes the set is in place.
    store->messages = new std::unordered_set<TMessage*>;
}

// The live message of the userdata at `index` whose metatable is the table at `metatable`
// (an absolute index), and its slot; null for anything else.
TMessage* LiveMessage(lua_State* state, int index, int metatable, TMessage*** slotOut) {
    auto** slot = static_cast<TMessage**>(BlockWithMetatable(state, index, metatable));
    if (slot == nullptr || *slot == nullptr) {
        return nullptr;
    }
    if (slotOut != nullptr) {
        *slotOut = slot;
    }
    const TMessageStore* store = StoreOf(state, metatable);
    const bool held = store != nullptr && store->messages != nullptr &&
                      store->messages->count(*slot) != 0;
    return held ? *slot : nullptr;
}

// "__gc": the metatable it belongs to is its upvalue, so it knows its own messages without the
// registry's entry, which a script with the debug library could replace or remove.
int CollectMessage(lua_State* state) {
    TMessage** slot = nullptr;
    TMessage* message = LiveMessage(state, 1, lua_upvalueindex(1), &slot);
    if (message == nullptr) {
        return 0;
    }
    *slot = nullptr;  // a second call through a script's copy of "__gc" finds nothing
    StoreOf(state, lua_upvalueindex(1))->messages->erase(message);
    delete message;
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
    TMessageStore* store = StoreOf(state, lua_gettop(state));
    if (store == nullptr || store->messages == nullptr) {
        // Only a finalizer run while the state closes can push after its store is gone.
        return luaL_error(state, "no message can be made while the script closes");
    }
    auto* slot = static_cast<TMessage**>(lua_newuserdata(state, sizeof(TMessage*)));
    *slot = nullptr;
    lua_pushvalue(state, -2);
    lua_setmetatable(state, -2);
    // A protected call keeps no results: the userdata leaves through the registry.
    lua_pushlightuserdata(state, const_cast<char*>(&kPushedKey));
    lua_pushvalue(state, -2);
    lua_rawset(state, LUA_REGISTRYINDEX);
    // Nothing below can fail: from here the userdata and the store own the message.
    store->messages->insert(job->message);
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

bool TryPushMessage(lua_State* state, std::unique_ptr<TMessage> message) {
    push_job job{message.get()};
    // Part of the script's call the push is made in, if any; outside every call the push is
    // the framework's own and has the room kept for it.
    TScriptLimits::MarkScriptCall();
    const int status = lua_cpcall(state, &PushProtected, &job);
    if (job.message == nullptr) {
        message.release();  // the userdata's now
    }
    if (status != 0) {
        return false;  // the error stays on top for the caller
    }
    lua_pushlightuserdata(state, const_cast<char*>(&kPushedKey));
    lua_rawget(state, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(state, const_cast<char*>(&kPushedKey));
    lua_pushnil(state);
    lua_rawset(state, LUA_REGISTRYINDEX);
    return true;
}

void PushMessage(lua_State* state, std::unique_ptr<TMessage> message) {
    if (!TryPushMessage(state, std::move(message))) {
        lua_error(state);
    }
}

// The metatable is checked against the registry's, since any userdata can be handed in.
TMessage* ToMessage(lua_State* state, int index) {
    if (lua_type(state, index) != LUA_TUSERDATA) {
        return nullptr;
    }
    const int at = index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(state) + index + 1;
    lua_getfield(state, LUA_REGISTRYINDEX, kMessageMetatable);
    TMessage* message = lua_istable(state, -1) ? LiveMessage(state, at, lua_gettop(state), nullptr)
                                               : nullptr;
    lua_pop(state, 1);
    return message;
}

void CreateMessageMetatable(lua_State* state) {
    lua_newtable(state);
    lua_pushlightuserdata(state, const_cast<char*>(&kStoreKey));
    PushStore(state);
    lua_rawset(state, -3);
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
