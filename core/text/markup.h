// The rich-text tag language: tags in angle brackets inside a text change the font, size,
// colour, style, alignment and outline of what follows, open and close links, break lines, set
// tab positions and mark the cursor. The layout asks the markup state to read a tag at every
// position; the state it leaves is what the next run of text copies.
#pragma once

#include <string>

#include "core/render/color.h"
#include "core/text/string.h"

namespace KS50 {

// A text decoded into characters, so that positions are character indexes with constant-time
// access.
using TTextChars = std::u32string;
TTextChars DecodeTextChars(const TString& text);
// The same into existing storage, whose capacity is kept.
void DecodeTextChars(const TString& text, TTextChars& chars);

struct TFontStyle {
    TString name;
    int size = 0;  // pixels: the height of a line of this font
    TColor color;
};
// The name the window system knows one font level of the markup by.
using TTextFontState = TFontStyle;

// What one tag tells the layout besides changing the state. Every field but the tab position is
// only ever set by a tag, never cleared: the caller starts them at zero.
struct TMarkupTag {
    int length = 0;  // characters from "<" through ">", to be skipped
    bool lineBreak = false;
    int pad = 0;  // extra pixels below the current line
    bool cursor = false;
    bool alignmentChanged = false;  // the line ends; the new alignment applies from the next one
    int tabPosition = 0;            // quarter pixels from the line start; 0 = none
};

class TTextMarkupState {
public:
    static constexpr int kStackSize = 32;
    static constexpr int kMaxTagText = 128;

    void Reset(const TString& fontName, int fontSize, const TColor& color);
    // True when a tag starts at pos; tag and the state then reflect it.
    bool ParseMarkup(const TTextChars& text, int pos, TMarkupTag& tag);

    // The steps of ParseMarkup, on the tag text collected by ReadTag.
    bool ReadTag(const TTextChars& text, int pos, int& length);
    bool TagIs(const char* name) const;
    // The value of a quoted attribute; false when it is absent.
    bool GetAttribute(const char* name, std::u32string& value) const;

    const TFontStyle& GetFontStyle() const { return fontStack_[Clamp(fontIndex_)]; }
    int GetFontIndex() const { return fontIndex_; }
    void SetFontIndex(int index) { fontIndex_ = index < 0 ? 0 : index; }
    int GetAlignment() const { return alignStack_[Clamp(alignIndex_)]; }
    bool IsBold() const { return bold_; }
    bool IsItalic() const { return italic_; }
    bool IsUnderline() const { return underline_; }
    const TString& GetLinkId() const { return linkId_; }
    const TColor& GetLinkColor() const { return linkColor_; }
    float GetOutlineSize() const { return outlineSize_; }
    const TColor& GetOutlineColor() const { return outlineColor_; }
    int GetOutlineTrack() const { return outlineTrack_; }

private:
    // Deeper than the stack holds, pushes are still counted (so closing tags balance) and read
    // the last stored entry.
    static int Clamp(int index) { return index < kStackSize ? index : kStackSize - 1; }
    void ApplyTag(TMarkupTag& tag);

    TFontStyle fontStack_[kStackSize];
    int fontIndex_ = 0;
    bool bold_ = false, italic_ = false, underline_ = false;
    int alignStack_[kStackSize] = {};
    int alignIndex_ = 0;
    TString linkId_;
    TColor linkColor_;
    float outlineSize_ = 0;
    TColor outlineColor_;
    int outlineTrack_ = 0;

    std::u32string tagText_;  // the tag as read: names lower-cased, spaces outside quotes gone
    // Storage a text laid out again and again reuses: the attribute value being read, and the
    // last link id and font face made into strings, which the same tag next time takes as is.
    std::u32string value_;
    struct TLastString {
        std::u32string chars;
        TString string;
    };
    TLastString lastLink_, lastFace_;
    const TString& StringOf(const std::u32string& chars, TLastString& last);
};

}  // namespace KS50
