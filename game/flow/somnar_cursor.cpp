/*
 * Takes over the hovered entity's pointer id before the base update runs, so a change is applied
 * in the same call; hovering does not bring back a hidden pointer.
 */
#include "game/flow/somnar_cursor.h"

#include "game/model/ent_container.h"
#include "game/model/entity.h"

somnar_cursor& somnar_cursor::get() {
    static somnar_cursor manager;
    return manager;
}

void somnar_cursor::update() {
    if (current() != kNoPointer && container_ != nullptr) {
        if (const ent_2d* hovered = container_->hovered_get()) {
            const int wanted = hovered->pointer_id;
            if (wanted >= 0 && wanted != current()) {
                set_cursor(wanted);
            }
        }
    }
    cursor_manager::update();
}
