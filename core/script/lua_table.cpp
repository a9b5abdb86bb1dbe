#include "core/script/lua_table.h"

#include <lua.hpp>

#include "core/debug/log.h"
#include "core/script/lua_function.h"
#include "core/script/script_limits.h"
#include "core/script/lua_tstring.h"
#include "core/script/script.h"
#include "core/text/format.h"

namespace KS50 {

namespace {

// Reads of one entry: the value is on top of the running thread's stack, popped afterwards.
TString ReadString(lua_State* state) {
    return lua_isstring(state, -1) ? lua_get_tstring(state, -1) : TString();
}

double ReadNumber(lua_State* state) {
    return lua_tonumber(state, -1);
}

template <typename Handle>
std::unique_ptr<Handle> ReadHandle(lua_State* state, int type) {
    if (lua_type(state, -1) != type) {
        return nullptr;
    }
    lua_pushvalue(state, -1);  // the handle pops its copy; the caller pops the original
    return std::make_unique<Handle>(state);
}

}  // namespace

TLuaTable::TLuaTable(lua_State* state) : TLuaObjectWrapper(state) {}

TLuaTable::TLuaTable(const TLuaObjectWrapper& other) : TLuaObjectWrapper(other, TCopy{}) {}

TLuaTable::TLuaTable(const TLuaTable& other) : TLuaObjectWrapper(other, TCopy{}) {}

TLuaTable::~TLuaTable() = default;

namespace {

// Whether indexing the value on top can do anything but raise: a table, or a value with a
// metatable (a userdata, a string). A handle on nil (a missing table argument) reads as empty
// instead of raising through the native code that holds it.
bool Indexable(lua_State* state) {
    if (lua_istable(state, -1)) {
        return true;
    }
    if (!lua_getmetatable(state, -1)) {
        return false;
    }
    lua_pop(state, 1);
    return true;
}

// t[key] for the table at 1, the key pushed by the PushKey at 2 (a light userdata): the key is
// made inside the protected call, where a refused block raises as harmlessly as a metamethod.
template <typename PushKey>
int GetIndexed(lua_State* state) {
    (*static_cast<const PushKey*>(lua_touserdata(state, 2)))(state);
    lua_gettable(state, 1);
    return 1;
}

// The key and value pushers of one write.
template <typename PushKey, typename PushValue>
struct entry_write {
    PushKey key;
    PushValue value;
};

// t[key] = value for the table at 1, the entry_write at 2 pushing both.
template <typename Write>
int SetIndexed(lua_State* state) {
    const auto* write = static_cast<const Write*>(lua_touserdata(state, 2));
    write->key(state);
    write->value(state);
    lua_settable(state, 1);
    return 0;
}

// Runs `function` protected over the table and what was pushed after it (`count` values,
// table included); false, with one log line and nothing left, when it raised. Every read and
// write runs so, even of a table without a metatable: a key, a value or the table's growth may
// be a block a state at its limit refuses, and the error must not unwind through the native
// code that reads.
bool CallProtected(lua_State* state, lua_CFunction function, int count, int results,
                   const char* what) {
    if (!PushKeptFunction(state, function)) {
        lua_pop(state, count);
        Log(Format("Lua table: %s an entry found no memory", what));
        return false;
    }
    lua_insert(state, -(count + 1));
    // The caller holds raw pointers across the read (a window, an entity, a message).
    TNativeReadScope read;
    TScriptLimits::JoinOpenRun(state);
    if (lua_pcall(state, count, results, 0) == 0) {
        return true;
    }
    Log(Format("Lua table: %s an entry raised %s", what,
               lua_isstring(state, -1) ? lua_tostring(state, -1) : "an error"));
    lua_pop(state, 1);
    return false;
}

// Pushes t[key] and keeps it when it is not nil.
template <typename PushKey>
bool PushEntry(const TLuaTable& table, PushKey pushKey) {
    lua_State* state = table.GetState();
    table.Push();
    if (!Indexable(state)) {
        lua_pop(state, 1);
        return false;
    }
    lua_pushlightuserdata(state, &pushKey);
    if (!CallProtected(state, &GetIndexed<PushKey>, 2, 1, "reading")) {
        return false;
    }
    if (lua_isnil(state, -1)) {
        lua_pop(state, 1);
        return false;
    }
    return true;
}

auto TextKey(const char* key) {
    return [key](lua_State* state) { lua_pushstring(state, key); };
}

auto TextKey(const TString& key) {
    return [&key](lua_State* state) { lua_push_tstring(state, key); };
}

auto NumberKey(double index) {
    return [index](lua_State* state) { lua_pushnumber(state, index); };
}

}  // namespace

bool TLuaTable::PushField(const char* key) const {
    return PushEntry(*this, TextKey(key));
}

bool TLuaTable::PushFieldAt(double index) const {
    return PushEntry(*this, NumberKey(index));
}

namespace {

// One typed read: the entry was pushed (or was nil), is converted and popped.
template <typename T, typename Read>
T ReadEntry(const TLuaTable& table, bool pushed, T fallback, Read read) {
    if (!pushed) {
        return fallback;
    }
    lua_State* state = table.GetState();
    T value = read(state);
    lua_pop(state, 1);
    return value;
}

bool ReadBool(lua_State* state) {
    return lua_toboolean(state, -1) != 0;
}

std::unique_ptr<TLuaFunction> ReadFunction(lua_State* state) {
    return ReadHandle<TLuaFunction>(state, LUA_TFUNCTION);
}

std::unique_ptr<TLuaTable> ReadTable(lua_State* state) {
    return ReadHandle<TLuaTable>(state, LUA_TTABLE);
}

}  // namespace

TString TLuaTable::GetString(const char* key, const TString& fallback) const {
    return ReadEntry(*this, PushField(key), fallback, ReadString);
}

TString TLuaTable::GetStringAt(double index, const TString& fallback) const {
    return ReadEntry(*this, PushFieldAt(index), fallback, ReadString);
}

double TLuaTable::GetNumber(const char* key, double fallback) const {
    return ReadEntry(*this, PushField(key), fallback, ReadNumber);
}

double TLuaTable::GetNumberAt(double index, double fallback) const {
    return ReadEntry(*this, PushFieldAt(index), fallback, ReadNumber);
}

bool TLuaTable::GetBool(const char* key, bool fallback) const {
    return ReadEntry(*this, PushField(key), fallback, ReadBool);
}

std::unique_ptr<TLuaFunction> TLuaTable::GetFunction(const char* key) const {
    return ReadEntry<std::unique_ptr<TLuaFunction>>(*this, PushField(key), nullptr, ReadFunction);
}

std::unique_ptr<TLuaTable> TLuaTable::GetTable(const char* key) const {
    return ReadEntry<std::unique_ptr<TLuaTable>>(*this, PushField(key), nullptr, ReadTable);
}

std::unique_ptr<TLuaTable> TLuaTable::GetTable(const TString& key) const {
    return GetTable(key.CStr());
}

std::unique_ptr<TLuaTable> TLuaTable::GetTableAt(double index) const {
    return ReadEntry<std::unique_ptr<TLuaTable>>(*this, PushFieldAt(index), nullptr, ReadTable);
}

TVec4 TLuaTable::GetVec4At(double index, const TVec4& fallback) const {
    std::unique_ptr<TLuaTable> vector = GetTableAt(index);
    if (!vector) {
        return fallback;
    }
    return TVec4(static_cast<float>(vector->GetNumberAt(1, fallback.x)),
                 static_cast<float>(vector->GetNumberAt(2, fallback.y)),
                 static_cast<float>(vector->GetNumberAt(3, fallback.z)),
                 static_cast<float>(vector->GetNumberAt(4, fallback.w)));
}

namespace {

// t[key] = value, the key and value pushed inside the protected call.
template <typename PushKey, typename PushValue>
void SetEntry(const TLuaTable& table, PushKey pushKey, PushValue pushValue) {
    lua_State* state = table.GetState();
    table.Push();
    if (!Indexable(state)) {
        lua_pop(state, 1);
        return;
    }
    using write_type = entry_write<PushKey, PushValue>;
    write_type write{pushKey, pushValue};
    lua_pushlightuserdata(state, &write);
    CallProtected(state, &SetIndexed<write_type>, 2, 0, "writing");
}

auto TextValue(const TString& value) {
    return [&value](lua_State* state) { lua_push_tstring(state, value); };
}

auto NumberValue(double value) {
    return [value](lua_State* state) { lua_pushnumber(state, value); };
}

}  // namespace

void TLuaTable::SetString(const TString& key, const TString& value) {
    SetEntry(*this, TextKey(key), TextValue(value));
}

void TLuaTable::SetNumber(const TString& key, double value) {
    SetEntry(*this, TextKey(key), NumberValue(value));
}

void TLuaTable::SetBool(const TString& key, bool value) {
    SetEntry(*this, TextKey(key), [value](lua_State* state) { lua_pushboolean(state, value); });
}

void TLuaTable::SetStringAt(double index, const TString& value) {
    SetEntry(*this, NumberKey(index), TextValue(value));
}

void TLuaTable::SetNumberAt(double index, double value) {
    SetEntry(*this, NumberKey(index), NumberValue(value));
}

void TLuaTable::SetTable(const TString& key, const TLuaObjectWrapper* value) {
    SetEntry(*this, TextKey(key), [value](lua_State* state) {
        if (value != nullptr) {
            value->PushOn(state);
        } else {
            lua_pushnil(state);
        }
    });
}

std::unique_ptr<TLuaObjectWrapper> TLuaTable::Next(std::unique_ptr<TLuaObjectWrapper>* key) const {
    lua_State* state = GetState();
    const int top = lua_gettop(state);
    Push();
    if (*key) {
        (*key)->PushOn(state);
    } else {
        lua_pushnil(state);
    }
    key->reset();
    // lua_next on a value that is no table would raise outside any protected call.
    if (!lua_istable(state, -2) || lua_next(state, -2) == 0) {
        lua_settop(state, top);
        return nullptr;
    }
    auto value = std::make_unique<TLuaObjectWrapper>(state);
    *key = std::make_unique<TLuaObjectWrapper>(state);
    lua_settop(state, top);
    return value;
}

std::unique_ptr<TLuaTable> lua_get_table(lua_State* state, int index) {
    lua_pushvalue(state, index);
    return std::make_unique<TLuaTable>(state);
}

}  // namespace KS50
