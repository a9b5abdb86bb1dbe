// A block of rich text laid out into a box: the text with its markup, the box, the default font,
// size and colour, alignment flags and rotation, and the laid-out lines. Every setter that
// changes what the layout depends on lays the text out again at once, so a graphic is always
// laid out; drawing only reads the stored lines.
#pragma once

#include <memory>
#include <vector>

#include "core/math/vector.h"
#include "core/render/color.h"
#include "core/render/rect.h"
#include "core/text/markup.h"
#include "core/text/string.h"
#include "core/text/text_layout.h"

namespace KS50 {

class TTexture;

// Flags fixed at creation.
enum : int {
    kTextCenter = 0x1,
    kTextRight = 0x2,
    kTextVCenter = 0x4,
    kTextBottom = 0x8,
    kTextNoWrap = 0x10,
};

class TTextGraphic {
public:
    // The largest base size and line spacing a graphic takes, those the markup allows: the
    // layout adds sizes and spacings up in ints over every line.
    static constexpr int kMaxFontSize = 4096;
    static constexpr int kMaxLineSpacing = 4096;

    static TTextGraphic* Create(const TString& text, int width, int height, int flags,
                                const TString& fontName, int fontSize, const TColor& color);
    TTextGraphic(const TString& text, int width, int height, int flags, const TString& fontName,
                 int fontSize, const TColor& color);
    TTextGraphic(const TTextGraphic&) = delete;
    TTextGraphic& operator=(const TTextGraphic&) = delete;
    virtual ~TTextGraphic();

    // Draws the visible lines at a position (pixels) on the screen, inside the renderer's 2D
    // drawing, or into a target texture. Lines whose bottom would pass maxHeight are skipped.
    virtual void Draw(const TVec2& position, unsigned maxHeight, float scale, float alpha,
                      const std::shared_ptr<TTexture>& target = nullptr);

    void SetText(const TString& text);
    void SetSize(int width, int height);
    void SetFontName(const TString& name);
    void SetFontSize(int size);
    void SetColor(const TColor& color);
    void SetRotation(float degrees, int originX, int originY);
    void SetLineSpacing(int spacing);
    // In lines: the integer part is the first line drawn, the fraction moves the text up. A
    // negative position is read as 0.
    void SetScrollPosition(float lines) { scroll_ = lines < 0 ? 0 : lines; }
    float GetScrollPosition() const { return scroll_; }

    int GetLineCount() const { return static_cast<int>(lines_.size()); }
    int CountLinesFittingFromEnd(float scale) const;
    void Layout();

    TRect GetExtents(float scale) const;
    TString GetLinkAt(int x, int y) const;
    // Null for no point; true when the hovered link changed (the caller redraws).
    bool SetHoverPoint(const TVec2* point);
    const TString& GetHoveredLink() const { return hoveredLink_; }

    const TString& GetText() const { return text_; }
    const TString& GetFontName() const { return fontName_; }
    int GetFontSize() const { return fontSize_; }
    const TColor& GetColor() const { return color_; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    int GetFlags() const { return flags_; }
    int GetLineSpacing() const { return lineSpacing_; }
    int GetTopAnchor() const { return topAnchor_; }
    int GetTotalHeight() const { return totalHeight_; }
    float GetVerticalOffset() const { return verticalOffset_; }
    float GetRotationCos() const { return cos_; }
    float GetRotationSin() const { return sin_; }
    int GetRotationOriginX() const { return originX_; }
    int GetRotationOriginY() const { return originY_; }
    const std::vector<std::shared_ptr<TTextLine>>& GetLines() const { return lines_; }
    // The text as characters, as the layout read it (drawing indexes into it).
    const TTextChars& GetChars() const { return chars_; }

private:
    friend class TTextDrawContext;
    friend class TTextLayoutWalk;

    TString text_;
    TTextChars chars_;
    TTextMarkupState markup_;
    int topAnchor_ = 0;
    int totalHeight_ = 0;
    int width_ = 0;
    int height_ = 0;
    float cos_ = 1, sin_ = 0;
    int originX_ = 0, originY_ = 0;
    int lineSpacing_ = 0;
    std::vector<std::shared_ptr<TTextLine>> lines_;
    // Laying out again (every frame for some callers) reuses the lines no one else holds and
    // the walk's own storage, so a layout that ends as the last one did allocates nothing.
    std::vector<std::shared_ptr<TTextLine>> spareLines_;
    std::vector<bool> wideOutlineScratch_;
    TTextMarkupState::TSnapshot breakScratch_;
    TString fontName_;
    int fontSize_ = 0;
    TColor color_;
    float scroll_ = 0;
    float verticalOffset_ = 0;
    TString hoveredLink_;
    int flags_ = 0;
};

}  // namespace KS50
