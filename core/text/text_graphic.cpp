/*
 * Keeps a text block's settings and its laid-out lines in step. The setters for text, box, font,
 * size, colour and rotation return early on an unchanged value; otherwise they store it and run
 * Layout, which rebuilds lines_ from the whole text.
 */
#include "core/text/text_graphic.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/script/script_number.h"
#include "core/text/font_table.h"

namespace KS50 {

namespace {
constexpr float kRotationSnap = 0.0001f;
constexpr float kPi = 3.14159265358979f;
}  // namespace

TTextGraphic* TTextGraphic::Create(const TString& text, int width, int height, int flags,
                                   const TString& fontName, int fontSize, const TColor& color) {
    return new (std::nothrow) TTextGraphic(text, width, height, flags, fontName, fontSize, color);
}

TTextGraphic::TTextGraphic(const TString& text, int width, int height, int flags,
                           const TString& fontName, int fontSize, const TColor& color)
    : width_(width),
      height_(height),
      fontSize_(ScriptInt(fontSize, 0, kMaxFontSize, 0, "text size")),
      color_(color),
      flags_(flags) {
    // The font goes first so that the text is laid out in it. This call also gives an empty text
    // its layout, since SetText then sees no change.
    SetFontName(fontName);
    SetText(text);
}

TTextGraphic::~TTextGraphic() = default;

void TTextGraphic::SetText(const TString& text) {
    if (text.ByteLength() == text_.ByteLength() &&
        std::memcmp(text.CStr(), text_.CStr(), static_cast<size_t>(text.ByteLength())) == 0) {
        return;
    }
    text_ = text;
    Layout();
}

void TTextGraphic::SetSize(int width, int height) {
    if (width == width_ && height == height_)
        return;
    width_ = width;
    height_ = height;
    Layout();
}

void TTextGraphic::SetFontName(const TString& name) {
    TString chosen = name.IsEmpty() ? TString(kBuiltInFontName) : name;
    // While fontName_ is still empty, as during construction, the layout must run whatever the
    // comparison says.
    if (chosen.Compare(fontName_, 0) == 0 && fontName_.IsNotEmpty())
        return;
    fontName_ = chosen;
    Layout();
}

void TTextGraphic::SetFontSize(int size) {
    size = ScriptInt(size, 0, kMaxFontSize, 0, "text size");
    if (size == fontSize_)
        return;
    fontSize_ = size;
    Layout();
}

void TTextGraphic::SetLineSpacing(int spacing) {
    // Needs no new layout: line heights leave the spacing out, and CountLinesFittingFromEnd adds
    // it per line.
    lineSpacing_ = ScriptInt(spacing, -kMaxLineSpacing, kMaxLineSpacing, 0, "line spacing");
}

void TTextGraphic::SetColor(const TColor& color) {
    if (color == color_)
        return;
    // Runs carry their own copy of the colour, so stored lines would keep the old one without a
    // layout.
    color_ = color;
    Layout();
}

void TTextGraphic::SetRotation(float degrees, int originX, int originY) {
    float radians = degrees * kPi / 180.0f;
    float c = std::cos(radians);
    float s = std::sin(radians);
    // A full turn of 360 degrees leaves a tiny sine in floats; snapping makes it equal to no
    // rotation.
    if (std::fabs(c - 1) < kRotationSnap && std::fabs(s) < kRotationSnap) {
        c = 1;
        s = 0;
    }
    if (c == cos_ && s == sin_ && originX == originX_ && originY == originY_)
        return;
    cos_ = c;
    sin_ = s;
    originX_ = originX;
    originY_ = originY;
    Layout();
}

int TTextGraphic::CountLinesFittingFromEnd(float scale) const {
    float sum = 0;
    for (int i = GetLineCount() - 1; i >= 0; --i) {
        sum += scale * static_cast<float>(lines_[i]->height + lineSpacing_);
        // Gives the index of the first line of the tail that fits, not its length: five lines of
        // 20 in a height of 50 reach 60 at index 2, so 3.
        if (sum > static_cast<float>(height_))
            return i + 1;
    }
    return 0;
}

}  // namespace KS50
