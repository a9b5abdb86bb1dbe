/*
 * Follows the left button from press to release, taking each frame's state from the shared mouse
 * record.
 */
#include "game/model/dragging.h"

#include <cmath>

#include "game/model/mouse_state.h"

void dragging_base::reset() {
    in_drag = false;
    ended = true;
    cancelled = false;
    dx = 0;
    dy = 0;
}

void dragging::reset() {
    dragging_base::reset();
    armed = false;
}

void dragging::detect() {
    const mouse_state& mouse = mouse_state::get();
    const bool left = mouse.button_down(mouse_state::kLeft);
    const bool right = mouse.button_down(mouse_state::kRight);
    cancelled = false;
    if (!armed) {
        // A left press while the right button is held does not arm the gesture.
        if (!left || right) {
            return;
        }
        armed = true;
        ended = false;
        in_drag = false;
        start_x = mouse.x;
        start_y = mouse.y;
    }
    const float moved_x = mouse.x - start_x;
    const float moved_y = mouse.y - start_y;
    const float limit = static_cast<float>(threshold);
    if (!in_drag) {
        // With a threshold of 12 a move of 12 is still a click and 13 is a drag; once set, moving
        // back does not undo it.
        in_drag = std::fabs(moved_x) > limit || std::fabs(moved_y) > limit;
    }
    if (in_drag) {
        dx = moved_x;
        dy = moved_y;
    }
    if (!left) {
        armed = false;
        ended = true;
        in_drag = false;
    }
    if (right) {
        armed = false;
        ended = true;
        in_drag = false;
        cancelled = true;
    }
}
