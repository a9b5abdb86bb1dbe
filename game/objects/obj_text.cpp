#include "game/flow/board.h"
#include "game/model/var_bind.h"
#include "game/objects/object.h"
#include "services/game_state/game_state.h"

namespace {

// The game state adds one to the stored count of a key written with "++" in front.
constexpr const char* kUsefulClicks = "++SceneUsefulClicks";

}  // namespace

void useful_click_count() {
    if (KS50::TGameState* state = KS50::TGameState::Get()) {
        state->SetIntValue(kUsefulClicks, 0);
    }
}

void obj_text::declare_properties(var_bind_callback& binder) {
    declare_property(binder, "string", &string, kVarGameString,
                     "Text that appears in the scene screen when you click on it.", "");
    obj_sprite::declare_properties(binder);
}

void obj_text::click(float px, float py) {
    if (owner_board != nullptr) {
        owner_board->show_description(string);
    }
    useful_click_count();
    object::click(px, py);
}
