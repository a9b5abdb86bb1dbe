// A vector font read from a ".mvec" file ("MVC4"): glyph records sorted by character code, each
// pointing at an outline stream of straight edges and quadratic curves that the mini vector
// drawer fills. Metrics are stored in 1/128 font units; the getters answer in font units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace KS50 {

// Command bytes of a glyph outline stream.
enum TOutlineCommand : uint8_t {
    kOutlineLayer = 1,      // start a new layer
    kOutlineLeftFill = 2,   // 1 byte: fill on the left of the following edges
    kOutlineRightFill = 3,  // 1 byte: fill on the right
    kOutlineMove = 4,       // x, y
    kOutlineLine = 5,       // x, y
    kOutlineQuad = 6,       // cx, cy, x, y
    kOutlineColor = 7,      // r, g, b
    kOutlineEnd = 8,
};

class TVectorFont {
public:
    static constexpr float kUnitScale = 1.0f / 128.0f;
    // A line's glyph box (ascent + descent) fills 0.8 of its height, with 0.15 above, 0.05 below.
    static constexpr float kTopMarginFraction = 0.15f;
    static constexpr float kBottomMarginFraction = 0.05f;

    // Takes the whole file. A buffer that is empty, lacks the magic or is too short for the
    // glyph count it claims gives a font with no glyphs.
    TVectorFont(std::unique_ptr<uint8_t[]> buffer, size_t size);
    TVectorFont(const TVectorFont&) = delete;
    TVectorFont& operator=(const TVectorFont&) = delete;
    ~TVectorFont() = default;

    int GetGlyphCount() const { return static_cast<int>(codes_.size()); }
    int FindGlyph(uint32_t code) const;
    const uint8_t* GetGlyphOutline(int index) const;
    float GetGlyphXMin(int index) const;
    float GetGlyphXMax(int index) const;
    float GetGlyphAdvance(int index) const;
    float GetGlyphScale(int index) const;
    float GetAscent() const { return ascent_; }
    float GetDescent() const { return descent_; }
    static float GetBoxFraction() { return 1.0f - kTopMarginFraction - kBottomMarginFraction; }
    float GetLineMargin(bool top) const;

private:
    int16_t RecordField(int index, int offset) const;
    float ComputeAscent() const;

    std::unique_ptr<uint8_t[]> buffer_;
    size_t size_ = 0;
    std::vector<uint32_t> codes_;
    std::vector<float> scales_;
    // Outline of each glyph; a stream that would run past the file or holds an unknown command
    // is replaced by an empty outline, so the drawer never reads outside the buffer.
    std::vector<const uint8_t*> outlines_;
    float ascent_ = 0;
    float descent_ = 0;
};

}  // namespace KS50
