/*
 * Gives the 2D entity its placement, tint, pointer geometry and property declarations. Each
 * declaration packs a member's address into a descriptor and passes it to the binder, which then
 * works on the member itself. Position means the centre, so corner placement and lookup shift by
 * half the scaled size. Hit tests take the pointer back through rotation and scale into the
 * entity's own frame, where comparing with the half size is enough.
 */
#include "game/model/entity.h"

#include <cmath>

#include "game/model/math_functions.h"
#include "game/model/var_bind.h"

namespace {

// The address loses its type here, so `type` must name the member's real type; the compiler cannot
// check that they agree.
var_bind_desc described(void* member, int type, const char* help, const char* default_text) {
    var_bind_desc desc;
    desc.member = member;
    desc.type = type;
    desc.help = help;
    desc.default_text = default_text;
    return desc;
}

}  // namespace

void declare_property(var_bind_callback& binder, const char* name, void* member, int type,
                      const char* help, const char* default_text, bool documented,
                      bool always_write) {
    var_bind_desc desc = described(member, type, help, default_text);
    desc.documentation = documented;
    desc.always_write = always_write;
    binder.bind(desc, name);
}

// Only records the limits in the descriptor; holding a value to them is the binder's part.
void declare_int_property(var_bind_callback& binder, const char* name, int* member, int low,
                          int high, const char* help, const char* default_text) {
    var_bind_desc desc = described(member, kVarInt, help, default_text);
    desc.low = low;
    desc.high = high;
    binder.bind(desc, name);
}

void declare_color_property(var_bind_callback& binder, const char* name, int* member,
                            const char* help, const char* default_text) {
    var_bind_desc desc = described(member, kVarInt, help, default_text);
    desc.color = true;
    binder.bind(desc, name);
}

void entity::declare_properties(var_bind_callback& binder) {
    declare_property(binder, "name", &name, kVarString, "Name of the entity.", "", true, true);
}

void ent_2d::declare_properties(var_bind_callback& binder) {
    entity::declare_properties(binder);
    declare_property(binder, "pointer_id", &pointer_id, kVarInt,
                     "Pointer id. See documentation for the id's.", "1");
    declare_property(binder, "clickable", &clickable, kVarBool, "Clickable.", "false", false);
}

void ent_2d::declare_layout_properties(var_bind_callback& binder) {
    ent_2d::declare_properties(binder);
    // Size and position are bound by address, so values stored this way do not pass through
    // size_set or pos_set; a kind that derives state from them must refresh it afterwards.
    declare_property(binder, "dx", &width, kVarInt, "Width.", "");
    declare_property(binder, "dy", &height, kVarInt, "Height.", "");
    declare_property(binder, "x", &x, kVarFloat, "Position in X.", "");
    declare_property(binder, "y", &y, kVarFloat, "Position in Y.", "");
}

void ent_2d::declare_tooltip(var_bind_callback& binder) {
    declare_property(binder, "tooltip", &tooltip, kVarGameString, "Tooltip of the entity.", "");
}

void ent_2d::size_set(int w, int h) {
    width = w;
    height = h;
}

void ent_2d::color_set(int rgb) {
    color = rgb & 0xffffff;
    color_rgba = KS50::TColor(color_red(rgb), color_green(rgb), color_blue(rgb), 1.0f);
}

void ent_2d::pos_set(float px, float py) {
    x = px;
    y = py;
}

// Goes through the virtual pos_set, so a kind that keeps a frame moves it too. With a corner at
// 10, width 100 and scale 2 the centre lands at 110, and corner_get gives 10 again.
void ent_2d::pos_corner_set(float cx, float cy) {
    pos_set(cx + width * scale_x / 2, cy + height * scale_y / 2);
}

void ent_2d::scale_xy_set(float sx, float sy) {
    scale_x = sx;
    scale_y = sy;
}

void ent_2d::pos_get(float& px, float& py) const {
    px = x;
    py = y;
}

void ent_2d::size_get(int& w, int& h) const {
    w = width;
    h = height;
}

void ent_2d::scale_get(float& sx, float& sy) const {
    sx = scale_x;
    sy = scale_y;
}

void ent_2d::corner_get(float& cx, float& cy) const {
    cx = x - width * scale_x / 2;
    cy = y - height * scale_y / 2;
}

void ent_2d::click(float px, float py) {
    if (click_handler != nullptr) {
        click_handler->on_click(px, py);
    }
}

// Holds the matrix of one angle only: alternating between the forward and the inverse mapping of a
// turned entity rebuilds it each time.
const KS50::TMat3& ent_2d::rotation_matrix_of(float angle) const {
    if (angle != turned_by_) {
        turn_ = KS50::TMat3();
        turn_.Rotate(angle);
        turned_by_ = angle;
    }
    return turn_;
}

void ent_2d::transform_point(float& px, float& py, bool inverse) const {
    KS50::TMat3 m;
    if (rotation != 0) {
        // A copy, since the scaling below must not alter the kept rotation.
        m = rotation_matrix_of(inverse ? -rotation : rotation);
    }
    if (scale_x != 1 || scale_y != 1) {
        // Tested first, as the inverse divides by both scales.
        if (scale_x == 0 || scale_y == 0) {
            m.Scale(0);
        } else if (inverse) {
            m.Scale(1 / scale_x, 1 / scale_y);
        } else {
            m.Scale(scale_x, scale_y);
        }
    }
    const KS50::TVec2 p = m.TransformVector(KS50::TVec2(px - x, py - y));
    px = p.x + x;
    py = p.y + y;
}

bool ent_2d::hit_test(float px, float py) {
    if (hit_block) {
        return false;
    }
    // At scale 2 without rotation, a point 80 right of the centre comes back as 40, inside the
    // half width of an entity 100 wide.
    transform_point(px, py, true);
    // Integer halves: an odd size loses its last half pixel on each side.
    return std::fabs(px - x) <= static_cast<float>(width / 2) &&
           std::fabs(py - y) <= static_cast<float>(height / 2);
}
