/*
 * Pins down the conventions of the 3x3 and 4x4 matrices with small worked numbers. Points are row
 * vectors multiplied from the left, so translation sits in the last row and a product applies its
 * left factor first; the column forms read the same cells the other way round. Results that are
 * whole numbers are compared exactly, while those that pass through a quarter turn, an inverse or
 * a projection go through the ExpectNear helpers.
 */
#include "core/math/matrix.h"

#include <cmath>

#include <gtest/gtest.h>

namespace KS50 {
namespace {

constexpr float kQuarterTurn = 1.57079632679f;
constexpr float kEps = 1e-5f;

void ExpectNear(const TVec2& a, const TVec2& b) {
    EXPECT_NEAR(a.x, b.x, kEps);
    EXPECT_NEAR(a.y, b.y, kEps);
}

void ExpectNear(const TVec3& a, const TVec3& b) {
    EXPECT_NEAR(a.x, b.x, kEps);
    EXPECT_NEAR(a.y, b.y, kEps);
    EXPECT_NEAR(a.z, b.z, kEps);
}

// The tolerance is ten times kEps, since each cell of a matrix times its inverse adds up several
// rounded products.
void ExpectNear(const TMat4& a, const TMat4& b) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-4f) << "at " << r << "," << c;
        }
    }
}

TEST(Mat3Test, DefaultIsIdentityAndRowsReadRowByRow) {
    EXPECT_EQ(TMat3(), TMat3(1, 0, 0, 0, 1, 0, 0, 0, 1));
    TMat3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(m.Row(1), TVec3(4, 5, 6));
    m.SetIdentity();
    EXPECT_EQ(m, TMat3());
}

// The point (1, 1) becomes (1*2 + 10, 1*3 + 20) = (12, 23). A vector is a direction, so it skips
// the last row and gives (2, 3).
TEST(Mat3Test, TransformPointAddsTranslationAndVectorDoesNot) {
    TMat3 m(2, 0, 0, 0, 3, 0, 10, 20, 1);
    EXPECT_EQ(m.TransformPoint(TVec2(1, 1)), TVec2(12, 23));
    EXPECT_EQ(m.TransformVector(TVec2(1, 1)), TVec2(2, 3));
}

TEST(Mat3Test, ProductIsTheOrdinaryOne) {
    TMat3 a(1, 2, 3, 4, 5, 6, 7, 8, 9);
    TMat3 b(9, 8, 7, 6, 5, 4, 3, 2, 1);
    EXPECT_EQ(a * b, TMat3(30, 24, 18, 84, 69, 54, 138, 114, 90));
    EXPECT_EQ(a * TMat3(), a);
}

// Just the upper 2x2 parts are multiplied: 1*5 + 2*7 = 19 and 1*6 + 2*8 = 22. The 9s in the third
// column of b and its translation (30, 40) must leave no trace. An ordinary product would put 10*5
// + 20*7 + 30 = 220 where 10 is expected.
TEST(Mat3Test, MultiplyLinearKeepsTheFirstTranslation) {
    TMat3 a(1, 2, 0, 3, 4, 0, 10, 20, 1);
    TMat3 b(5, 6, 9, 7, 8, 9, 30, 40, 1);
    EXPECT_EQ(TMat3::MultiplyLinear(a, b), TMat3(19, 22, 0, 43, 50, 0, 10, 20, 1));
}

// The row vector (1, 0) becomes (cos, sin), so a positive angle turns the x axis towards the y
// axis.
TEST(Mat3Test, RotationMatrixRowsAreCosSin) {
    TMat3 r = rotation_matrix(0.5f);
    EXPECT_EQ(
        r, TMat3(std::cos(0.5f), std::sin(0.5f), 0, -std::sin(0.5f), std::cos(0.5f), 0, 0, 0, 1));
}

TEST(Mat3Test, RotateTurnsTheLinearPartAndKeepsTheTranslation) {
    TMat3 m(1, 0, 0, 0, 1, 0, 10, 20, 1);
    m.Rotate(kQuarterTurn);
    ExpectNear(m.TransformVector(TVec2(1, 0)), TVec2(0, 1));
    ExpectNear(m.TransformPoint(TVec2(0, 0)), TVec2(10, 20));
    ExpectNear(m.TransformPoint(TVec2(1, 0)), TVec2(10, 21));
}

