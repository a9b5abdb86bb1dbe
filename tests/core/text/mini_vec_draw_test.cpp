#include "core/text/mini_vec_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "tests/core/text/font_fixture.h"

namespace KS50 {
namespace {

using testing_text::RectangleOutline;

struct Span {
    int xStart, xEnd, row;
    uint32_t color;
    bool operator==(const Span& o) const {
        return std::tie(xStart, xEnd, row, color) == std::tie(o.xStart, o.xEnd, o.row, o.color);
    }
    bool operator<(const Span& o) const {
        return std::tie(row, xStart, xEnd, color) < std::tie(o.row, o.xStart, o.xEnd, o.color);
    }
};

void PrintTo(const Span& s, std::ostream* out) {
    *out << "[" << s.xStart << "," << s.xEnd << ") row " << s.row << " #" << std::hex << s.color;
}

class MiniVecDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        draw_.SetColor(TLhMiniVecDraw::kGlyphColor, TColor(1, 1, 1, 1), 1);
        draw_.SetSpanListener([this](int xs, int xe, int row, TColor32 c) {
            spans_.push_back(Span{xs, xe, row, c.GetValue()});
        });
        draw_.BeginText(0, 0, nullptr);
    }
    std::vector<Span> Draw(const uint8_t* outline, int x, int y) {
        spans_.clear();
        draw_.DrawGlyph(outline, x, y);
        return spans_;
    }
    // A replay puts out a glyph's spans grouped into blocks of rows, in another order than the
    // scan: the same spans, compared row by row.
    std::vector<Span> DrawSorted(const uint8_t* outline, int x, int y) {
        std::vector<Span> spans = Draw(outline, x, y);
        std::sort(spans.begin(), spans.end());
        return spans;
    }
    static uint32_t White(int coverage) {
        int level = coverage - 1;
        unsigned alpha = 255u * unsigned(level <= 15 ? 16 * (level + 1) : 255) / 256;
        return alpha << 24 | 0xFFFFFF;
    }

    TLhMiniVecDraw draw_;
    std::vector<Span> spans_;
};

// A square of 8 font units drawn at 4 quarter pixels per unit: 8 pixels wide from the origin,
// its top 32 sub-rows above the baseline. A sub-row y counts edges with top < y <= bottom and
// a span covers its quarter columns inclusively, so the square reaches one quarter column into
// pixel 8, three sub-rows into row -8 and one into row 0.
TEST_F(MiniVecDrawTest, SquareGlyphSpans) {
    std::vector<uint8_t> square = RectangleOutline(0, -8, 8, 0);
    draw_.SetScale(4, 4);
    std::vector<Span> expected = {
        {0, 8, -8, White(12)},
        {8, 9, -8, White(3)},
    };
    for (int row = -7; row <= -1; ++row) {
        expected.push_back({0, 8, row, White(16)});
        expected.push_back({8, 9, row, White(4)});
    }
    expected.push_back({0, 8, 0, White(4)});
    expected.push_back({8, 9, 0, White(1)});
    EXPECT_EQ(Draw(square.data(), 0, 0), expected);

    // Fully covered pixels get exactly the colour's alpha.
    EXPECT_EQ(White(16), 0xFFFFFFFFu);
}

