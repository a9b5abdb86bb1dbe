/*
 * Marks a switch from off to on until taken; switching off keeps the mark.
 */
#include "game/model/ui_item.h"

void ui_item::active_set(bool on) {
    if (on && !active) {
        just_activated = true;
    }
    active = on;
}

bool ui_item::just_activated_take() {
    const bool was = just_activated;
    just_activated = false;
    return was;
}
