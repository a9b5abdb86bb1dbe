/*
 * Checks text drawing, scrolling, hover, extents and link hits without a device, by looking at
 * horizontal spans of pixels instead of a picture. A test builds a graphic from markup with Make,
 * passes it to Draw, and compares the columns, rows and colours of the returned spans with numbers
 * worked out from the monospaced font of the fixture. The drawer is a single shared instance, so
 * the fixture hooks its listener in before a test and destroys the instance afterwards. Tests that
 * only ask for extents or link hits need no drawing at all.
 */
#include "core/text/text_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "core/files/file_index.h"
#include "core/text/font_table.h"
#include "core/text/mini_vec_draw.h"
#include "core/text/text_graphic.h"
#include "tests/core/text/font_fixture.h"

namespace KS50 {
namespace {

using testing_text::kMono;

// Covers the columns from xStart up to but not including xEnd, so xEnd - xStart is its width in
// pixels.
struct Span {
    int xStart, xEnd, row;
    TColor32 color;
};

// Draws graphics through the process-wide drawer and keeps the spans it puts out.
class TextDrawTest : public testing_text::TMonoFontTest {
protected:
    void SetUp() override {
        TMonoFontTest::SetUp();
        drawer_ = TLhMiniVecDraw::Instance();
        ASSERT_NE(drawer_, nullptr);
        // The listener captures this fixture, so it must not outlive it; TearDown destroys the
        // drawer that holds it.
        drawer_->SetSpanListener([this](int xs, int xe, int row, TColor32 c) {
            spans_.push_back({xs, xe, row, c});
        });
    }
    void TearDown() override {
        TLhMiniVecDraw::DestroyInstance();
        TMonoFontTest::TearDown();
    }

    std::unique_ptr<TTextGraphic> Make(const char* text, int width = 200, int flags = 0,
                                       const TColor& color = TColor(1, 1, 1, 1)) {
        return std::unique_ptr<TTextGraphic>(
            TTextGraphic::Create(text, width, 100, flags, kMono, 10, color));
    }
    std::vector<Span> Draw(TTextGraphic& g, TVec2 at = TVec2(0, 0), unsigned maxHeight = 1000,
                           float scale = 1, float alpha = 1) {
        // Spans pile up in the listener, so they are cleared before each draw. The result is a
        // copy, which lets a test hold one drawing while it makes the next.
        spans_.clear();
        g.Draw(at, maxHeight, scale, alpha, nullptr);
        return spans_;
    }
    // Compares the colour without its alpha, but skips fully transparent spans, since those leave
    // nothing visible.
    static bool HasColor(const std::vector<Span>& spans, uint32_t rgb) {
        return std::any_of(spans.begin(), spans.end(), [rgb](const Span& s) {
            return (s.color.GetValue() & 0xFFFFFF) == rgb && s.color.GetAlpha() > 0;
        });
    }
    // Gives INT_MAX when there are no spans.
    static int TopRow(const std::vector<Span>& spans) {
        int top = INT_MAX;
        for (const Span& s : spans)
            top = std::min(top, s.row);
        return top;
    }

