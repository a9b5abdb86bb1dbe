/*
 * Works on button edges: press_latch carries the last frame's button so that a held press counts
 * once.
 */
#include "game/model/dragging_clicking.h"

#include "game/model/mouse_state.h"

void dragging_clicking::reset() {
    dragging_base::reset();
    picked = false;
}

void dragging_clicking::detect() {
    const mouse_state& mouse = mouse_state::get();
    const bool right = mouse.button_down(mouse_state::kRight);
    const bool pressed = mouse.button_down(mouse_state::kLeft) && !right;
    cancelled = false;
    const bool new_press = pressed && !press_latch;
    press_latch = pressed;
    if (!new_press) {
        // After a drop press, ended lasts one frame, so holding the button does not drop twice.
        ended = false;
    } else if (in_drag) {
        ended = true;
    } else {
        picked = true;
    }
    if (picked && !pressed) {
        in_drag = true;
        ended = false;
        picked = false;
        // The start is where the button came up, not where it went down.
        start_x = mouse.x;
        start_y = mouse.y;
    }
    if (right) {
        in_drag = false;
        ended = true;
        picked = false;
        cancelled = true;
    }
}