TEST_F(MiniVecDrawTest, CacheReplaysPerSubPixelPhase) {
    std::vector<uint8_t> square = RectangleOutline(0, -8, 8, 0);
    draw_.SetScale(4, 4);
    std::vector<Span> first = DrawSorted(square.data(), 0, 0);
    EXPECT_EQ(draw_.GetCacheEntryCount(), 1u);

    EXPECT_EQ(DrawSorted(square.data(), 0, 0), first);
    EXPECT_EQ(draw_.GetCacheHits(), 1u);
    // The square's rows repeat: the cache holds them as far fewer blocks.
    EXPECT_LT(draw_.GetCachedSpanCount(), first.size() / 2);

    // Four quarter pixels right and down: the same entry, shifted by a whole pixel.
    std::vector<Span> shifted = DrawSorted(square.data(), 4, 4);
    EXPECT_EQ(draw_.GetCacheHits(), 2u);
    ASSERT_EQ(shifted.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(shifted[i],
                  (Span{first[i].xStart + 1, first[i].xEnd + 1, first[i].row + 1, first[i].color}));
    }

    // One quarter pixel: a new phase, a new entry, spans computed afresh.
    Draw(square.data(), 1, 0);
    EXPECT_EQ(draw_.GetCacheEntryCount(), 2u);
    EXPECT_EQ(draw_.GetCacheHits(), 2u);

    // The colour is not part of the key: a replay takes the current one.
    draw_.SetColor(TLhMiniVecDraw::kGlyphColor, TColor(1, 0, 0, 1), 0.5f);
    std::vector<Span> red = DrawSorted(square.data(), 0, 0);
    EXPECT_EQ(draw_.GetCacheHits(), 3u);
    ASSERT_EQ(red.size(), first.size());
    EXPECT_EQ(red[2].color, 0x7FFF0000u);
}

TEST_F(MiniVecDrawTest, OverlappingContoursOfOneLayerCancel) {
    // Two squares, the second over the right half of the first: even-odd filling leaves a hole.
    std::vector<uint8_t> a = RectangleOutline(0, -8, 8, 0);
    std::vector<uint8_t> b = RectangleOutline(4, -8, 12, 0);
    std::vector<uint8_t> both(a.begin(), a.end() - 1);  // without the end command
    both.insert(both.end(), b.begin() + 2, b.end());    // without the second fill command
    draw_.SetScale(4, 4);
    std::vector<Span> spans = Draw(both.data(), 0, 0);
    std::vector<Span> row;
    for (const Span& s : spans) {
        if (s.row == -4)
            row.push_back(s);
    }
    // Pixels 0-3 covered, the overlap 4-7 empty (only the shared quarter column at 4), 8-11
    // covered.
    ASSERT_GE(row.size(), 3u);
    EXPECT_EQ(row.front().xStart, 0);
    EXPECT_EQ(row.front().color, White(16));
    bool hole = true;
    for (const Span& s : row) {
        if (s.xStart >= 5 && s.xEnd <= 8 && s.color == White(16))
            hole = false;
    }
    EXPECT_TRUE(hole);
    EXPECT_EQ(row.back().xEnd, 13);
}

TEST_F(MiniVecDrawTest, GlyphColoursAndLayers) {
    // Layer one: a red square 0-8; layer two (its colours numbered after the first layer's): a
    // blue square 2-6 on top. The glyph's own colours ignore the text colour.
    std::vector<uint8_t> base = RectangleOutline(0, -8, 8, 0);
    std::vector<uint8_t> top = RectangleOutline(2, -6, 6, -2);
    std::vector<uint8_t> glyph = {kOutlineColor, 255, 0, 0};
    glyph.insert(glyph.end(), base.begin(), base.end() - 1);
    glyph.insert(glyph.end(), {kOutlineLayer, kOutlineColor, 0, 0, 255});
    glyph.insert(glyph.end(), top.begin(), top.end());  // "left fill 1" is the layer's first
    draw_.SetScale(4, 4);
    std::vector<Span> spans = Draw(glyph.data(), 0, 0);
    std::vector<Span> row;
    for (const Span& s : spans) {
        if (s.row == -4 && s.color == (0xFF000000u | 0xFF0000u))
            row.push_back(s);
        if (s.row == -4 && s.color == (0xFF000000u | 0x0000FFu))
            row.push_back(s);
    }
    // Spans come out slot by slot; order them along the row.
    std::sort(row.begin(), row.end(),
              [](const Span& a, const Span& b) { return a.xStart < b.xStart; });
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[0], (Span{0, 2, -4, 0xFFFF0000u}));
    EXPECT_EQ(row[1], (Span{2, 6, -4, 0xFF0000FFu}));
    EXPECT_EQ(row[2], (Span{6, 8, -4, 0xFFFF0000u}));
}

