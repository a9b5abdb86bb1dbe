#include "game/model/mouse_state.h"

mouse_state& mouse_state::get() {
    static mouse_state state;
    return state;
}

void mouse_state::move(float px, float py) {
    x = px;
    y = py;
    valid = true;
}

void mouse_state::button_set(int which, bool down) {
    if (which < 0 || which >= kButtons) {
        return;
    }
    buttons[which].down = down;
    if (down) {
        buttons[which].press_x = x;
        buttons[which].press_y = y;
    }
    valid = true;
}

bool mouse_state::button_down(int which) const {
    return valid && which >= 0 && which < kButtons && buttons[which].down;
}

void mouse_state::reset() {
    *this = mouse_state();
}
