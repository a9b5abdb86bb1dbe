#include "game/model/entity.h"

#include "game/model/math_functions.h"
#include "game/model/var_bind.h"

void declare_property(var_bind_callback& binder, const char* name, void* member, int type,
                      const char* help, const char* default_text, bool documented,
                      bool always_write) {
    var_bind_desc desc;
    desc.member = member;
    desc.type = type;
    desc.help = help;
    desc.default_text = default_text;
    desc.documentation = documented;
    desc.always_write = always_write;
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
    declare_property(binder, "dx", &width, kVarInt, "Width.", "");
    declare_property(binder, "dy", &height, kVarInt, "Height.", "");
    declare_property(binder, "x", &x, kVarFloat, "Position in X.", "");
    declare_property(binder, "y", &y, kVarFloat, "Position in Y.", "");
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

void ent_2d::pos_corner_set(float cx, float cy) {
    pos_set(cx + width * scale_x / 2, cy + height * scale_y / 2);
}

void ent_2d::draw_at(float px, float py) {
    drawn_at[0] = px;
    drawn_at[1] = py;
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

void ent_2d::set_crop(int x1, int y1, int x2, int y2) {
    crop[0] = x1;
    crop[1] = y1;
    crop[2] = x2;
    crop[3] = y2;
}

void ent_2d::crop_calib() {
    // The visible part's centre moved by half of what was cut on each side.
    pos_set(x + (crop[0] - (width - crop[2])) * scale_x / 2.0f,
            y + (crop[1] - (height - crop[3])) * scale_y / 2.0f);
}
