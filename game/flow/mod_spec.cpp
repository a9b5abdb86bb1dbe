#include "game/flow/mod_spec.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/flow/board.h"
#include "game/flow/mod_scenes.h"
#include "game/flow/pers_table_mod.h"
#include "game/flow/scene.h"
#include "game/model/datatype.h"
#include "game/objects/obj_map.h"

using KS50::TString;

namespace {

constexpr const char* kBlockAmount = "block_amount";
constexpr const char* kScenes = "scenes";
constexpr const char* kCurrentScene = "current_scene";

// The click blocks the travel maps' trips hold: a loaded trip waits for its pending check,
// which blocks clicks anew, so a saved count that kept them would never come down again.
int trip_blocks(board& owner) {
    int blocks = 0;
    for (int i = 0; i < owner.scene_count(); ++i) {
        for (const std::unique_ptr<object>& item : owner.scene_at(i)->objects) {
            const auto* map = dynamic_cast<const obj_map*>(item.get());
            if (map != nullptr && map->trip_running()) {
                ++blocks;
            }
        }
    }
    return blocks;
}

}  // namespace

TString mod_spec::table_key() const {
    return module_key(*this, kName);
}

void mod_spec::reset() {
    if (manager != nullptr && manager->script != nullptr) {
        manager->script->DoLuaString(table_key() + " = {scenes = {}}");
    }
}

int mod_spec::save_step() {
    if (manager == nullptr || manager->script == nullptr || owner == nullptr) {
        return 0;
    }
    reset();
    const TString key = table_key();
    if (std::unique_ptr<KS50::TLuaTable> table = manager->script->GetGlobalTable(key)) {
        int blocked = std::max(0, owner->click_gate().blocks() - trip_blocks(*owner));
        if (zero_block_amount) {
            blocked = 0;
            zero_block_amount = false;
        }
        table->SetNumber(kBlockAmount, blocked);
        if (std::unique_ptr<KS50::TLuaTable> scenes = table->GetTable(kScenes)) {
            for (int i = 0; i < owner->scene_count(); ++i) {
                scenes->SetStringAt(i + 1, owner->scene_at(i)->name);
            }
        }
        // A resume of a save with no current scene would have none to enter: when the board
        // is in none of the scenes saved, the one a resume goes to then is saved.
        TString current = owner->current_scene_name();
        if (owner->find_scene(current) == nullptr) {
            current = owner->loaded_scene_to_play();
        }
        if (current.IsEmpty() && owner->scene_count() > 0) {
            current = owner->scene_at(0)->name;
        }
        if (current.IsNotEmpty()) {
            table->SetString(kCurrentScene, current);
        }
    }
    manager->save_table(kName, key);
    return 0;
}

int mod_spec::load() {
    current_scene_replaced = false;
    if (manager == nullptr || !manager->has_saved_data || !manager->resume ||
        manager->script == nullptr) {
        return 0;
    }
    const TString key = table_key();
    if (!load_stored_table(*manager, key)) {
        reset();
    }
    std::unique_ptr<KS50::TLuaTable> table = manager->script->GetGlobalTable(key);
    if (!table) {
        return 0;
    }
    // The stored count is not given back, whatever it says: the blocks after a load are the
    // ones held now and those the resumed game sets again (a trip's check, a scene change's
    // curtain, a scene's own script). What set the stored ones is not running any more, so
    // nothing would lift them; an edited count would lock every click for good.
    std::vector<TString> names;
    if (std::unique_ptr<KS50::TLuaTable> scenes = table->GetTable(kScenes)) {
        for (int i = 1;; ++i) {
            const TString name = saved_string_at(*scenes, i);
            if (name.IsEmpty()) {
                break;
            }
            names.push_back(name);
        }
    }
    const TString saved = saved_string(*table, kCurrentScene);
    if (scenes_module == nullptr) {
        current_scene = saved;
        return 0;
    }
    // Whatever the save says, the player resumes in a scene the resume makes, and every other
    // value of the save is kept.
    const bool listed = scenes_module->take_saved_names(std::move(names));
    current_scene = scenes_module->resume_scene(saved, listed);
    current_scene_replaced = current_scene != scenes_module->scene_of_game(saved);
    return 0;
}
