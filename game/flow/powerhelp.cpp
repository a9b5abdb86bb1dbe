/*
 * Sets up the hint button from the script's tables and gives out the current hint; load_conf comes
 * first, as it supplies the tasks and the callback that use works with.
 */
#include "game/flow/powerhelp.h"

#include <memory>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/flow/board.h"
#include "game/model/game_log.h"

using KS50::TString;

void powerhelp::load_conf(board& owner, message_fn message) {
    KS50::TScript* script = owner.script_get();
    if (script == nullptr) {
        return;
    }
    tasks.load_tasks(*script, owner.pers);
    diary_message = std::move(message);
    const std::unique_ptr<KS50::TLuaTable> conf = script->GetGlobalTable(kConfTable);
    const TString layout_file = conf ? conf->GetString("layout", TString()) : TString();
    // Without the table, load_dots gets null and an empty layout name.
    load_dots(owner, conf.get(), layout_file);
}

bool powerhelp::use() {
    const TString key = tasks.current_hint_key();
    // Leaves before the count, so only a hint that exists is counted.
    if (key.IsEmpty()) {
        return false;
    }
    game_log(hint_tasks::kChannel, "Hint given: %s", key.CStr());
    count_use(kHintsUsedKey);
    if (diary_message) {
        diary_message(key, true);
    }
    return true;
}