// Order matters when sx and sy differ: turning first gives (0, 1) and then (0, 3), while scaling
// first would give (2, 0) and then (0, 2).
TEST(Mat3Test, ScaleAppliesAfterTheExistingLinearPart) {
    TMat3 m(1, 0, 0, 0, 1, 0, 10, 20, 1);
    m.Rotate(kQuarterTurn);
    m.Scale(2, 3);
    // x is first turned onto the y axis, then scaled by sy.
    ExpectNear(m.TransformVector(TVec2(1, 0)), TVec2(0, 3));
    ExpectNear(m.TransformPoint(TVec2(0, 0)), TVec2(10, 20));
    TMat3 u;
    u.Scale(4);
    EXPECT_EQ(u, TMat3(4, 0, 0, 0, 4, 0, 0, 0, 1));
}

TEST(Mat4Test, ConstructionForms) {
    EXPECT_EQ(TMat4(), TMat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    TMat4 m(TVec4(1, 2, 3, 4), TVec4(5, 6, 7, 8), TVec4(9, 10, 11, 12), TVec4(13, 14, 15, 16));
    EXPECT_EQ(m, TMat4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16));
    // Cells lie row after row, so index 6 is row 1, column 2.
    EXPECT_EQ(m.Data()[6], 7.0f);
    EXPECT_EQ(m.Transposed().Row(0), TVec4(1, 5, 9, 13));
    m /= 2.0f;
    EXPECT_EQ(m.Row(3), TVec4(6.5f, 7, 7.5f, 8));
}

TEST(Mat4Test, IdentityHasDeterminantOneAndIsItsOwnInverse) {
    EXPECT_FLOAT_EQ(TMat4().Determinant(), 1.0f);
    EXPECT_EQ(TMat4().Inverse(), TMat4());
}

// The second row is zero, which makes the determinant exactly 0. Inverse then returns the identity
// instead of dividing by it, so a caller that must tell the two apart has to look at Determinant.
TEST(Mat4Test, SingularMatrixInvertsToIdentity) {
    TMat4 m(1, 2, 3, 4, 0, 0, 0, 0, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(m.Determinant(), 0.0f);
    EXPECT_EQ(m.Inverse(), TMat4());
}

TEST(Mat4Test, DeterminantAndInverseOfAGeneralMatrix) {
    TMat4 m(2, 0, 1, 3, 1, 1, 0, 2, 0, 3, 1, 1, 4, 1, 2, 1);
    EXPECT_FLOAT_EQ(m.Determinant(), -27.0f);
    // Both orders are checked, as a matrix product depends on its order.
    ExpectNear(m * m.Inverse(), TMat4());
    ExpectNear(m.Inverse() * m, TMat4());
}

TEST(Mat4Test, ProductComposesLeftFirst) {
    TMat4 scale(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1);
    TMat4 move(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1);
    // Row vectors: p x (scale x move) scales first, then moves.
    EXPECT_EQ((scale * move).TransformPoint(TVec3(1, 1, 1)), TVec3(7, 8, 9));
    EXPECT_EQ((move * scale).TransformPoint(TVec3(1, 1, 1)), TVec3(12, 14, 16));
}

TEST(Mat4Test, TransformForms) {
    TMat4 move(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1);
    EXPECT_EQ(move.TransformPoint(TVec3(1, 2, 3)), TVec3(6, 8, 10));
    EXPECT_EQ(move.Transform(TVec4(1, 2, 3, 0)), TVec4(1, 2, 3, 0));
    // w scales the translation: 1 + 2*5 = 11, 2 + 2*6 = 14, 3 + 2*7 = 17. With w = 0, as in the
    // case before, nothing is added.
    EXPECT_EQ(move.Transform(TVec4(1, 2, 3, 2)), TVec4(11, 14, 17, 2));
    // Read column-wise, the translation sits in column 3.
    EXPECT_EQ(move.Transposed().TransformPointColumn(TVec3(1, 2, 3)), TVec3(6, 8, 10));
    TMat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 1);
    // Each row is summed with its fourth cell as the translation: 1 + 2 + 3 + 4 = 10.
    EXPECT_EQ(m.TransformPointColumn(TVec3(1, 1, 1)), TVec3(10, 26, 42));
}

TEST(Mat4Test, OrthoOffCenterMapsTheScreenToClipSpace) {
    TMat4 m;
    // Bottom is 768 and top is 0, so y grows downwards on the screen and the top left corner lands
    // at (-1, 1). Depth keeps the range 0 to 1, which is why 0.5 stays 0.5.
    m.SetOrthoOffCenter(0, 1024, 768, 0, 0, 1);
    ExpectNear(m.TransformPoint(TVec3(0, 0, 0)), TVec3(-1, 1, 0));
    ExpectNear(m.TransformPoint(TVec3(1024, 768, 1)), TVec3(1, -1, 1));
    ExpectNear(m.TransformPoint(TVec3(512, 384, 0.5f)), TVec3(0, 0, 0.5f));
    EXPECT_EQ(m.m[0][1], 0.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);
}

}  // namespace
}  // namespace KS50
