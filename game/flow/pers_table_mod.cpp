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

TString pers_table_mod::table_key() const {
    return manager != nullptr ? manager->key_prefix + name : name;
}

void pers_table_mod::reset() {
    if (manager != nullptr && manager->script != nullptr) {
        set_empty_table(*manager->script, table_key());
    }
}

int pers_table_mod::load() {
    if (manager == nullptr || !manager->has_saved_data || !manager->resume) {
        return 0;
    }
    KS50::TScript* script = manager->script;
    const TString key = table_key();
    const TString text = manager->io ? manager->io->read(key) : TString();
    if (script == nullptr || text.IsEmpty() || !load_saved_chunk(*script, key, text, key)) {
        on_no_saved_data();
        return 0;
    }
    if (std::unique_ptr<KS50::TLuaTable> table = script->GetGlobalTable(key)) {
        read_table(*table);
    }
    return 0;
}

int pers_table_mod::save_step() {
    if (manager == nullptr || manager->script == nullptr) {
        return 0;
    }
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
    if (text.IsEmpty() || !load_saved_chunk(*manager.script, key, text, table_name)) {
        set_empty_table(*manager.script, table_name);
    }
}
