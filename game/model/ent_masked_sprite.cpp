#include "game/model/ent_masked_sprite.h"

#include "game/model/var_bind.h"

void ent_masked_sprite::declare_properties(var_bind_callback& binder) {
    ent_sprite::declare_properties(binder);
    if (!binder.enter("poly")) {
        return;
    }
    // Writing passes through the table without points: the shape belongs to the scene data,
    // not to the saved state.
    if (!binder.get_mode()) {
        // The points are counted before any is bound: growing the list while binding would
        // move the points bound before, and a later save would read freed memory.
        int count = 0;
        while (binder.enter_index(count + 1)) {
            binder.leave();
            ++count;
        }
        if (count > static_cast<int>(poly.size())) {
            poly.resize(count);
        }
        for (int index = 1; index <= count && binder.enter_index(index); ++index) {
            point& p = poly[index - 1];
            declare_property(binder, "x", &p.x, kVarFloat, "X position.", "0");
            declare_property(binder, "y", &p.y, kVarFloat, "Y position.", "");
            binder.leave();
        }
    }
    binder.leave();
}

bool ent_masked_sprite::hit_test(float px, float py) {
    if (hit_block) {
        return false;
    }
    if (poly.size() < 3) {
        return ent_2d::hit_test(px, py);
    }
    transform_point(px, py, true);
    bool inside = false;
    const size_t count = poly.size();
    for (size_t i = 0, j = count - 1; i < count; j = i++) {
        const float xi = poly[i].x + x;
        const float yi = poly[i].y + y;
        const float xj = poly[j].x + x;
        const float yj = poly[j].y + y;
        if (((py >= yi && py < yj) || (py >= yj && py < yi)) &&
            px < xi + (py - yi) * (xj - xi) / (yj - yi)) {
            inside = !inside;
        }
    }
    return inside;
}
