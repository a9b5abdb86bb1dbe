/*
 * Pins down the number formats behind colours and rectangles: the byte order of packed colours,
 * the conversions to and from float channels and HSL, and the edges that an intersection yields.
 * Conversions are checked with out-of-range input too, because nothing clamps it first.
 */
#include "core/render/color.h"
#include "core/render/rect.h"

#include <gtest/gtest.h>

namespace KS50 {
namespace {

TEST(ColorTest, PackedBytesSitInArgbOrder) {
    TColor32 c(255, 0, 0, 128);
    EXPECT_EQ(c.GetValue(), 0x80FF0000u);
    EXPECT_EQ(c.GetAlpha(), 128);
    EXPECT_EQ(c.GetRed(), 255);
    // Only the low 8 bits of each argument count.
    EXPECT_EQ(TColor32(0x1FF, 0x100, 0x102, 0x201).GetValue(), 0x01FF0002u);
    // Only the top byte may change; red keeps its 0xFF.
    c.SetAlpha(7);
    EXPECT_EQ(c.GetValue(), 0x07FF0000u);
}

TEST(ColorTest, FromColorTruncatesAndKeepsChannelsApart) {
    struct Case {
        TColor in;
        uint32_t packed;
    } cases[] = {
        {{1.0f, 0.5f, 0.0f, 1.0f}, 0xFFFF7F00u},  // 0.5 x 255 truncates to 127
        {{0.999f, 0.0f, 0.0f, 0.0f}, 0x00FE0000u},
        // Out of range: not clamped, but a channel never spills into its neighbour.
        {{2.0f, 0.0f, 0.0f, 1.0f}, 0xFFFE0000u},   // 510 keeps its low byte 0xFE
        {{0.0f, -1.0f, 0.0f, 1.0f}, 0xFF000100u},  // -255 keeps its low byte 0x01
        {{0.0f, 0.0f, 1e30f, 0.0f}, 0x000000FFu},
    };
    // Truncation also shows in 0.999 x 255 = 254.7, which becomes 0xFE rather than 0xFF. For 1e30
    // the product is far beyond 32 bits, and blue must still end as 0xFF with the other bytes at
    // 0.
    for (const auto& c : cases) {
        TColor32 packed;
        packed.FromColor(c.in);
        EXPECT_EQ(packed.GetValue(), c.packed) << c.in.r << " " << c.in.g << " " << c.in.b;
    }
}

// Each byte is divided by 255: 51 gives 0.2 and 102 gives 0.4.
TEST(ColorTest, BytesRoundTrip) {
    TColor c;
    c.FromColor32(TColor32(255, 51, 0, 102));
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 0.2f);
    EXPECT_FLOAT_EQ(c.b, 0.0f);
    EXPECT_FLOAT_EQ(c.a, 0.4f);
}

// Hue is a fraction of a full turn, not degrees. Alpha passes through unchanged, so it is compared
// exactly, while the channels get a tolerance because thirds have no exact float.
TEST(ColorTest, FromHslPrimaries) {
    struct Case {
        float hue, sat, light;
        TColor expected;
    } cases[] = {
        {0.0f, 1.0f, 0.5f, {1, 0, 0, 0.25f}},
        {1.0f / 3.0f, 1.0f, 0.5f, {0, 1, 0, 0.25f}},
        {2.0f / 3.0f, 1.0f, 0.5f, {0, 0, 1, 0.25f}},
        {0.5f, 0.0f, 0.75f, {0.75f, 0.75f, 0.75f, 0.25f}},  // no saturation: grey
    };
    for (const auto& c : cases) {
        TColor out;
        out.FromHSL(c.hue, c.sat, c.light, 0.25f);
        EXPECT_NEAR(out.r, c.expected.r, 1e-6f) << c.hue;
        EXPECT_NEAR(out.g, c.expected.g, 1e-6f) << c.hue;
        EXPECT_NEAR(out.b, c.expected.b, 1e-6f) << c.hue;
        EXPECT_EQ(out.a, 0.25f);
    }
}

TEST(RectTest, IntersectTakesInnerEdgesWithoutNormalising) {
    TRect r;
    r.Intersect(TRect(0, 0, 10, 10), TRect(5, 5, 20, 20));
    EXPECT_EQ(r, TRect(5, 5, 10, 10));
    // The left edge is max(0, 20) = 20 and the right edge min(10, 30) = 10. Rectangles that do not
    // meet therefore give right below left, which users of the result must take as empty.
    r.Intersect(TRect(0, 0, 10, 10), TRect(20, 20, 30, 30));
    EXPECT_EQ(r, TRect(20, 20, 10, 10));
}

}  // namespace
}  // namespace KS50
