/*
 * Moves one global Lua table between the scripts and storage. `load_pending` ties the calls
 * together: a reset or a save sets it, and the next load uses it up.
 */
#include "game/flow/mod_lv.h"

#include "game/flow/pers_table_mod.h"

using KS50::TString;

TString mod_lv::table_name() const {
    return (manager != nullptr ? manager->lv_name : TString()) + "_g";
}

void mod_lv::reset() {
    if (manager != nullptr && manager->script != nullptr) {
        set_empty_table(*manager->script, table_name());
    }
    load_pending = true;
}

int mod_lv::save_step() {
    if (manager != nullptr) {
        manager->save_table(kName, table_name());
    }
    load_pending = true;
    return 0;
}

int mod_lv::load() {
    // A new game (restart) starts with an empty table even when one is stored.
    if (manager != nullptr && manager->has_saved_data && load_pending) {
        load_saved_table(*manager, manager->key_prefix + kName, table_name(), manager->restart);
    }
    // Cleared even when nothing was read, so another load does nothing until a reset or save.
    load_pending = false;
    return 0;
}
