/*
 * Turns rich-text tags into style state for a layout. DecodeTextChars first makes a character
 * array, and ParseMarkup is then asked about one position in it: ReadTag collects a normalised tag
 * into tagText_, and ApplyTag matches that text through TagIs and GetAttribute. One-off effects go
 * into the caller's TMarkupTag, lasting ones into style_ and the font and alignment stacks. Reset
 * must come before the first tag, because it fills level 0 of both stacks, which every deeper
 * level falls back to. Save and Restore let a caller return to an earlier position.
 */
#include "core/text/markup.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace KS50 {

namespace {

// Only Reset stores this value, at level 0; no tag pushes it, so reading it means that no
// alignment tag is open.
constexpr int kAlignOwn = -1;
constexpr int kAlignLeft = 0;
constexpr int kAlignCenter = 1;
constexpr int kAlignRight = 2;
constexpr float kDefaultOutlineSize = 2.0f;
constexpr int kTrackWide = 1;
constexpr int kTrackNarrow = 0;

// Numbers a text gives are held to what the layout can add up: it measures in int pixels and
// float quarter pixels, and sums sizes, pads and outlines over every line of a text. Far
// beyond any real text, far inside the int range once multiplied by 4 and summed.
constexpr int kMaxTabPixels = 65536;
constexpr int kMaxFontSize = 4096;
constexpr int kMaxLinePad = 4096;
constexpr float kMaxOutlineSize = 256.0f;

TString ToTString(const std::u32string& chars) {
    TString out;
    for (char32_t c : chars)
        out.AppendChar(c);
    return out;
}

bool EqualsAscii(const std::u32string& chars, const char* ascii) {
    size_t i = 0;
    for (; ascii[i] != 0; ++i) {
        if (i >= chars.size() || chars[i] != static_cast<char32_t>(ascii[i]))
            return false;
    }
    // The whole text must match, unlike in TagIs: "wider" is not "wide".
    return i == chars.size();
}

// Optional sign, then decimal digits up to the first other character; no digits give 0.
int ReadInt(const std::u32string& value) {
    size_t i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == '-' || value[i] == '+'))
        negative = value[i++] == '-';
    int64_t n = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        // The cap below holds n under 2^31 before each step, so the product fits easily in 64
        // bits. The lowest result is -2147483647, which is why negating cannot overflow.
        n = n * 10 + (value[i] - '0');
        if (n > INT32_MAX)
            n = INT32_MAX;  // saturates, as the C library's reading does
    }
    return static_cast<int>(negative ? -n : n);
}

float ReadFloat(const std::u32string& value) {
    std::string ascii;
    for (char32_t c : value) {
        if (c >= 128)
            break;
        ascii.push_back(static_cast<char>(c));
    }
    return StringToFloat(ascii.c_str());
}

// Base 16 after one optional "#", up to the first other character; saturates at 32 bits.
uint32_t ReadHex(const std::u32string& value) {
    size_t i = !value.empty() && value[0] == '#' ? 1 : 0;
    uint64_t n = 0;
    for (; i < value.size(); ++i) {
        char32_t c = value[i];
        int digit = c >= '0' && c <= '9'   ? int(c - '0')
                    : c >= 'a' && c <= 'f' ? int(c - 'a' + 10)
                    : c >= 'A' && c <= 'F' ? int(c - 'A' + 10)
                                           : -1;
        if (digit < 0)
            break;
        // Once capped, n stays capped: any further digit takes it over the limit again. "#ff8000"
        // gives 0xff8000.
        n = n * 16 + static_cast<uint64_t>(digit);
        if (n > UINT32_MAX)
            n = UINT32_MAX;
    }
    return static_cast<uint32_t>(n);
}

int ReadTabPosition(const std::u32string& value) {
    // Clamping comes before the change to quarter pixels, so the result stays within 262144 either
    // way; "10" gives 40.
    return 4 * std::clamp(ReadInt(value), -kMaxTabPixels, kMaxTabPixels);
}

int ReadFontSize(const std::u32string& value) {
    return std::clamp(ReadInt(value), 0, kMaxFontSize);
}

int ReadLinePad(const std::u32string& value) {
    return std::clamp(ReadInt(value), -kMaxLinePad, kMaxLinePad);
}

// An outline of infinite or undefined size is treated as one given no size.
float ReadOutlineSize(const std::u32string& value) {
    const float size = ReadFloat(value);
    // The finite test has to come first, since std::clamp hands a NaN back unchanged.
    return std::isfinite(size) ? std::clamp(size, 0.0f, kMaxOutlineSize) : kDefaultOutlineSize;
}

