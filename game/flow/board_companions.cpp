#include "game/flow/board_companions.h"

#include "game/flow/profiles.h"
#include "game/model/ent_container.h"

void splash_player::request(const KS50::TString& name) {
    if (skip_animations) {
        return;
    }
    pending = name;
    already_viewed = profiles::get_user_str("viewed_files", "").Find(name) >= 0;
}

void ent_break_mngr::setup(board* owner, ent_container* layer, enth_validator* filter, float px,
                           float py, int w, int h) {
    owner_board = owner;
    pos_set(px, py);
    size_set(w, h);
    clickable = !queue.empty();
    if (layer != nullptr) {
        input_layer = layer->layer_add(filter);
        layer->entity_add(input_layer, this);
    }
}
