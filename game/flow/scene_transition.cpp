#include "game/flow/scene_transition.h"

#include "game/flow/board.h"
#include "game/flow/scene.h"

bool scene_transition::target_loaded() const {
    return game_.find_scene(game_.flags.next_scene) != nullptr;
}

void scene_transition::leave_scene() {
    if (scene* current = game_.current_scene_get()) {
        current->run_on_exit();
    }
    if (game_.ui_layer != nullptr) {
        game_.ui_layer->lock_set(true);
    }
    game_.on_scene_left(game_.flags.next_scene);
    if (!game_.flags.next_scene_unload) {
        return;
    }
    if (game_.flags.next_scene_discard) {
        // Nothing of the level is kept: its scenes go unsaved.
        game_.unload_all_scenes();
    } else {
        // The save's task drops the level's scenes when the save ends.
        game_.save_for_level_change();
    }
}

void scene_transition::enter_scene() {
    board::flow_flags& flags = game_.flags;
    if (target_loaded()) {
        game_.goto_scene(flags.next_scene, true);
    } else {
        // Scenes added beside the loaded ones leave the inventory as it is.
        if (!flags.next_scene_unload) {
            game_.items_module.load_allowed = false;
        } else if (game_.scene_count() > 0) {
            // The leave's save dropped the level it left; scenes still here were loaded again
            // by a resumed game saved after that leave, which holds them as they were left.
            game_.unload_all_scenes();
        }
        game_.start_session(flags.next_scene, false, flags.next_scene_restore, false);
    }
    flags.scene_change_pending = false;
}
