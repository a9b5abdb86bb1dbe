/*
 * Keeps one shared record of pointer input that handlers write and game code polls. A press stores
 * its position and sets two separate flags: down lasts until the release, fresh until
 * press_pos_get takes it. A quick press and release between two polls is therefore still reported.
 */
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

// Does not check the index, so callers must pass a real button. A second press before the first is
// taken overwrites it, and only one is reported.
void mouse_state::press(int which, float px, float py) {
    button_record& record = buttons[which];
    record.press_x = px;
    record.press_y = py;
    record.fresh = true;
    record.down = true;
    valid = true;
}

void mouse_state::left_press(int px, int py) {
    press(kLeft, static_cast<float>(px), static_cast<float>(py));
}

void mouse_state::left_release() {
    buttons[kLeft].down = false;
}

void mouse_state::right_button(int px, int py, bool pressed) {
    if (pressed) {
        press(kRight, static_cast<float>(px), static_cast<float>(py));
    } else {
        buttons[kRight].down = false;
    }
}

bool mouse_state::press_pos_get(int which, float* px, float* py) {
    if (which < 0 || which >= kButtons) {
        return false;
    }
    button_record& record = buttons[which];
    if (px != nullptr && py != nullptr) {
        *px = record.press_x;
        *py = record.press_y;
    }
    // Reading takes the press even when the caller asked for no position.
    const bool fresh = record.fresh;
    record.fresh = false;
    return fresh;
}

void mouse_state::button_set(int which, bool down) {
    if (which < 0 || which >= kButtons) {
        return;
    }
    if (down) {
        // No position is given here, so the last pointer position is used; before any move that is
        // (-1, -1).
        press(which, x, y);
    } else {
        buttons[which].down = false;
    }
    valid = true;
}

bool mouse_state::button_down(int which) const {
    return valid && which >= 0 && which < kButtons && buttons[which].down;
}

void mouse_state::reset() {
    *this = mouse_state();
}
