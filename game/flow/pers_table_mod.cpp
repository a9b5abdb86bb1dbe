/*
 * Carries a module's state between the game and storage through one named Lua global. A save
 * empties that global, lets the subclass fill it and hands its name to the manager. A load reads
 * the stored text, has load_saved_chunk rebuild the global from it, then gives the table to the
 * subclass. The typed readers at the end take single fields out of such a table and pop what they
 * push.
 */
#include "game/flow/pers_table_mod.h"

#include <lua.hpp>

#include <memory>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/flow/pers_io.h"
#include "game/flow/saved_chunk.h"

using KS50::TString;

void set_empty_table(KS50::TScript& script, const TString& name) {
    lua_State* state = script.GetState();
    lua_newtable(state);
    KS50::SetGlobalRaw(state, name.CStr());
}

TString module_key(const pers_mod& module, const char* name) {
    return module.manager != nullptr ? module.manager->key_prefix + name : TString(name);
}

bool load_stored_table(pers_manager& manager, const TString& key) {
    const TString text = manager.io ? manager.io->read(key) : TString();
    // With no `io` the text is empty, which counts as nothing stored. The key goes in twice
    // because here the storage key and the global share one name.
    return manager.script != nullptr && text.IsNotEmpty() &&
           load_saved_chunk(*manager.script, key, text, key);
}

TString pers_table_mod::table_key() const {
    return module_key(*this, name.CStr());
}

void pers_table_mod::reset() {
    if (manager != nullptr && manager->script != nullptr) {
        set_empty_table(*manager->script, table_key());
    }
}

int pers_table_mod::load() {
    // A manager that is not resuming leaves here without on_no_saved_data, which is kept for a
    // load that was wanted and found nothing usable.
    if (manager == nullptr || !manager->has_saved_data || !manager->resume) {
        return 0;
    }
    const TString key = table_key();
    if (!load_stored_table(*manager, key)) {
        on_no_saved_data();
        return 0;
    }
    if (std::unique_ptr<KS50::TLuaTable> table = manager->script->GetGlobalTable(key)) {
        read_table(*table);
    }
    return 0;
}

int pers_table_mod::save_step() {
    if (manager == nullptr || manager->script == nullptr) {
        return 0;
    }
    // Emptied first, so a field the subclass no longer writes does not survive from an earlier
    // save or load.
    reset();
    const TString key = table_key();
    if (std::unique_ptr<KS50::TLuaTable> table = manager->script->GetGlobalTable(key)) {
        fill_table(*table);
    }
    manager->save_table(name, key);
    return 0;
}

void load_saved_table(pers_manager& manager, const TString& key, const TString& table_name,
                      bool fresh) {
    if (manager.script == nullptr) {
        return;
    }
    const TString text = fresh || !manager.io ? TString() : manager.io->read(key);
    // A `fresh` call skips the read, so its empty text takes this same path to an empty table.
    if (text.IsEmpty() || !load_saved_chunk(*manager.script, key, text, table_name)) {
        set_empty_table(*manager.script, table_name);
    }
}

namespace {

// The field pushed when it holds a value of the type; nothing pushed otherwise.
template <typename Push>
bool PushTyped(const KS50::TLuaTable& table, Push push, int type) {
    if (!push()) {
        return false;
    }
    lua_State* state = table.GetState();
    // The exact type is compared because Lua converts between numbers and strings: a stored "12"
    // asked for as a number is popped and refused, not read as 12. On success the value stays on
    // the stack for the caller to pop.
    if (lua_type(state, -1) != type) {
        lua_pop(state, 1);
        return false;
    }
    return true;
}

TString PopString(lua_State* state) {
    size_t length = 0;
    const char* text = lua_tolstring(state, -1, &length);
    // Built before the pop, as Lua guarantees the text pointer only while the string is on the
    // stack.
    TString value(text, static_cast<int>(length));
    lua_pop(state, 1);
    return value;
}

}  // namespace

double saved_number(const KS50::TLuaTable& table, const char* key) {
    if (!PushTyped(
            table, [&] { return table.PushField(key); }, LUA_TNUMBER)) {
        return 0;
    }
    lua_State* state = table.GetState();
    const double value = lua_tonumber(state, -1);
    lua_pop(state, 1);
    return value;
}

TString saved_string(const KS50::TLuaTable& table, const char* key) {
    return PushTyped(
               table, [&] { return table.PushField(key); }, LUA_TSTRING)
               ? PopString(table.GetState())
               : TString();
}

TString saved_string_at(const KS50::TLuaTable& table, int index) {
    return PushTyped(
               table, [&] { return table.PushFieldAt(index); }, LUA_TSTRING)
               ? PopString(table.GetState())
               : TString();
}

bool saved_bool(const KS50::TLuaTable& table, const char* key) {
    if (!PushTyped(
            table, [&] { return table.PushField(key); }, LUA_TBOOLEAN)) {
        return false;
    }
    lua_State* state = table.GetState();
    const bool value = lua_toboolean(state, -1) != 0;
    lua_pop(state, 1);
    return value;
}
