// The base of the game's user-interface entities (buttons, the text entry, the debug console):
// a 2D entity that can be switched active, and that remembers the moment it was switched on
// so that it can start its opening look there.
#pragma once

#include "game/model/entity.h"

class ui_item : public ent_2d {
public:
    ui_item() : ent_2d(kKindEnt2d, "ui_item") {}
    ui_item(int kind_id, const char* kind_text) : ent_2d(kind_id, kind_text) {}

    virtual void active_set(bool on);
    bool active_get() const { return active; }
    virtual void size_set(int w, int h) {
        width = w;
        height = h;
    }
    // True once after the item was switched from off to on.
    bool just_activated_take();

    bool active = false;
    bool just_activated = false;
};