    TLhMiniVecDraw* drawer_ = nullptr;
    std::vector<Span> spans_;
};

TEST_F(TextDrawTest, GlyphsLandWhereTheLayoutPutThem) {
    auto g = Make("ab");
    std::vector<Span> spans = Draw(*g, TVec2(100, 50));
    ASSERT_FALSE(spans.empty());
    int left = INT_MAX, right = INT_MIN;
    for (const Span& s : spans) {
        left = std::min(left, s.xStart);
        right = std::max(right, s.xEnd);
    }
    // The line's x offset is 1.5 pixels (first-glyph offset 1, plus 0.5); two glyphs of 4
    // pixels with a quarter column of spill.
    EXPECT_EQ(left, 101);
    // The pen runs from 101.5 to 109.5, so the last column touched is 109 and the exclusive end is
    // 110.
    EXPECT_EQ(right, 110);
    // Glyphs stand on the baseline: 31 quarter pixels (7 pixels) below the line top; the ink is
    // 8 units of 3.2 quarter pixels tall.
    EXPECT_EQ(TopRow(spans), 50 + 7 - 7);
}

TTextScreenPlacement Letterboxed() {
    TTextScreenPlacement p;
    p.letterboxX = 5;
    p.letterboxY = 7;
    return p;
}

TTextScreenPlacement HostedAtTwice() {
    TTextScreenPlacement p;
    p.hosted = true;
    p.viewportScale = 2;
    return p;
}

TEST_F(TextDrawTest, ScreenPlacementMovesAndScalesScreenText) {
    auto bounds = [](const std::vector<Span>& spans) {
        TRect r(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
        for (const Span& s : spans) {
            r.left = std::min(r.left, s.xStart);
            r.right = std::max(r.right, s.xEnd);
            r.top = std::min(r.top, s.row);
            // Rows are single pixels, so one is added to make the bottom exclusive, like the right
            // edge.
            r.bottom = std::max(r.bottom, s.row + 1);
        }
        return r;
    };
    auto g = Make("ab");
    TRect plain = bounds(Draw(*g, TVec2(100, 50)));

    // The graphic already exists here, so this also shows that the placement is looked up when
    // drawing and not when the text is created.
    SetTextScreenPlacementSource(&Letterboxed);
    TRect boxed = bounds(Draw(*g, TVec2(100, 50)));
    EXPECT_EQ(boxed, TRect(plain.left + 5, plain.top + 7, plain.right + 5, plain.bottom + 7));

    SetTextScreenPlacementSource(&HostedAtTwice);
    TRect hosted = bounds(Draw(*g, TVec2(100, 50)));
    // The source stays installed across draws, so it is removed here to keep later tests from
    // drawing with it.
    SetTextScreenPlacementSource(nullptr);
    EXPECT_EQ(hosted.left, 2 * plain.left + 1);  // the x offset 1.5 scales to 3
    // Eight pixels of pen starting mid-pixel touch nine columns. Doubled, they start on a whole
    // pixel, 2 * 100 + 3 = 203, so the width can fall one short of 18.
    EXPECT_NEAR(hosted.right - hosted.left, 2 * (plain.right - plain.left), 1);
    // Partly covered rows at either edge do not double.
    EXPECT_NEAR(hosted.bottom - hosted.top, 2 * (plain.bottom - plain.top), 2);
}

TEST_F(TextDrawTest, NothingDrawsAtScaleZeroOrBelowOrBelowTheMaximumHeight) {
    auto g = Make("ab");
    EXPECT_TRUE(Draw(*g, TVec2(0, 0), 1000, -1).empty());
    EXPECT_TRUE(Draw(*g, TVec2(0, 0), 1000, 0).empty());
    // A line is drawn only if its bottom fits within the maximum height: 9 drops it, and exactly
    // 10 keeps it.
    EXPECT_TRUE(Draw(*g, TVec2(0, 0), 9).empty());  // the line's bottom is 10
    EXPECT_FALSE(Draw(*g, TVec2(0, 0), 10).empty());
}

TEST_F(TextDrawTest, OutlineDrawsFirstThenTheGlyphs) {
    auto g = Make("<outline color='#0000ff' size='1'>ab");
    std::vector<Span> spans = Draw(*g);
    ASSERT_FALSE(spans.empty());
    // The outline pass comes first and draws no glyph colour; the glyph pass follows.
    EXPECT_EQ(spans.front().color.GetValue() & 0xFFFFFF, 0x0000FFu);
    EXPECT_TRUE(HasColor(spans, 0x0000FF));
    EXPECT_TRUE(HasColor(spans, 0xFFFFFF));
    // The check above that white is present matters: without any white span this would be the end
    // iterator, and the none_of below would pass on an empty range.
    auto firstWhite = std::find_if(spans.begin(), spans.end(), [](const Span& s) {
        return (s.color.GetValue() & 0xFFFFFF) == 0xFFFFFF && s.color.GetAlpha() > 0;
    });
    EXPECT_TRUE(std::none_of(firstWhite, spans.end(), [](const Span& s) {
        return (s.color.GetValue() & 0xFFFFFF) == 0x0000FF && s.color.GetAlpha() > 0;
    }));
}

TEST_F(TextDrawTest, HoveredLinkDrawsInItsLinkColour) {
    auto g = Make("x<a id='go' color='#ff0000'>link</a>", 200, 0, TColor(0, 1, 0, 1));
    EXPECT_FALSE(HasColor(Draw(*g), 0xFF0000));

    // The first point lies past the single "x" and inside the link; the second is far to the right
    // of the text.
    TVec2 onLink(8, 5), offLink(150, 5);
    // The result tells whether the hovered link changed, not whether there is one: entering and
    // leaving give true, while repeating the same point, or clearing it when already off the link,
    // gives false.
    EXPECT_TRUE(g->SetHoverPoint(&onLink));
    EXPECT_EQ(g->GetHoveredLink(), "go");
    EXPECT_FALSE(g->SetHoverPoint(&onLink));
    EXPECT_TRUE(HasColor(Draw(*g), 0xFF0000));
    EXPECT_TRUE(g->SetHoverPoint(&offLink));
    EXPECT_FALSE(g->SetHoverPoint(nullptr));
    EXPECT_FALSE(HasColor(Draw(*g), 0xFF0000));
}

TEST_F(TextDrawTest, ScrollStartsAtTheIntegerLineShiftedByTheFraction) {
    auto g = Make("a<br>b<br>c<br>d");
    int top = TopRow(Draw(*g, TVec2(0, 100)));
    // The whole part, 2, skips lines a and b; the remaining 0.5 of a 10 pixel line lifts the rest
    // by 5, above the draw position, without clipping them there.
    g->SetScrollPosition(2.5f);
    std::vector<Span> spans = Draw(*g, TVec2(0, 100));
    // Lines c and d only, c where a was, moved up by half the font size.
    EXPECT_EQ(TopRow(spans), top - 5);
    int lastRow = INT_MIN;
    for (const Span& s : spans)
        lastRow = std::max(lastRow, s.row);
    // Two lines of 10 pixels end before row 120, while an unscrolled line d would reach past it.
    EXPECT_LT(lastRow, 100 + 20);

    // Negative positions are clamped to the first line.
    g->SetScrollPosition(-3);
    EXPECT_EQ(g->GetScrollPosition(), 0);
}

TEST_F(TextDrawTest, BoldUnderlineAndCursorAddInk) {
    // Sums span widths, so overlapping spans count more than once and faint pixels count as whole
    // ones; it serves for comparing, not as an exact area.
    auto count = [](const std::vector<Span>& spans) {
        int pixels = 0;
        for (const Span& s : spans)
            pixels += s.xEnd - s.xStart;
        return pixels;
    };
    auto plain = Make("ab");
    auto bold = Make("<b>ab");
    auto underlined = Make("<u>ab");
    int plainInk = count(Draw(*plain));
    EXPECT_GT(count(Draw(*bold)), plainInk);
    std::vector<Span> under = Draw(*underlined);
    // The underline lies 2 pixels below the baseline (rows 8-11 quarter pixels).
    int lastRow = INT_MIN;
    for (const Span& s : under)
        lastRow = std::max(lastRow, s.row);
    EXPECT_EQ(lastRow, 7 + 2);

    auto cursor = Make("ab<cursor>");
    EXPECT_GT(count(Draw(*cursor)), plainInk);
}

TEST_F(TextDrawTest, ExtentsScaleWithTheTextAndKeepTheTopAnchor) {
    auto g = Make("abcd<br>ab");
    TRect one = g->GetExtents(1);
    TRect two = g->GetExtents(2);
    EXPECT_EQ(one.left, 1);    // x offset 1.5, truncated
    EXPECT_EQ(one.right, 18);  // 17 pixels of pen + 1.5
    EXPECT_EQ(one.top, 0);
    EXPECT_EQ(one.bottom, 20);
    // The width grows from 17 to 34 pixels.
    EXPECT_EQ(two.right - two.left, 2 * (one.right - one.left));
    EXPECT_EQ(two.bottom, 40);

    auto centred = std::unique_ptr<TTextGraphic>(
        TTextGraphic::Create("ab", 100, 100, kTextVCenter, kMono, 10, TColor(1, 1, 1, 1)));
    // The centre of the 100 pixel box stays at 50, while the line's offset of -5 doubles to -10,
    // giving a top of 40.
    EXPECT_EQ(centred->GetExtents(2).top, 50 - 10);  // anchor unscaled, offset scaled

    auto empty = Make("");
    TRect none = empty->GetExtents(1);
    // With no glyphs the 1.5 pixel offset is not applied, otherwise left would be 1.
    EXPECT_EQ(none.left, 0);
    EXPECT_EQ(none.right, 0);
}

TEST_F(TextDrawTest, LinkHitGrid) {
    // Line 0 (rows -2 to 9 with the spacing above): "ab" over x 1.5-10.5, link "one" over
    // 10.5-22.5. Line 1 (rows 10-21): link "two" over 1.5-14.5.
    auto g = Make("ab<a id='one'>cde</a><br><a id='two'>fgh</a>");
    // Set after creation, yet the hit rows below already include it: each line answers for 12
    // rows, its own 10 and the 2 above it.
    g->SetLineSpacing(2);
    struct Probe {
        int x, y;
        const char* id;
    };
    // The probes sit in pairs on either side of an edge: x 10 misses and 11 hits around 10.5, 22
    // hits and 23 misses around 22.5, and row -2 hits where -3 misses.
    const Probe probes[] = {
        {10, 5, ""}, {11, 5, "one"}, {22, 0, "one"},  {23, 5, ""},
        {1, 8, ""},  {9, 10, "two"}, {14, 21, "two"}, {15, 12, ""},
        {3, 22, ""}, {-5, 5, ""},    {11, -2, "one"}, {11, -3, ""},
    };
    for (const Probe& p : probes) {
        // Names the probe in a failure message, since the probes share one expectation.
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(g->GetLinkAt(p.x, p.y), p.id);
    }
}

}  // namespace
}  // namespace KS50
