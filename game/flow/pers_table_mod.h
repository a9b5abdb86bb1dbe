// A persistence module whose piece is one Lua table: the global `key_prefix` + `name`
// (game_hints, vars_globals), stored under the same key. The module fills the table for a
// save and reads it back after a load; the table travels as text through the serialiser and
// comes back through the separate state that reads stored texts.
#pragma once

#include "core/text/string.h"
#include "game/flow/pers_manager.h"

namespace KS50 {
class TLuaTable;
class TScript;
}  // namespace KS50

class pers_table_mod : public pers_mod {
public:
    explicit pers_table_mod(const KS50::TString& table_name) : name(table_name) {}

    // The global becomes an empty table.
    void reset() override;
    // Only when the manager has saved data and restores it: the stored table is read back;
    // with nothing usable stored, on_no_saved_data.
    int load() override;
    // A fresh table, filled and serialised.
    int save_step() override;

    virtual void read_table(KS50::TLuaTable& table) = 0;
    virtual void fill_table(KS50::TLuaTable& table) = 0;
    virtual void on_no_saved_data() {}

    // `key_prefix` + `name`: the global and the storage key.
    KS50::TString table_key() const;

    KS50::TString name;
};

// `key_prefix` + `name` of the module's manager (the name alone before it has one): the storage
// key and the Lua global of a module's table.
KS50::TString module_key(const pers_mod& module, const char* name);

// Makes the script's global named by the key the table stored under the key; false, the global
// left as it was, when nothing is stored or the stored text is refused.
bool load_stored_table(pers_manager& manager, const KS50::TString& key);

// Makes the script's global `table_name` the table stored under the key, or an empty table
// when `fresh` is set, nothing is stored or the stored text is refused.
void load_saved_table(pers_manager& manager, const KS50::TString& key,
                      const KS50::TString& table_name, bool fresh);

// The script's global `name` becomes a new empty table.
void set_empty_table(KS50::TScript& script, const KS50::TString& name);

// Typed reads of a table read back from storage: a missing field, or one of another type, reads
// as the default (a number stored where a name belongs is no name).
double saved_number(const KS50::TLuaTable& table, const char* key);
KS50::TString saved_string(const KS50::TLuaTable& table, const char* key);
KS50::TString saved_string_at(const KS50::TLuaTable& table, int index);
bool saved_bool(const KS50::TLuaTable& table, const char* key);
