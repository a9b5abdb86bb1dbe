/*
 * Draws a text over a sprite object and keeps the two in step. The properties fill the label
 * first; init then loads the sprite, copies its place and size to the object and builds the label
 * in that box. Later changes of size, opacity, scale, rotation or colour go through setters that
 * pass the value to the sprite object and then to the label. Drawing puts the sprite down first,
 * then the shadow, then the text.
 */
#include "game/objects/obj_graphic_text.h"

#include "core/text/text_graphic.h"
#include "game/model/game_log.h"
#include "game/model/var_bind.h"

using KS50::TString;

namespace {

constexpr int kShadowColor = 0x000000;
constexpr float kShadowOffset = 1;

}  // namespace

void obj_graphic_text::declare_properties(var_bind_callback& binder) {
    declare_property(binder, "enable_shadow", &enable_shadow, kVarBool, "The text has shadow.",
                     "true");
    obj_sprite::declare_properties(binder);
}

obj_graphic_text_2d::obj_graphic_text_2d() = default;

obj_graphic_text_2d::~obj_graphic_text_2d() = default;

void obj_graphic_text_2d::declare_properties(var_bind_callback& binder) {
    // The text entity's own text properties, bound to the label.
    declare_int_property(binder, "font_size", &label.font_size, 0, KS50::TTextGraphic::kMaxFontSize,
                         "Text font size.", "15");
    declare_property(binder, "halign", &label.halign, kVarString,
                     "Horizontal alignment: left, center, right", "center");
    declare_property(binder, "valign", &label.valign, kVarString,
                     "Vertical alignment: top, center, bottom", "center");
    declare_property(binder, "font_type", &label.font_type, kVarString, "Type of the font.", "");
    declare_color_property(binder, "color", &label.color, "Color.", "16777215");
    declare_property(binder, "string", &label.string, kVarGameString, "Default string.", "");
    obj_graphic_text::declare_properties(binder);
}

// The horizontal word sets the base code and the vertical word adds to it: "right" with "center"
// gives 2 + 4 = 6. A vertical word other than "center" and "bottom" adds nothing and so counts as
// "top", without a log line.
int obj_graphic_text_2d::align_code() const {
    int code = kAlignLeft;
    if (label.halign == "center") {
        code = kAlignCenter;
    } else if (label.halign == "right") {
        code = kAlignRight;
    } else if (label.halign != "left") {
        game_log("objects", "Graphic text '%s': unknown halign '%s', left used", name.CStr(),
                 label.halign.CStr());
    }
    if (label.valign == "center") {
        code += kAlignVCenter;
    } else if (label.valign == "bottom") {
        code += kAlignBottom;
    }
    return code;
}

void obj_graphic_text_2d::init() {
    text = label.string;
    obj_sprite::init();
    const int align = align_code();
    float px = 0, py = 0;
    pos_get(px, py);
    int w = 0, h = 0;
    size_get(w, h);
    // The ent_2d versions are called by name to pass by the overrides: size_set would reach the
    // label before graphic_build has run.
    ent_2d::pos_set(px, py);
    ent_2d::size_set(w, h);

    text_spec spec;
    spec.text = text;
    spec.width = w;
    spec.height = h;
    spec.align = align;
    spec.font = label.font_type.IsEmpty() ? TString(kDefaultFont) : label.font_type;
    spec.font_size = label.font_size;
    spec.color = label.color;
    label.graphic_build(spec);

    // The spec is given no opacity or rotation, so the setters run after the build to hand them to
    // the label as well.
    alpha_set(alpha);
    size_set(w, h);
    // A zero rotation counts as not set and is replaced by the one rotation_get reports; a
    // non-zero property wins.
    if (rotation == 0) {
        rotation = rotation_get();
    }
    rotation_set(rotation);
    string_set(text);
}

void obj_graphic_text_2d::draw() {
    object::draw();
    // The test comes after object::draw, so that call is made for a hidden object too; the sprite
    // and the text are what is skipped.
    if (!visible) {
        return;
    }
    if (sprites) {
        sprites->draw();
    }
    text_draw(x, y);
}

void obj_graphic_text_2d::draw_at(float px, float py) {
    if (sprites) {
        sprites->draw_at(px, py);
    }
    text_draw(px, py);
}

void obj_graphic_text_2d::text_draw(float px, float py) {
    // The shadow goes down first so that the text covers it: a text at (100, 50) has its shadow at
    // (101, 51).
    if (enable_shadow) {
        // The label's own colour comes back, not the object's: the layout's "color" reaches
        // only the label, and taking the object's white would lose it after one frame.
        const int own = label.color;
        label.color_set(kShadowColor);
        label.draw_at(px + kShadowOffset, py + kShadowOffset);
        label.color_set(own);
    }
    label.draw_at(px, py);
}

void obj_graphic_text_2d::size_set(int w, int h) {
    obj_sprite::size_set(w, h);
    label.size_set(w, h);
}

void obj_graphic_text_2d::alpha_set(float a) {
    obj_sprite::alpha_set(a);
    label.alpha_set(a);
}

void obj_graphic_text_2d::scale_xy_set(float sx, float sy) {
    obj_sprite::scale_xy_set(sx, sy);
    label.scale_xy_set(sx, sy);
}

void obj_graphic_text_2d::scale_set(float s) {
    obj_sprite::scale_set(s);
    label.scale_set(s);
}

void obj_graphic_text_2d::rotation_set(float r) {
    obj_sprite::rotation_set(r);
    label.rotation_set(r);
}

void obj_graphic_text_2d::color_set(int rgb) {
    obj_sprite::color_set(rgb);
    label.color_set(rgb);
}

void obj_graphic_text_2d::debug_draw(bool rectangles, bool masks, bool highlighted) {
    object::debug_draw(rectangles, masks, highlighted);
}

void obj_graphic_text_2d::string_set(const TString& value) {
    obj_graphic_text::string_set(value);
    label.text_set(value);
}
