/*
 * Tests the pointer against a polygon and passes hover and clicks on to the manager; without a
 * manager they are dropped.
 */
#include "game/windows/diary_button.h"

#include "game/windows/diary_manager.h"

diary_button::diary_button() {
    clickable = true;
}

bool diary_button::hit_test(float px, float py) {
    bool inside = false;
    if (area.empty()) {
        return inside;
    }
    // Starting from the last point makes the closing edge the first one tested. The empty case had
    // to leave earlier, as this subtraction would wrap.
    size_t j = area.size() - 1;
    for (size_t i = 0; i < area.size(); ++i) {
        const float xi = area[i].x + x;
        const float yi = area[i].y + y;
        const float xj = area[j].x + x;
        const float yj = area[j].y + y;
        // The half-open span keeps a horizontal edge (yi == yj) out of the division.
        if ((py >= yi && py < yj) || (py >= yj && py < yi)) {
            // Where the edge meets the pointer's row: from (10, 0) to (20, 10) at py 4 that is 14,
            // so px 12 flips the result and px 15 does not.
            const float crossing = xi + (py - yi) * (xj - xi) / (yj - yi);
            if (px < crossing) {
                inside = !inside;
            }
        }
        j = i;
    }
    return inside;
}

void diary_button::mouse_over() {
    if (manager != nullptr) {
        manager->hover_on();
    }
}

void diary_button::mouse_out() {
    if (manager != nullptr) {
        manager->hover_off();
    }
}

void diary_button::click(float, float) {
    if (manager != nullptr) {
        manager->diary_open();
    }
}
