// The rich-text tag language: tags in angle brackets inside a text change the font, size,
// colour, style, alignment and outline of what follows, open and close links, break lines, set
// tab positions and mark the cursor. The layout asks the markup state to read a tag at every
// position; the state it leaves is what the next run of text copies.
#pragma once

#include <string>
#include <vector>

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
    // Everything the tags set but the font and alignment levels: how many of each are open, the
    // styles, the link and the outline.
    struct TStyle {
        int fontIndex = 0;
        int alignIndex = 0;
        bool bold = false, italic = false, underline = false;
        TString linkId;
        TColor linkColor;
        float outlineSize = 0;
        TColor outlineColor;
        int outlineTrack = 0;
    };

public:
    static constexpr int kStackSize = 32;
    static constexpr int kMaxTagText = 128;

    // The state at one position of a text, for the layout to go back to when a line breaks
    // there. Only the open font and alignment levels are kept: a level above them is written by
    // the tag that opens it before anything reads it.
    class TSnapshot {
        friend class TTextMarkupState;
        TStyle style_;
        std::vector<TFontStyle> fonts_;
        std::vector<int> alignments_;
    };
    void Save(TSnapshot& snapshot) const;
    void Restore(const TSnapshot& snapshot);

    void Reset(const TString& fontName, int fontSize, const TColor& color);
    // True when a tag starts at pos; tag and the state then reflect it.
    bool ParseMarkup(const TTextChars& text, int pos, TMarkupTag& tag);

    // The steps of ParseMarkup, on the tag text collected by ReadTag.
    bool ReadTag(const TTextChars& text, int pos, int& length);
    bool TagIs(const char* name) const;
    // The value of a quoted attribute; false when it is absent.
    bool GetAttribute(const char* name, std::u32string& value) const;

    const TFontStyle& GetFontStyle() const { return fontStack_[Clamp(style_.fontIndex)]; }
    int GetFontIndex() const { return style_.fontIndex; }
    int GetAlignment() const { return alignStack_[Clamp(style_.alignIndex)]; }
    bool IsBold() const { return style_.bold; }
    bool IsItalic() const { return style_.italic; }
    bool IsUnderline() const { return style_.underline; }
    const TString& GetLinkId() const { return style_.linkId; }
    const TColor& GetLinkColor() const { return style_.linkColor; }
    float GetOutlineSize() const { return style_.outlineSize; }
    const TColor& GetOutlineColor() const { return style_.outlineColor; }
    int GetOutlineTrack() const { return style_.outlineTrack; }

private:
    // Deeper than the stack holds, pushes are still counted (so closing tags balance) and read
    // the last stored entry.
    static int Clamp(int index) { return index < kStackSize ? index : kStackSize - 1; }
    void ApplyTag(TMarkupTag& tag);

    TStyle style_;
    TFontStyle fontStack_[kStackSize];
    int alignStack_[kStackSize] = {};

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
