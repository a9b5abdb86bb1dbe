/*
 * Builds small font files in memory, parses them and checks the glyphs, metrics and outlines that
 * come back, then does the same through the shared font table and for the built-in font. In a
 * glyph spec the numbers after the code are xMin, yMin, xMax, yMax and advance. Y grows downward,
 * so a yMin of -10 is ten units above the baseline. The font table and the file index are shared
 * state, which the table's fixture empties before and after each of its tests.
 */
#include "core/text/vector_font.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/files/file_index.h"
#include "core/text/font_table.h"
#include "core/text/string.h"
#include "tests/core/text/font_fixture.h"

namespace KS50 {
namespace {

using testing_text::BuildFontFile;
using testing_text::MakeFont;
using testing_text::TGlyphSpec;

TEST(VectorFont, ReadsRecordsMetricsAndScales) {
    auto font = MakeFont(BuildFontFile({
        {'W', 0, -10, 9, 0, 10},
        {'g', 1, -6, 6, 3, 7},
        {'_', 0, 1, 8, 9, 8},          // deep, but never counts for the descent
        {'T', 0, -25, 5, 0, 6},        // reaches twice the box top (10 + 2.5 margin) above
        {0x1F600, -1, -8, 12, 2, 13},  // beyond 16 bits
    }));
    ASSERT_EQ(font->GetGlyphCount(), 5);
    EXPECT_FLOAT_EQ(font->GetAscent(), 10);
    // The descent comes from 'g', whose yMax is 3. If the 9 of '_' counted, ascent plus descent
    // would grow from 13 to 19 and the margins below with it.
    EXPECT_FLOAT_EQ(font->GetDescent(), 3);
    EXPECT_FLOAT_EQ(font->GetBoxFraction(), 0.8f);
    // Ascent plus descent, 10 + 3 = 13, fills 0.8 of the line box, which is therefore 16.25 high.
    // The top margin takes 0.15 of that, 2.4375, and the other one 0.05, 0.8125.
    EXPECT_FLOAT_EQ(font->GetLineMargin(true), 0.15f * 13 / 0.8f);
    EXPECT_FLOAT_EQ(font->GetLineMargin(false), 0.05f * 13 / 0.8f);

    int g = font->FindGlyph('g');
    ASSERT_GE(g, 0);
    EXPECT_FLOAT_EQ(font->GetGlyphXMin(g), 1);
    EXPECT_FLOAT_EQ(font->GetGlyphXMax(g), 6);
    EXPECT_FLOAT_EQ(font->GetGlyphAdvance(g), 7);
    EXPECT_FLOAT_EQ(font->GetGlyphScale(g), 1);
    EXPECT_EQ(font->GetGlyphOutline(g)[0], kOutlineLeftFill);

    float top = 10 + font->GetLineMargin(true);
    // A glyph that rises above ascent plus top margin is shrunk to fit: 'T' needs 25 units and has
    // 12.4375, so its scale is 0.4975, while 'g' fits and stays at 1.
    EXPECT_FLOAT_EQ(font->GetGlyphScale(font->FindGlyph('T')), top / 25);
    EXPECT_GE(font->FindGlyph(0x1F600), 0);
    EXPECT_EQ(font->FindGlyph('x'), -1);

    // Valid indices are 0 to 4, so these lie just outside on either side. The -1 that FindGlyph
    // gives for a missing character can thus go straight into the getters.
    for (int bad : {-1, 5}) {
        EXPECT_EQ(font->GetGlyphOutline(bad), nullptr);
        EXPECT_EQ(font->GetGlyphAdvance(bad), 0);
        EXPECT_EQ(font->GetGlyphXMin(bad), 0);
        EXPECT_EQ(font->GetGlyphScale(bad), 1);
    }
}

TEST(VectorFont, DescentIgnoresCodesFromAsciiUp) {
    auto font = MakeFont(BuildFontFile({{'W', 0, -10, 9, 0, 10}, {200, 0, -5, 5, 4, 5}}));
    // Code 200 reaches 4 below the baseline but is not ASCII, and 'W' ends on the baseline, so 0
    // remains.
    EXPECT_FLOAT_EQ(font->GetDescent(), 0);
}

TEST(VectorFont, MalformedFilesGiveNoGlyphsAndNoReadsOutside) {
    std::vector<uint8_t> good = BuildFontFile({{'W', 0, -10, 9, 0, 10}, {'a', 0, -5, 5, 0, 5}});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> wrongMagic = good;
    wrongMagic[3] = '3';
    std::vector<uint8_t> countTooLarge = good;
    // The count is little-endian at bytes 4 and 5. The low byte is already 2, so this makes it
    // 0x1002.
    countTooLarge[5] = 0x10;  // 4098 glyphs in a file of a few dozen bytes
    std::vector<Case> cases = {
        {"empty", {}},
        {"magic only", {'M', 'V', 'C', '4'}},
        {"wrong magic", wrongMagic},
        {"glyph count past the end", countTooLarge},
        {"garbage", std::vector<uint8_t>(300, 0xA7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty case goes in as one zero byte, still too short for the four-byte magic.
        auto font = MakeFont(c.bytes.empty() ? std::vector<uint8_t>{0} : c.bytes);
        EXPECT_EQ(font->GetGlyphCount(), 0);
        EXPECT_EQ(font->FindGlyph('W'), -1);
        EXPECT_EQ(font->GetAscent(), 0);
    }
    TVectorFont null(nullptr, 100);
    EXPECT_EQ(null.GetGlyphCount(), 0);
}

TEST(VectorFont, TruncatedOutlineStreamsBecomeEmptyGlyphs) {
    std::vector<uint8_t> file = BuildFontFile({{'W', 0, -10, 9, 0, 10}, {'a', 0, -5, 5, 0, 5}});
    // Cut the last stream before its end command: 'a' keeps its record, loses its outline.
    file.resize(file.size() - 3);
    auto font = MakeFont(file);
    ASSERT_EQ(font->GetGlyphCount(), 2);
    EXPECT_EQ(font->GetGlyphOutline(font->FindGlyph('W'))[0], kOutlineLeftFill);
    // A refused outline reads as an immediate end command, not as null, which is the answer for a
    // bad index.
    EXPECT_EQ(font->GetGlyphOutline(font->FindGlyph('a'))[0], kOutlineEnd);

    // A stream offset beyond the file is refused the same way.
    std::vector<uint8_t> far = BuildFontFile({{'W', 0, -10, 9, 0, 10}});
    // The + 3 selects the high byte of the little-endian offset, which lifts it above two billion.
    far[12 + 14 + 3] = 0x7f;
    EXPECT_EQ(MakeFont(far)->GetGlyphOutline(0)[0], kOutlineEnd);
}

TEST(VectorFont, FontWithoutWTakesTheTallestAsciiGlyphAsAscent) {
    auto font = MakeFont(
        BuildFontFile({{'a', 0, -5, 5, 0, 5}, {'X', 0, -9, 5, 0, 5}, {300, 0, -20, 5, 0, 5}}));
    // 'X' rises 9 and beats 'a' with 5; code 300 rises 20 but is not ASCII.
    EXPECT_FLOAT_EQ(font->GetAscent(), 9);
}

class FontTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fonts are remembered by name, so one left by an earlier test would answer here, and a
        // leftover default font file would replace the built-in fallback.
        ClearFileIndex();
        DestroyFontTable();
    }
    void TearDown() override {
        DestroyFontTable();
        ClearFileIndex();
    }
};

TEST_F(FontTableTest, LoadsOnceAndFallsBackUnderTheRequestedName) {
    std::vector<uint8_t> file = BuildFontFile({{'W', 0, -10, 9, 0, 10}, {'q', 0, -5, 5, 2, 5}});
    RegisterMemoryFile("fonts/test.mvec", file.data(), file.size());

    TVectorFont* test = GetFont("fonts/test.mvec");
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->GetGlyphCount(), 2);
    EXPECT_EQ(GetFont("fonts/test.mvec"), test);

