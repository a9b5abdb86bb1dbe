/*
 * Places and sizes the break entity, then puts it on its own filtered input layer.
 */
#include "game/flow/board_companions.h"

#include "game/model/ent_container.h"

void ent_break_mngr::setup(board* owner, ent_container* layer, enth_validator* filter, float px,
                           float py, int w, int h) {
    owner_board = owner;
    pos_set(px, py);
    size_set(w, h);
    clickable = !queue.empty();
    if (layer != nullptr) {
        // A null layer leaves `input_layer` unchanged; each further call adds another layer.
        input_layer = layer->layer_add(filter);
        layer->entity_add(input_layer, this);
    }
}
