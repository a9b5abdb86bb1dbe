/*
 * Checks the two-, three- and four-component float vectors: construction, component-wise
 * arithmetic, dot products, lengths, normalizing and cross products. Most inputs are small whole
 * numbers or halves, so results can be compared exactly; EXPECT_FLOAT_EQ is used for scalar
 * results.
 */
#include "core/math/vector.h"

#include <gtest/gtest.h>

namespace KS50 {
namespace {

TEST(VectorTest, DefaultsToZero) {
    EXPECT_EQ(TVec2(), TVec2(0, 0));
    EXPECT_EQ(TVec3(), TVec3(0, 0, 0));
    EXPECT_EQ(TVec4(), TVec4(0, 0, 0, 0));
}

TEST(VectorTest, BuildsFromOtherShapes) {
    const float xy[] = {1.5f, -2.0f};
    EXPECT_EQ(TVec2(xy), TVec2(1.5f, -2.0f));
    EXPECT_EQ(TVec3(TVec2(1, 2), 3), TVec3(1, 2, 3));
    // Going from four components to three drops w and does not divide by it: (1, 2, 3, 4) gives
    // (1, 2, 3).
    EXPECT_EQ(TVec3(TVec4(1, 2, 3, 4)), TVec3(1, 2, 3));
    EXPECT_EQ(TVec4(TVec3(1, 2, 3), 4), TVec4(1, 2, 3, 4));
    TVec4 v;
    v.Set(5, 6, 7, 8);
    EXPECT_EQ(v, TVec4(5, 6, 7, 8));
}

TEST(VectorTest, ArithmeticIsComponentWise) {
    TVec2 a(1, 2);
    a += TVec2(3, 4);
    EXPECT_EQ(a, TVec2(4, 6));
    EXPECT_EQ(a * 0.5f, TVec2(2, 3));
    EXPECT_EQ(a - TVec2(1, 1), TVec2(3, 5));
    a /= 2.0f;
    EXPECT_EQ(a, TVec2(2, 3));
    EXPECT_EQ(-a, TVec2(-2, -3));

    TVec3 b(1, 2, 3);
    b -= TVec3(1, 1, 1);
    EXPECT_EQ(b, TVec3(0, 1, 2));
    EXPECT_EQ(2.0f * b, b * 2.0f);
    EXPECT_EQ(b + TVec3(1, 1, 1), TVec3(1, 2, 3));
    b *= 3.0f;
    EXPECT_EQ(b, TVec3(0, 3, 6));
    b /= 3.0f;
    EXPECT_EQ(-b, TVec3(0, -1, -2));
    // One differing component is enough to make two vectors unequal.
    EXPECT_NE(b, TVec3(0, 1, 2.5f));

    TVec4 c(2, 4, 6, 8);
    EXPECT_EQ(c / 2.0f, TVec4(1, 2, 3, 4));
    EXPECT_EQ(0.5f * c, TVec4(1, 2, 3, 4));
    c += TVec4(1, 1, 1, 1);
    EXPECT_EQ(c, TVec4(3, 5, 7, 9));
    EXPECT_EQ(c - TVec4(3, 5, 7, 9), TVec4());
    EXPECT_NE(c, TVec4(3, 5, 7, 9.5f));
}

TEST(VectorTest, DotAndLength) {
    EXPECT_FLOAT_EQ(TVec2::Dot(TVec2(1, 2), TVec2(3, 4)), 11.0f);
    EXPECT_FLOAT_EQ(TVec3(1, 2, 3).Dot(TVec3(4, 5, 6)), 32.0f);
    EXPECT_FLOAT_EQ(TVec4::Dot(TVec4(1, 2, 3, 4), TVec4(1, 1, 1, 1)), 10.0f);
    EXPECT_FLOAT_EQ(TVec2(3, 4).Length(), 5.0f);
    // 2*2 + 3*3 + 6*6 = 49, without a square root.
    EXPECT_FLOAT_EQ(TVec3(2, 3, 6).LengthSquared(), 49.0f);
    EXPECT_FLOAT_EQ(TVec4(1, 1, 1, 1).Length(), 2.0f);
}

TEST(VectorTest, NormalizeScalesToUnitLengthAndLeavesZeroAlone) {
    TVec2 a(3, 4);
    a.Normalize();
    EXPECT_FLOAT_EQ(a.x, 0.6f);
    EXPECT_FLOAT_EQ(a.y, 0.8f);

    // Dividing by a length of 0 would turn the components into NaN, which compares unequal even to
    // itself. Normalize leaves such a vector at zero, so callers cannot count on unit length
    // afterwards.
    TVec3 zero;
    zero.Normalize();
    EXPECT_EQ(zero, TVec3(0, 0, 0));

    TVec4 c(0, 0, 0, 0);
    c.Normalize();
    EXPECT_EQ(c, TVec4());
    TVec4 d(0, 0, 0, 2);
    d.Normalize();
    EXPECT_EQ(d, TVec4(0, 0, 0, 1));
}

TEST(VectorTest, ThreeDimensionalCross) {
    EXPECT_EQ(TVec3::Cross(TVec3(1, 0, 0), TVec3(0, 1, 0)), TVec3(0, 0, 1));
    EXPECT_EQ(TVec3::Cross(TVec3(0, 1, 0), TVec3(1, 0, 0)), TVec3(0, 0, -1));
    // The components are 3*7 - 4*6 = -3, 4*5 - 2*7 = 6 and 2*6 - 3*5 = -3. Swapping the arguments
    // flips the signs, as the two cases above show.
    EXPECT_EQ(TVec3::Cross(TVec3(2, 3, 4), TVec3(5, 6, 7)), TVec3(-3, 6, -3));
}

TEST(VectorTest, FourDimensionalCrossIsOrthogonalToItsThreeArguments) {
    // Fixes the sign, which the orthogonality checks below cannot see: the first three axes in
    // order give minus the fourth.
    EXPECT_EQ(TVec4::Cross(TVec4(1, 0, 0, 0), TVec4(0, 1, 0, 0), TVec4(0, 0, 1, 0)),
              TVec4(0, 0, 0, -1));
    TVec4 a(1, 2, 3, 4), b(-2, 0, 5, 1), c(3, 1, -1, 2);
    TVec4 n = TVec4::Cross(a, b, c);
    // A zero vector would pass the three dot products that follow, so it is ruled out first.
    EXPECT_NE(n, TVec4());
    EXPECT_FLOAT_EQ(TVec4::Dot(n, a), 0.0f);
    EXPECT_FLOAT_EQ(TVec4::Dot(n, b), 0.0f);
    EXPECT_FLOAT_EQ(TVec4::Dot(n, c), 0.0f);
}

}  // namespace
}  // namespace KS50
