/*
 * Builds a laid-out text graphic from the entity's properties and draws it centred on the entity.
 * Binding fills the fields, init packs them into a text_spec, and graphic_build creates the
 * graphic from that. Later setters forward to the graphic when there is one. A size change has to
 * go through size_set, which also refreshes the half sizes that turning and drawing rely on.
 */
#include "game/model/ent_text.h"

#include "core/math/vector.h"
#include "core/render/rect.h"
#include "core/render/renderer.h"
#include "core/text/text_graphic.h"
#include "game/model/math_functions.h"
#include "game/model/var_bind.h"

namespace {

// The game's drawing space, for a fitted text measured before any renderer exists.
constexpr int kFallbackScreenWidth = 1024;
constexpr int kFallbackScreenHeight = 768;
// A fitted text's box is its extent plus this much each way, so no glyph touches the edge.
constexpr int kFitMargin = 2;

void screen_size(int& width, int& height) {
    width = kFallbackScreenWidth;
    height = kFallbackScreenHeight;
    KS50::TRenderer* renderer = KS50::TRenderer::Get();
    if (renderer == nullptr) {
        return;
    }
    const KS50::TRendererData* data = renderer->GetData();
    // Width and height are taken as a pair: if either is not positive, both fallback values stay.
    if (data != nullptr && data->screenWidth > 0 && data->screenHeight > 0) {
        width = data->screenWidth;
        height = data->screenHeight;
    }
}

}  // namespace

int text_align_code(const KS50::TString& halign, const KS50::TString& valign) {
    int code = text_spec().align;
    if (halign == "left") {
        code = kAlignLeft;
    } else if (halign == "center") {
        code = kAlignCenter;
    } else if (halign == "right") {
        code = kAlignRight;
    }
    // The vertical code occupies bits of its own, so adding works: "right" with "bottom" gives 2 +
    // 8 = 10, while "top" leaves the 2 alone.
    if (valign == "center") {
        code += kAlignVCenter;
    } else if (valign == "bottom") {
        code += kAlignBottom;
    }
    return code;
}

ent_text::ent_text() : ent_2d(kKindEntText, "ent_text") {}

ent_text::ent_text(int kind_id, const char* kind_text) : ent_2d(kind_id, kind_text) {}

ent_text::~ent_text() = default;

void ent_text::declare_text_properties(var_bind_callback& binder) {
    declare_int_property(binder, "font_size", &font_size, 0, KS50::TTextGraphic::kMaxFontSize,
                         "Text font size.", "15");
    declare_property(binder, "halign", &halign, kVarString,
                     "Horizontal alignment: left, center, right", "center");
    declare_property(binder, "valign", &valign, kVarString,
                     "Vertical alignment: top, center, bottom", "center");
    declare_property(binder, "font_type", &font_type, kVarString, "Type of the font.", "");
    // The default 16777215 is 0xffffff, white in packed form.
    declare_color_property(binder, "color", &color, "Color.", "16777215");
    declare_property(binder, "string", &string, kVarGameString, "Default string.", "");
}

void ent_text::declare_properties(var_bind_callback& binder) {
    ent_2d::declare_properties(binder);
    declare_text_properties(binder);
}

void ent_text::declare_layout_properties(var_bind_callback& binder) {
    ent_2d::declare_layout_properties(binder);
    declare_text_properties(binder);
}

void ent_text::init() {
    text_spec layout;
    layout.text = string;
    layout.width = width;
    layout.height = height;
    layout.font = font_type;
    layout.font_size = font_size;
    layout.color = color;
    layout.align = text_align_code(halign, valign);
    graphic_build(layout);
}

void ent_text::graphic_build(text_spec layout) {
    // The base call refreshes color_rgba, which Create reads below. It has to come first, and the
    // override would only recolour a graphic about to be dropped.
    ent_2d::color_set(layout.color);
    graphic.reset();
    // One zero side is enough: the fit then replaces both, so a given width with height 0 is not
    // kept.
    const bool fit = layout.width == 0 || layout.height == 0;
    if (fit) {
        screen_size(width, height);
    }
    graphic.reset(KS50::TTextGraphic::Create(layout.text, width, height, layout.align, layout.font,
                                             layout.font_size, color_rgba));
    // A text covering 120 by 30 pixels gets a box of 122 by 32. Without a graphic the requested
    // size stands, zeros included.
    if (fit && graphic) {
        const KS50::TRect extent = graphic->GetExtents(1.0f);
        layout.width = extent.Width() + kFitMargin;
        layout.height = extent.Height() + kFitMargin;
    }
    // Lays the graphic out again in the fitted box.
    size_set(layout.width, layout.height);
}

// Only the graphic changes; the property string keeps its value, so another init brings the old
// text back.
void ent_text::text_set(const KS50::TString& text) {
    if (graphic) {
        graphic->SetText(text);
    }
}

void ent_text::font_size_set(int size) {
    if (graphic) {
        graphic->SetFontSize(size);
    }
}

KS50::TRect ent_text::extents_get() const {
    return graphic ? graphic->GetExtents(1.0f) : KS50::TRect();
}

void ent_text::scroll_set(float lines) {
    if (graphic) {
        graphic->SetScrollPosition(lines);
    }
}

void ent_text::size_set(int w, int h) {
    ent_2d::size_set(w, h);
    if (graphic) {
        graphic->SetSize(w, h);
    }
    // Dividing by 2.0f keeps the half pixel of odd sizes: a width of 15 gives 7.5, not 7.
    half_width = w / 2.0f;
    half_height = h / 2.0f;
}

void ent_text::rotation_set(float radians) {
    if (graphic) {
        // The graphic takes degrees and a whole-pixel pivot measured from the box's corner, so a
        // half width of 7.5 turns about 7.
        graphic->SetRotation(rad_to_deg(radians), static_cast<int>(half_width),
                             static_cast<int>(half_height));
    }
}

void ent_text::color_set(int rgb) {
    ent_2d::color_set(rgb);
    if (graphic) {
        graphic->SetColor(color_rgba);
    }
}

void ent_text::draw_at(float px, float py) {
    if (graphic) {
        // A negative height cast straight to unsigned would become a huge limit, so it counts as
        // 0.
        const unsigned max_height = height > 0 ? static_cast<unsigned>(height) : 0u;
        graphic->Draw(KS50::TVec2(px - half_width, py - half_height), max_height, scale_x, alpha);
    }
}
