// Scene texts: a block of rich text (markup, wrapping, alignment) laid out into the entity's box
// and drawn centred on the entity's position. The layout lives in a `TTextGraphic` that the
// entity owns and rebuilds whenever its request changes; size, colour and rotation are passed
// on to it so that a scripted change shows at the next draw.
#pragma once

#include <memory>

#include "core/render/rect.h"
#include "core/text/string.h"
#include "game/model/entity.h"

namespace KS50 {
class TTextGraphic;
}

// Alignment codes as the text layout reads them: the low two bits choose left, centre or right,
// then 4 centres vertically and 8 sinks to the bottom (neither: top).
inline constexpr int kAlignLeft = 0;
inline constexpr int kAlignCenter = 1;
inline constexpr int kAlignRight = 2;
inline constexpr int kAlignVCenter = 4;
inline constexpr int kAlignBottom = 8;

// The widest or tallest text box a number from a script or a saved game may ask for: far beyond
// any screen, yet small enough that the layout's sums of pixels stay far from the int range.
inline constexpr int kMaxTextBoxSide = 1 << 14;

// What a text graphic is built from. A width or height of 0 asks for a box that just fits the
// text (laid out as if the box were the whole screen).
struct text_spec {
    KS50::TString text;
    int width = 100;
    int height = 100;
    int align = kAlignCenter | kAlignVCenter;
    // Empty: the default font.
    KS50::TString font;
    int font_size = 15;
    int color = 0xffffff;
};

// The alignment code for the two alignment words of a text's properties: "left", "center" or
// "right", then "center" or "bottom" ("top" and unknown words add nothing). An unknown
// horizontal word keeps the default code.
int text_align_code(const KS50::TString& halign, const KS50::TString& valign);

class ent_text : public ent_2d {
public:
    ent_text();
    ~ent_text() override;

    void declare_properties(var_bind_callback& binder) override;
    void declare_layout_properties(var_bind_callback& binder) override;
    // Builds the graphic from the properties read.
    void init() override;
    void size_set(int w, int h) override;
    // Turns the graphic about its centre; the entity's own rotation value stays as it was.
    void rotation_set(float radians) override;
    void color_set(int rgb) override;
    // (x, y) is the centre of the text box.
    void draw_at(float x, float y) override;

    // Replaces the graphic (its colour becomes the entity's) and takes the layout's size, or the
    // text's own size plus a 2-pixel margin each way when the layout gives a width or height of 0.
    void graphic_build(text_spec layout);
    // Lays the new text out in the present box; nothing before a graphic is built.
    void text_set(const KS50::TString& text);
    // Lays the text out again at the new size; nothing before a graphic is built.
    void font_size_set(int size);
    KS50::TTextGraphic* graphic_get() const { return graphic.get(); }
    // The rectangle the visible lines cover at scale 1, in the box's own pixels (the top of
    // the box is 0); an all-zero rectangle before a graphic is built.
    KS50::TRect extents_get() const;
    // The first visible line, fractional lines moving the text up; nothing before a graphic
    // is built.
    void scroll_set(float lines);

    std::unique_ptr<KS50::TTextGraphic> graphic;
    float half_width = 0;
    float half_height = 0;
    KS50::TString font_type;
    // The display text of the string-table id given in the property "string".
    KS50::TString string;
    int font_size = 15;
    KS50::TString halign;
    KS50::TString valign;

protected:
    ent_text(int kind_id, const char* kind_text);

private:
    void declare_text_properties(var_bind_callback& binder);
};
