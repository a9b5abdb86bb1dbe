// The graphic text: a sprite object with a drawn text over its sprite, optionally shadowed one
// pixel right and down in black. It keeps the sprite object's kind, so the sprite messages
// reach it.
#pragma once

#include "core/text/string.h"
#include "game/model/ent_text.h"
#include "game/objects/object.h"

class obj_graphic_text : public obj_sprite {
public:
    // "enable_shadow", then the sprite object's properties.
    void declare_properties(var_bind_callback& binder) override;
    void string_set(const KS50::TString& value) override { text = value; }
    KS50::TString string_get() override { return text; }

    KS50::TString text;
    bool enable_shadow = true;
};

// The kind "graphic_text" of the 2-D board: the text is a text entity laid out in the box of
// the object's sprite.
class obj_graphic_text_2d : public obj_graphic_text {
public:
    // The font used when the properties name none.
    static constexpr const char* kDefaultFont = "fonts/gill_sans_std.mvec";

    obj_graphic_text_2d();
    ~obj_graphic_text_2d() override;

    // The label's text properties, then the graphic text's.
    void declare_properties(var_bind_callback& binder) override;
    // The sprites load; the object takes its sprite's place and size, and the label is laid
    // out in that box.
    void init() override;
    // The sprite, then (while visible) the text over it.
    void draw() override;
    void size_set(int w, int h) override;
    void alpha_set(float a) override;
    void scale_xy_set(float sx, float sy) override;
    void scale_set(float s) override;
    void rotation_set(float r) override;
    void color_set(int rgb) override;
    // The sprite and the text at the point.
    void draw_at(float px, float py) override;
    // The object's rectangle.
    void debug_draw(bool rectangles, bool masks, bool highlighted) override;
    void draw_all() override { draw(); }
    // Keeps the text and lays it out in the label.
    void string_set(const KS50::TString& value) override;

    // The alignment code of the label's alignment words: "left" 0, "center" 1, "right" 2,
    // plus "center" 4 or "bottom" 8 vertically. An unknown horizontal word counts as "left"
    // and is logged.
    int align_code() const;

    ent_text label;

private:
    // The text alone (its shadow first): the sprite is drawn by the caller.
    void text_draw(float px, float py);
};
