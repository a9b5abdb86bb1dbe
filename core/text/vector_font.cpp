/*
 * Parses the font file once, in the constructor, then answers lookups and metrics from the buffer
 * it keeps. FindGlyph turns a character code into a record index; the getters take that index and
 * give a neutral value for -1. Outlines can point into the same buffer, so they must not outlive
 * the font. The constructor's order matters: codes first, then ascent and descent, then the
 * margins and glyph scales derived from them.
 */
#include "core/text/vector_font.h"

#include <algorithm>
#include <cstring>

namespace KS50 {

namespace {

constexpr char kMagic[4] = {'M', 'V', 'C', '4'};
constexpr size_t kHeaderSize = 12;
constexpr size_t kRecordSize = 18;
enum RecordOffset {
    kCode = 0,
    kXMin = 4,
    kXMax = 6,
    kYMin = 8,
    kYMax = 10,
    kAdvance = 12,
    kStream = 14
};

constexpr uint8_t kEmptyOutline[] = {kOutlineEnd};

uint32_t Read32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Bytes each command takes, the command byte included; 0 for a byte that is no command.
size_t CommandSize(uint8_t command) {
    // Indexed by the command byte. Coordinates take two bytes each, so a move is 1 + 2 * 2 = 5
    // bytes and a curve 1 + 4 * 2 = 9.
    static constexpr uint8_t kSizes[] = {0, 1, 2, 2, 5, 5, 9, 4, 1};
    return command < sizeof(kSizes) ? kSizes[command] : 0;
}

// True when the stream at offset reaches its end command inside the file.
bool StreamIsWhole(const uint8_t* file, size_t size, size_t offset) {
    while (offset < size) {
        uint8_t command = file[offset];
        size_t length = CommandSize(command);
        // A length of 0 would keep the walk on the same byte for ever. Comparing with the bytes
        // left also rejects a 9-byte curve that has only 8.
        if (length == 0 || length > size - offset)
            return false;
        if (command == kOutlineEnd)
            return true;
        offset += length;
    }
    return false;
}

}  // namespace

TVectorFont::TVectorFont(std::unique_ptr<uint8_t[]> buffer, size_t size)
    : buffer_(std::move(buffer)), size_(buffer_ ? size : 0) {
    const uint8_t* file = buffer_.get();
    if (size_ < kHeaderSize || std::memcmp(file, kMagic, sizeof(kMagic)) != 0)
        return;
    size_t count = file[4] + 256u * file[5];
    // Two glyphs, for example, put the first possible stream at 12 + 18 * 2 = 48; a smaller offset
    // would read the header or records as commands.
    size_t streamsStart = kHeaderSize + kRecordSize * count;
    if (streamsStart > size_)
        return;

    codes_.resize(count);
    outlines_.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* record = file + kHeaderSize + kRecordSize * i;
        codes_[i] = Read32(record + kCode);
        size_t offset = Read32(record + kStream);
        bool whole = offset >= streamsStart && StreamIsWhole(file, size_, offset);
        outlines_[i] = whole ? file + offset : kEmptyOutline;
    }

    ascent_ = ComputeAscent();
    // The underscore is left out so that its depth does not lower the descent of the whole font.
    // Starting from 0, the descent never becomes negative.
    for (uint32_t code = 0; code < 128; ++code) {
        int index = code == '_' ? -1 : FindGlyph(code);
        if (index >= 0)
            descent_ = std::max(descent_, RecordField(index, kYMax) * kUnitScale);
    }

    // Glyphs reaching beyond the line box are shrunk vertically to fit it.
    float top = ascent_ + GetLineMargin(true);
    float bottom = descent_ + GetLineMargin(false);
    scales_.assign(count, 1.0f);
    for (size_t i = 0; i < count; ++i) {
        int index = static_cast<int>(i);
        // With ascent 0.7 and descent 0.1 the top limit is 0.7 + 0.15 = 0.85, so a glyph reaching
        // 1.0 gets k of about 1.18 and scale 0.85.
        float k = top > 0 ? (-RecordField(index, kYMin) * kUnitScale) / top : 0;
        float m = bottom > 0 ? (RecordField(index, kYMax) * kUnitScale) / bottom : 0;
        if (k > 1 || m > 1)
            scales_[i] = 1.0f / std::max(k, m);
    }
}

// The height of "W" above the baseline; a font without one takes the tallest glyph of the
// ASCII range, or of the whole font, so its lines still have a height.
float TVectorFont::ComputeAscent() const {
    int w = FindGlyph('W');
    if (w >= 0)
        return -RecordField(w, kYMin) * kUnitScale;
    float tallest = 0;
    // The second pass, over all glyphs, runs only when the ASCII range gave no height. Y grows
    // downwards, hence the negated minimum.
    for (int pass = 0; pass < 2 && tallest == 0; ++pass) {
        for (int i = 0; i < GetGlyphCount(); ++i) {
            if (pass == 0 && codes_[i] >= 128)
                continue;
            tallest = std::max(tallest, -RecordField(i, kYMin) * kUnitScale);
        }
    }
    return tallest;
}

int16_t TVectorFont::RecordField(int index, int offset) const {
    // Does not check the index, so callers must. Values are little-endian and signed.
    const uint8_t* p = buffer_.get() + kHeaderSize + kRecordSize * index + offset;
    return static_cast<int16_t>(uint16_t(p[0]) | uint16_t(p[1]) << 8);
}

int TVectorFont::FindGlyph(uint32_t code) const {
    int low = 0;
    int high = GetGlyphCount() - 1;
    // Binary search, which relies on the codes being in ascending order.
    while (low <= high) {
        int middle = (low + high) / 2;
        if (codes_[middle] == code)
            return middle;
        if (code < codes_[middle]) {
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    return -1;
}

const uint8_t* TVectorFont::GetGlyphOutline(int index) const {
    return index >= 0 && index < GetGlyphCount() ? outlines_[index] : nullptr;
}

float TVectorFont::GetGlyphXMin(int index) const {
    return index >= 0 && index < GetGlyphCount() ? RecordField(index, kXMin) * kUnitScale : 0;
}

float TVectorFont::GetGlyphXMax(int index) const {
    return index >= 0 && index < GetGlyphCount() ? RecordField(index, kXMax) * kUnitScale : 0;
}

float TVectorFont::GetGlyphAdvance(int index) const {
    return index >= 0 && index < GetGlyphCount() ? RecordField(index, kAdvance) * kUnitScale : 0;
}

float TVectorFont::GetGlyphScale(int index) const {
    return index >= 0 && index < GetGlyphCount() ? scales_[index] : 1.0f;
}

float TVectorFont::GetLineMargin(bool top) const {
    float fraction = top ? kTopMarginFraction : kBottomMarginFraction;
    // Ascent plus descent is only the box's share of the line, so dividing by that share gives the
    // full line height.
    return fraction * (ascent_ + descent_) / GetBoxFraction();
}

}  // namespace KS50