TEST_F(MiniVecDrawTest, StrokesSurroundTheGlyphInTheirOwnColour) {
    std::vector<uint8_t> square = RectangleOutline(0, -8, 8, 0);
    draw_.SetScale(4, 4);
    draw_.SetColor(TLhMiniVecDraw::kFirstStrokeColor, TColor(0, 0, 1, 1), 1);
    for (float width : {1.0f, 3.0f, 5.0f}) {
        SCOPED_TRACE(width);
        draw_.SetStrokes(width, 0);
        std::vector<Span> spans = Draw(square.data(), 0, 0);
        int minX = 0, minRow = 0;
        bool glyphStillWhite = false;
        for (const Span& s : spans) {
            if ((s.color & 0xFFFFFF) == 0x0000FF) {
                minX = std::min(minX, s.xStart);
                minRow = std::min(minRow, s.row);
            }
            if (s.row == -4 && s.xStart <= 3 && s.xEnd > 3) {
                glyphStillWhite = s.color == White(16);
            }
        }
        // The stroke reaches its width outside the square; the glyph's own fill wins inside.
        EXPECT_LE(minX, -static_cast<int>(width));
        EXPECT_LE(minRow, -8 - static_cast<int>(width));
        EXPECT_TRUE(glyphStillWhite);
    }
}

TEST_F(MiniVecDrawTest, CacheStaysBoundedWhileTheScaleAnimates) {
    std::vector<uint8_t> square = RectangleOutline(0, -8, 8, 0);
    struct Case {
        size_t entries, spans;
    };
    // Bounded by entries, then by stored spans (a glyph here stores about 25).
    for (Case limits : {Case{300, 1u << 20}, Case{1u << 20, 1000}}) {
        TLhMiniVecDraw draw;
        draw.SetCacheLimits(limits.entries, limits.spans);
        size_t mostEntries = 0, mostSpans = 0;
        for (int step = 0; step < 1000; ++step) {
            draw.SetScale(1 + step * 0.001f, 1 + step * 0.001f);
            draw.DrawGlyph(square.data(), 0, 0);
            mostEntries = std::max(mostEntries, draw.GetCacheEntryCount());
            mostSpans = std::max(mostSpans, draw.GetCachedSpanCount());
        }
        EXPECT_LE(mostEntries, limits.entries);
        EXPECT_LE(mostSpans, limits.spans);
        EXPECT_GE(draw.GetCacheFlushes(), 2u);
        // After a flush the cache works as before.
        draw.DrawGlyph(square.data(), 0, 0);
        size_t hits = draw.GetCacheHits();
        draw.DrawGlyph(square.data(), 0, 0);
        EXPECT_EQ(draw.GetCacheHits(), hits + 1);
    }
}

TEST_F(MiniVecDrawTest, HugeAndFarGlyphsStayInsideTheBuffers) {
    // Scales and positions far beyond the screen: coverage is clipped, nothing is written
    // outside the drawer's buffers (the sanitizers would say so).
    std::vector<uint8_t> square = RectangleOutline(-200, -200, 200, 200);
    for (float scale : {0.01f, 20.0f, 300.0f}) {
        draw_.SetScale(scale, scale);
        draw_.SetRotation(0.6f, 0.8f);
        draw_.SetItalic(true);
        draw_.SetStrokes(6, 3);
        Draw(square.data(), -100000, 100000);
    }
    SUCCEED();
}

TEST(MiniVecOutput, SpansBlendIntoPixelsClippedToTheTarget) {
    TLhMiniVecDraw draw;
    std::vector<uint32_t> pixels(100 * 10, 0xFF000000u);
    draw.SetColor(TLhMiniVecDraw::kGlyphColor, TColor(1, 1, 1, 1), 1);
    draw.BeginText(0, 0, nullptr);
    draw.SetTargetPixels(pixels.data(), 100, 10, 100 * 4);
    draw.SetLineOffsets(1, 1, 1);  // the offsets are taken back before writing
    // A square 2 pixels wide at x 90 and one at x 100 (the right edge) and x 98 (clipped).
    std::vector<uint8_t> square = RectangleOutline(0, -8, 8, 0);
    draw.SetScale(1, 2);
    draw.DrawGlyph(square.data(), 4 * 90, 4 * 5);
    draw.DrawGlyph(square.data(), 4 * 100, 4 * 5);
    draw.DrawGlyph(square.data(), 4 * 98, 4 * 5);
    draw.EndText();
    // Row 3 is fully covered for pixels 90-91 and 98-99.
    for (int x : {90, 91, 98, 99})
        EXPECT_EQ(pixels[3 * 100 + x], 0xFFFFFFFFu) << x;
    // Partial coverage blends: pixel 92 holds a quarter column, alpha 255 x 64 / 256 = 63.
    EXPECT_EQ(pixels[3 * 100 + 92], 0xFF3F3F3Fu);
    EXPECT_EQ(pixels[3 * 100 + 89], 0xFF000000u);
    for (int row : {0, 9}) {
        for (int x = 0; x < 100; ++x)
            EXPECT_EQ(pixels[row * 100 + x], 0xFF000000u);
    }
}

