/*
 * Queues a play-stopping object on the board when it is clicked and tracks whether it is showing;
 * the queue opens it later.
 */
#include "game/objects/obj_break.h"

#include "game/flow/board.h"
#include "game/model/var_bind.h"
#include "services/game_state/game_state.h"

void obj_break::declare_properties(var_bind_callback& binder) {
    obj_sprite::declare_properties(binder);
    declare_property(binder, "pauses_music", &pauses_music, kVarBool,
                     "true (default) and music will be paused, false then not.", "true");
}

void obj_break::click(float px, float py) {
    if (!showing && owner_board != nullptr) {
        owner_board->break_manager.push(this);
    }
    object::click(px, py);
    // Counted even when the object is already showing and was not queued again.
    if (owner_board != nullptr && owner_board->metrics_on) {
        if (KS50::TGameState* state = KS50::TGameState::Get()) {
            state->SetIntValue("++SceneUsefulClicks", 0);
        }
    }
}

void obj_break::break_open() {
    showing = true;
}

bool obj_break::break_continue(float, float) {
    // Lets a later click queue the object again.
    showing = false;
    return true;
}
