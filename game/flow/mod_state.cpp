#include "game/flow/mod_state.h"

#include <memory>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/script/script_number.h"
#include "game/flow/board.h"
#include "game/flow/mod_spec.h"
#include "game/flow/pers_table_mod.h"
#include "game/flow/somnar_states.h"
#include "game/model/datatype.h"
#include "game/model/game_log.h"

using KS50::TString;

namespace {

constexpr const char* kState = "state";
constexpr const char* kNextScene = "next_scene";
constexpr const char* kNextSceneDiscard = "next_scene_discard";
constexpr const char* kNextSceneUnload = "next_scene_unload";
constexpr const char* kBreakObject = "break_object";
constexpr const char* kChannel = "mod_state";

}  // namespace

TString mod_state::table_key() const {
    return module_key(*this, kName);
}

void mod_state::reset() {
    if (owner != nullptr) {
        owner->states.request_state(state_manager::kTopLevel, board::kStateGame, false, 0);
    }
}

void mod_state::prepare_save() {
    if (owner == nullptr || owner->states.last_requested != board::kStateDragging) {
        return;
    }
    if (auto* dragging =
            dynamic_cast<dragging_state*>(owner->states.state_at(board::kStateDragging))) {
        dragging->put_back();
    }
}

int mod_state::save_step() {
    if (manager == nullptr || manager->script == nullptr || owner == nullptr) {
        return 0;
    }
    const TString key = table_key();
    set_empty_table(*manager->script, key);
    if (std::unique_ptr<KS50::TLuaTable> table = manager->script->GetGlobalTable(key)) {
        int saved = owner->states.last_requested;
        // Once "start" has entered the change's target only the curtain's fade is left: a
        // resume that took the change up again would enter the target twice.
        if (saved == board::kStateDragging ||
            (saved == board::kStateStart && !owner->flags.scene_change_pending)) {
            saved = board::kStateGame;
        }
        table->SetNumber(kState, saved);
        if (saved == board::kStateEnd || saved == board::kStateStart) {
            // The curtain's block must not come back with the restored game.
            if (spec_module != nullptr) {
                spec_module->zero_block_amount = true;
            }
            table->SetString(kNextScene, owner->flags.next_scene);
            table->SetBool(kNextSceneDiscard, owner->flags.next_scene_discard);
            table->SetBool(kNextSceneUnload, owner->flags.next_scene_unload);
        } else if (saved == board::kStateBreak) {
            auto* shown = dynamic_cast<break_state*>(owner->states.state_at(board::kStateBreak));
            break_object = shown != nullptr ? shown->value_text : TString();
            table->SetString(kBreakObject, break_object);
        }
    }
    manager->save_table(kName, key);
    return 0;
}

int mod_state::load() {
    if (manager == nullptr || !manager->has_saved_data || !manager->resume ||
        manager->script == nullptr || owner == nullptr) {
        return 0;
    }
    const TString key = table_key();
    if (!owner->flags.next_scene_restore || !load_stored_table(*manager, key)) {
        reset();
        return 0;
    }
    std::unique_ptr<KS50::TLuaTable> table = manager->script->GetGlobalTable(key);
    if (!table) {
        reset();
        return 0;
    }
    int saved = KS50::ScriptInt(saved_number(*table, kState), 0, kState);
    owner->restore_current_scene(spec_module != nullptr ? spec_module->current_scene : TString());
    if (saved == board::kStateBreak) {
        break_object = saved_string(*table, kBreakObject);
        auto* shown = dynamic_cast<ent_2d*>(
            object_map_find(&owner->registry, owner->current_scene_get(), break_object));
        if (shown != nullptr) {
            shown->click(0, 0);
        }
        // A break whose object is gone (its scene renamed or not the one resumed in, a damaged
        // name) or opened nothing would hold the player in the break with nothing to click.
        if (owner->break_manager.front() == nullptr) {
            game_log(kChannel, "Saved break of \"%s\" has no object to show: play resumes",
                     break_object.CStr());
            saved = board::kStateGame;
        }
    } else if (saved == board::kStateEnd || saved == board::kStateStart) {
        const TString target = saved_string(*table, kNextScene);
        if (!owner->scene_target_valid(target, false)) {
            // A target no level knows (or one leaving the scenes folder) is no change.
            owner->states.request_state(state_manager::kTopLevel, board::kStateGame, false, 0);
            return 0;
        }
        owner->flags.next_scene = target;
        owner->flags.next_scene_discard = saved_bool(*table, kNextSceneDiscard);
        owner->flags.next_scene_unload = saved_bool(*table, kNextSceneUnload);
        owner->flags.scene_change_pending = true;
        owner->flags.next_scene_restore = false;
    }
    // A state the board does not know, the menu (a missing field) or a drag without its item
    // resumes play.
    if (saved <= board::kStateMenu || saved >= board::kStateDragging) {
        saved = board::kStateGame;
    }
    owner->states.request_state(state_manager::kTopLevel, saved, false, 0,
                                saved == board::kStateBreak ? break_object : TString());
    return 0;
}
