// The game's pointer: the cursor manager that also follows the entity under the pointer, so
// the image changes with what the player may do there. The board gives it its game window's
// entity container at set-up, and takes it back (null) before that window goes.
#pragma once

#include "game/flow/cursor_manager.h"

class ent_container;

class somnar_cursor : public cursor_manager {
public:
    // The process-wide instance, the one `cursor_manager::get` answers.
    static somnar_cursor& get();

    void container_set(ent_container* container) { container_ = container; }
    ent_container* container_get() const { return container_; }
    // While a pointer is shown, takes the pointer id of the hovered entity (a negative id
    // leaves the pointer as it is); then applies it.
    void update() override;

private:
    ent_container* container_ = nullptr;
};
