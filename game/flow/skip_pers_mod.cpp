/*
 * Writes the skip button's state into its saved table and, if the skip was on, arms the button
 * again from it.
 */
#include "game/flow/skip_pers_mod.h"

#include <memory>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/flow/skip_button_manager.h"

using KS50::TString;

void skip_pers_mod::fill_table(KS50::TLuaTable& table) {
    if (skip == nullptr) {
        return;
    }
    table.SetBool("skip_on", skip->skipping);
    table.SetString("f", skip->action_name);
    table.SetNumber("t", skip->skip_time);
}

// A save without skip_on leaves the button as it is. The global tmp_skip lets the restored skip
// take the same entry as a puzzle's own call; without a script or that table, arm is called
// directly.
void skip_pers_mod::read_table(KS50::TLuaTable& table) {
    if (skip == nullptr || !table.GetBool("skip_on", false)) {
        return;
    }
    const TString name = table.GetString("f", TString());
    const double seconds = table.GetNumber("t", 0);
    KS50::TScript* script = manager != nullptr ? manager->script : nullptr;
    if (script == nullptr) {
        skip->arm(name, float(seconds));
        return;
    }
    set_empty_table(*script, "tmp_skip");
    std::unique_ptr<KS50::TLuaTable> made = script->GetGlobalTable("tmp_skip");
    if (!made) {
        skip->arm(name, float(seconds));
        return;
    }
    made->SetString("f", name);
    made->SetNumber("t", seconds);
    skip->skip_set_w_table(made.get());
}