// Bits above the low 24 are dropped and the colour is always opaque.
TColor RgbColor(uint32_t v) {
    TColor c;
    c.SetBytes((v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff, 255);
    return c;
}

// A font colour of exactly eight characters (a "#" counts) carries its alpha in the low byte.
TColor FontColor(const std::u32string& value) {
    uint32_t v = ReadHex(value);
    // "ff000080" is red with alpha 128; "ff0000" has six characters and is opaque red.
    if (value.size() != 8)
        return RgbColor(v);
    TColor c;
    c.SetBytes(v >> 24, (v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff);
    return c;
}

}  // namespace

TTextChars DecodeTextChars(const TString& text) {
    TTextChars chars;
    DecodeTextChars(text, chars);
    return chars;
}

void DecodeTextChars(const TString& text, TTextChars& chars) {
    chars.clear();
    const char* p = text.CStr();
    // A character takes at least one byte, so the byte length is enough room for all of them.
    chars.reserve(static_cast<size_t>(text.ByteLength()));
    while (*p != 0) {
        // Steps as TString counts characters, so indexes agree with the string's own.
        chars.push_back(DecodeUtf8Char(p));
        p += Utf8ByteOffset(p, 1);
    }
}

// Only level 0 is written. The fresh TStyle sets both indexes to 0, and the old entries above are
// overwritten by the next opening tag before they can be read.
void TTextMarkupState::Reset(const TString& fontName, int fontSize, const TColor& color) {
    style_ = TStyle();
    fontStack_[0].name = fontName;
    fontStack_[0].size = fontSize;
    fontStack_[0].color = color;
    alignStack_[0] = kAlignOwn;
}

void TTextMarkupState::Save(TSnapshot& snapshot) const {
    snapshot.style_ = style_;
    // The index may exceed the stack, so the clamp limits the copy: at index 40 it takes the 32
    // stored entries, while style_ keeps the 40 for the closing tags to count down.
    snapshot.fonts_.assign(fontStack_, fontStack_ + Clamp(style_.fontIndex) + 1);
    snapshot.alignments_.assign(alignStack_, alignStack_ + Clamp(style_.alignIndex) + 1);
}

void TTextMarkupState::Restore(const TSnapshot& snapshot) {
    style_ = snapshot.style_;
    // Save never stores more than kStackSize entries, so the copy fits.
    std::copy(snapshot.fonts_.begin(), snapshot.fonts_.end(), fontStack_);
    std::copy(snapshot.alignments_.begin(), snapshot.alignments_.end(), alignStack_);
}

// The collected text keeps its "<" and ">", and loses spaces outside quotes: <Font Size="12">
// becomes <fontsize="12">. The length still counts characters of the source, 16 here, because the
// caller skips by it.
bool TTextMarkupState::ReadTag(const TTextChars& text, int pos, int& length) {
    tagText_.clear();
    if (pos < 0 || pos >= static_cast<int>(text.size()) || text[pos] != '<')
        return false;
    bool inValue = false;
    bool inQuotes = false;
    for (size_t i = static_cast<size_t>(pos); i < text.size(); ++i) {
        char32_t c = text[i];
        if (c == '=')
            inValue = true;
        if (c == ' ')
            inValue = false;
        if (c != ' ' || inQuotes) {
            if (!inValue) {
                // Lower-casing keeps ASCII only: other characters outside values vanish.
                if (c < 128)
                    tagText_.push_back(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
            } else {
                tagText_.push_back(c);
            }
        }
        if (c == '"' || c == '\'')
            inQuotes = !inQuotes;
        // A ">" ends the tag even inside quotes. A tag also ends once kMaxTagText characters are
        // collected; what follows is then read as ordinary text.
        if (c == '>' || static_cast<int>(tagText_.size()) >= kMaxTagText) {
            length = static_cast<int>(i) - pos + 1;
            return true;
        }
    }
    return false;  // no ">" before the end: the "<" is text
}

// Compares from index 1, after the "<", and accepts any tag text that begins with name. A
// whole-word test is not possible, as the space between name and attributes is gone.
bool TTextMarkupState::TagIs(const char* name) const {
    size_t i = 0;
    for (; name[i] != 0; ++i) {
        if (i + 1 >= tagText_.size() || tagText_[i + 1] != static_cast<char32_t>(name[i])) {
            return false;
        }
    }
    return true;
}

// Finds the first place name occurs in the tag text, then takes what stands between the quotes
// after it. An empty pair of quotes counts as present and gives an empty value; on false, value is
// left untouched.
bool TTextMarkupState::GetAttribute(const char* name, std::u32string& value) const {
    const size_t length = std::strlen(name);
    size_t at = std::u32string::npos;
    for (size_t i = 0; i + length <= tagText_.size() && at == std::u32string::npos; ++i) {
        size_t k = 0;
        while (k < length && tagText_[i + k] == static_cast<char32_t>(name[k]))
            ++k;
        if (k == length)
            at = i;
    }
    if (at == std::u32string::npos)
        return false;
    size_t open = tagText_.find(U'"', at);
    if (open == std::u32string::npos)
        open = tagText_.find(U'\'', at);
    if (open == std::u32string::npos)
        return false;
    size_t start = open + 1;
    size_t close = tagText_.find(U'"', start);
    if (close == std::u32string::npos)
        close = tagText_.find(U'\'', start);
    if (close == std::u32string::npos)
        return false;
    value.assign(tagText_, start, close - start);
    return true;
}

bool TTextMarkupState::ParseMarkup(const TTextChars& text, int pos, TMarkupTag& tag) {
    // Cleared before the test, so a caller reusing one TMarkupTag sees no old tab position even
    // where no tag starts.
    tag.tabPosition = 0;
    int length = 0;
    if (!ReadTag(text, pos, length))
        return false;
    tag.length = length;
    // A tag that no branch knows changes nothing but still returns true with its length, so it can
    // be skipped like the others.
    ApplyTag(tag);
    return true;
}

// The reference points into last and changes with the next different value, so callers copy it at
// once.
const TString& TTextMarkupState::StringOf(const std::u32string& chars, TLastString& last) {
    if (chars != last.chars) {
        last.chars = chars;
        last.string = ToTString(chars);
    }
    return last.string;
}

void TTextMarkupState::ApplyTag(TMarkupTag& tag) {
    std::u32string& value = value_;
    auto pushAlignment = [this](int alignment) {
        // Levels 1 to 31 are stored. A 32nd nested tag is only counted, and GetAlignment then
        // reads entry 31.
        ++style_.alignIndex;
        if (style_.alignIndex < kStackSize)
            alignStack_[style_.alignIndex] = alignment;
    };
    auto popAlignment = [this] {
        // Stops at 0, so surplus closing tags leave the entry from Reset in force. Every closing
        // alignment tag pops the top level, whichever tag opened it.
        if (style_.alignIndex > 0)
            --style_.alignIndex;
    };
    // Must be tested before "b", whose prefix match would also accept "br".
    if (TagIs("br")) {
        tag.lineBreak = true;
        if (GetAttribute("pad", value))
            tag.pad = ReadLinePad(value);
    } else if (TagIs("/p")) {
        tag.lineBreak = true;
    } else if (TagIs("a")) {
        if (GetAttribute("id", value))
            style_.linkId = StringOf(value, lastLink_);
        // Without a colour of its own the link copies the font colour of this moment; a font tag
        // inside the link does not change it.
        style_.linkColor =
            GetAttribute("color", value) ? RgbColor(ReadHex(value)) : GetFontStyle().color;
    } else if (TagIs("/a")) {
        style_.linkId = TString();
        style_.linkColor = GetFontStyle().color;
    } else if (TagIs("b")) {
        // Styles are flags, not levels: one closing tag ends the style however often it was
        // opened.
        style_.bold = true;
    } else if (TagIs("/b")) {
        style_.bold = false;
    } else if (TagIs("i")) {
        style_.italic = true;
    } else if (TagIs("/i")) {
        style_.italic = false;
    } else if (TagIs("u")) {
        style_.underline = true;
    } else if (TagIs("/u")) {
        style_.underline = false;
    } else if (TagIs("cursor")) {
        tag.cursor = true;
    } else if (TagIs("center")) {
        tag.alignmentChanged = true;
        pushAlignment(kAlignCenter);
    } else if (TagIs("/center")) {
        tag.alignmentChanged = true;
        popAlignment();
    } else if (TagIs("left")) {
        tag.alignmentChanged = true;
        pushAlignment(kAlignLeft);
    } else if (TagIs("/left")) {
        tag.alignmentChanged = true;
        popAlignment();
    } else if (TagIs("right")) {
        tag.alignmentChanged = true;
        pushAlignment(kAlignRight);
    } else if (TagIs("/right")) {
        tag.alignmentChanged = true;
        popAlignment();
    } else if (TagIs("font")) {
        // Starts from a copy of the current level, so attributes not given are inherited: size 30
        // inside a red font stays red. The copy must be made before the index moves, or it would
        // read the new, unwritten level.
        TFontStyle style = GetFontStyle();
        if (GetAttribute("size", value))
            style.size = ReadFontSize(value);
        if (GetAttribute("color", value))
            style.color = FontColor(value);
        if (GetAttribute("face", value))
            style.name = StringOf(value, lastFace_);
        ++style_.fontIndex;
        if (style_.fontIndex < kStackSize)
            fontStack_[style_.fontIndex] = style;
    } else if (TagIs("/font")) {
        if (style_.fontIndex > 0)
            --style_.fontIndex;
    } else if (TagIs("outline")) {
        if (GetAttribute("color", value))
            style_.outlineColor = RgbColor(ReadHex(value));
        // A missing track means narrow, while an unknown word keeps the track already set.
        if (!GetAttribute("track", value)) {
            style_.outlineTrack = kTrackNarrow;
        } else if (EqualsAscii(value, "wide")) {
            style_.outlineTrack = kTrackWide;
        } else if (EqualsAscii(value, "narrow")) {
            style_.outlineTrack = kTrackNarrow;
        }
        style_.outlineSize =
            GetAttribute("size", value) ? ReadOutlineSize(value) : kDefaultOutlineSize;
    } else if (TagIs("/outline")) {
        // Outlines have no stack: closing one clears it and does not bring back an outer one.
        style_.outlineSize = 0;
        style_.outlineColor = TColor();
        style_.outlineTrack = 0;
    } else if (TagIs("tab")) {
        if (GetAttribute("pos", value))
            tag.tabPosition = ReadTabPosition(value);
    }
}

}  // namespace KS50
