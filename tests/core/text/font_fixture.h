// Hand-built ".mvec" fonts for the text tests: glyphs are rectangles of known size and advance,
// so layout and rasterizer results can be worked out by hand.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/files/file_index.h"
#include "core/text/font_table.h"
#include "core/text/vector_font.h"

namespace KS50::testing_text {

struct TGlyphSpec {
    uint32_t code;
    // Ink box and advance in font units; the outline is that rectangle, filled with colour 1.
    float left, top, right, bottom, advance;
    // Raw outline stream; when empty the rectangle above is written.
    std::vector<uint8_t> stream = {};
};

inline void Put16(std::vector<uint8_t>& out, int v) {
    out.push_back(static_cast<uint8_t>(v & 0xff));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline int Units(float fontUnits) {
    return static_cast<int>(fontUnits * 128);
}

inline std::vector<uint8_t> RectangleOutline(float left, float top, float right, float bottom) {
    std::vector<uint8_t> s = {kOutlineLeftFill, 1, kOutlineMove};
    Put16(s, Units(left));
    Put16(s, Units(top));
    const float corners[][2] = {{right, top}, {right, bottom}, {left, bottom}, {left, top}};
    for (const auto& c : corners) {
        s.push_back(kOutlineLine);
        Put16(s, Units(c[0]));
        Put16(s, Units(c[1]));
    }
    s.push_back(kOutlineEnd);
    return s;
}

// The file bytes of a font with the glyphs given (sorted here by code).
inline std::vector<uint8_t> BuildFontFile(std::vector<TGlyphSpec> glyphs) {
    std::sort(glyphs.begin(), glyphs.end(),
              [](const TGlyphSpec& a, const TGlyphSpec& b) { return a.code < b.code; });
    std::vector<uint8_t> file = {'M', 'V', 'C', '4'};
    Put16(file, static_cast<int>(glyphs.size()));
    file.resize(12, 0);
    std::vector<uint8_t> streams;
    uint32_t base = 12 + 18 * static_cast<uint32_t>(glyphs.size());
    for (const TGlyphSpec& g : glyphs) {
        Put32(file, g.code);
        for (float v : {g.left, g.right, g.top, g.bottom, g.advance})
            Put16(file, Units(v));
        Put32(file, base + static_cast<uint32_t>(streams.size()));
        std::vector<uint8_t> stream =
            g.stream.empty() ? RectangleOutline(g.left, g.top, g.right, g.bottom) : g.stream;
        streams.insert(streams.end(), stream.begin(), stream.end());
    }
    file.insert(file.end(), streams.begin(), streams.end());
    return file;
}

inline std::unique_ptr<TVectorFont> MakeFont(const std::vector<uint8_t>& file) {
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[file.size()]);
    std::copy(file.begin(), file.end(), buffer.get());
    return std::make_unique<TVectorFont>(std::move(buffer), file.size());
}

// A monospaced font for layout: "W" is 8 units tall, descent 2 (from "g"), every printable ASCII
// character 5 units wide with ink from 0 to 5 (space has no ink), soft hyphen 3 units wide.
inline std::vector<TGlyphSpec> MonoGlyphs(float advance = 5) {
    std::vector<TGlyphSpec> glyphs;
    for (uint32_t c = 32; c < 127; ++c) {
        float bottom = c == 'g' ? 2.0f : 0.0f;
        if (c == ' ') {
            glyphs.push_back({c, 0, 0, 0, 0, advance});
        } else {
            glyphs.push_back({c, 0, -8, advance, bottom, advance});
        }
    }
    glyphs.push_back({173, 0, -4, 3, -3, 3});
    return glyphs;
}

// The name the mono fixture font is registered under by TMonoFontTest.
constexpr const char* kMono = "fonts/mono_fixture.mvec";

// The mono fixture font as an in-memory file, with the file index and the font table emptied
// around each test so that no font loaded by another test is found.
class TMonoFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearFileIndex();
        DestroyFontTable();
        file_ = BuildFontFile(MonoGlyphs());
        RegisterMemoryFile(kMono, file_.data(), file_.size());
    }
    void TearDown() override {
        DestroyFontTable();
        ClearFileIndex();
    }

    std::vector<uint8_t> file_;
};

}  // namespace KS50::testing_text