    // Neither the name nor "fonts/default.mvec" exists: the built-in font answers, and the
    // answer sticks to the name even once a file of that name appears.
    TVectorFont* missing = GetFont("fonts/missing.mvec");
    ASSERT_NE(missing, nullptr);
    // The glyph count tells the sources apart: the test file has 2, the built-in font over 200.
    EXPECT_GT(missing->GetGlyphCount(), 200);
    EXPECT_GE(missing->FindGlyph('W'), 0);
    RegisterMemoryFile("fonts/missing.mvec", file.data(), file.size());
    EXPECT_EQ(GetFont("fonts/missing.mvec"), missing);

    TVectorFont* builtIn = GetFont(kBuiltInFontName);
    ASSERT_NE(builtIn, nullptr);
    EXPECT_EQ(builtIn->GetGlyphCount(), missing->GetGlyphCount());

    // The last argument lets the search go on in the default font, here the built-in one. Code
    // 0x4E00 is in neither font.
    EXPECT_TRUE(HasFontGlyph("fonts/test.mvec", 'q', false));
    EXPECT_FALSE(HasFontGlyph("fonts/test.mvec", 'z', false));
    EXPECT_TRUE(HasFontGlyph("fonts/test.mvec", 'z', true));  // the default font has it
    EXPECT_FALSE(HasFontGlyph("fonts/test.mvec", 0x4E00, true));
}

TEST_F(FontTableTest, MissingFontUsesTheDefaultFontFile) {
    std::vector<uint8_t> file = BuildFontFile({{'W', 0, -10, 9, 0, 10}});
    RegisterMemoryFile(kDefaultFontPath, file.data(), file.size());
    // One glyph shows that the registered default file is preferred to the built-in font.
    EXPECT_EQ(GetFont("fonts/nothere.mvec")->GetGlyphCount(), 1);
}

TEST(BuiltInFont, IsACompleteFont) {
    auto copy =
        std::vector<uint8_t>(kBuiltInDefaultFont, kBuiltInDefaultFont + kBuiltInDefaultFontSize);
    auto font = MakeFont(copy);
    EXPECT_GT(font->GetAscent(), 0);
    EXPECT_GT(font->GetDescent(), 0);
    for (uint32_t code = 32; code < 127; ++code) {
        int index = font->FindGlyph(code);
        ASSERT_GE(index, 0) << code;
        EXPECT_GT(font->GetGlyphAdvance(index), 0) << code;
        // The space needs an advance but may have an empty outline.
        if (code != ' ') {
            EXPECT_NE(font->GetGlyphOutline(index)[0], kOutlineEnd) << code;
        }
    }
    EXPECT_GE(font->FindGlyph(0x20AC), 0);  // euro sign
}

}  // namespace
}  // namespace KS50