TEST(MiniVecOutput, LineOffsets) {
    TLhMiniVecDraw draw;
    EXPECT_EQ(draw.GetXStartOffset(), -0.5f);
    EXPECT_EQ(draw.GetXEndOffset(), -0.5f);
    EXPECT_EQ(draw.GetYOffset(), 0.25f);
    draw.SetLineOffsets(1, 1, 1);
    EXPECT_EQ(draw.GetXStartOffset(), -0.75f);
    EXPECT_EQ(draw.GetXEndOffset(), -0.75f);
    EXPECT_EQ(draw.GetYOffset(), 0.25f);
    draw.SetLineOffsets(3, 7, 3);
    EXPECT_EQ(draw.GetXStartOffset(), -0.25f);
    EXPECT_EQ(draw.GetXEndOffset(), 0.75f);
    EXPECT_EQ(draw.GetYOffset(), 0.75f);
}

}  // namespace
}  // namespace KS50

namespace KS50 {
namespace {

TEST(MiniVecCalibration, ChoosesAMatchingCandidateOrFallsBack) {
    constexpr int kW = TLhMiniVecDraw::kCalibrationWidth, kH = 4;
    std::vector<uint32_t> pixels(kW * kH, 0xFF000000u);
    TLhMiniVecDraw draw;
    int blank = -1;
    EXPECT_FALSE(draw.ChooseLineOffsets(pixels.data(), kW, kH, kW, blank));
    EXPECT_EQ(blank, 128);
    EXPECT_EQ(draw.GetXStartOffset(), -0.75f);
    EXPECT_EQ(draw.GetXEndOffset(), -0.75f);
    EXPECT_EQ(draw.GetYOffset(), 0.25f);

    // Candidate v lights (1 + 4v, 1) and (2 + 4v, 2): make 41 the only clean match, and 42 a
    // near miss that also lights the pixel to the left.
    auto light = [&](int x, int y) { pixels[y * kW + x] = 0xFF7F7F7Fu; };
    light(1 + 4 * 41, 1);
    light(2 + 4 * 41, 2);
    light(1 + 4 * 42, 1);
    light(2 + 4 * 42, 2);
    light(4 * 42, 1);
    EXPECT_TRUE(draw.ChooseLineOffsets(pixels.data(), kW, kH, kW, blank));
    EXPECT_EQ(blank, 126);
    // 41: a = (41 >> 3) & 3 = 1, b = 41 & 7 = 1, c = 41 / 32 = 1.
    EXPECT_EQ(draw.GetXStartOffset(), 1 / 4.0f - 1);
    EXPECT_EQ(draw.GetXEndOffset(), 1 / 4.0f - 1);
    EXPECT_EQ(draw.GetYOffset(), 0.25f);
}

TEST(MiniVecCalibration, WithoutADeviceTheOffsetsStay) {
    TLhMiniVecDraw draw;
    draw.CalibrateText();
    EXPECT_EQ(draw.GetXStartOffset(), TLhMiniVecDraw::kDefaultXStartOffset);
    EXPECT_EQ(draw.GetXEndOffset(), TLhMiniVecDraw::kDefaultXEndOffset);
    EXPECT_EQ(draw.GetYOffset(), TLhMiniVecDraw::kDefaultYOffset);
    EXPECT_EQ(draw.GetBatchCapacity(), 256);
}

}  // namespace
}  // namespace KS50
