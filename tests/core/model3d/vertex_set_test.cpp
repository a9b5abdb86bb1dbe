/*
 * Checks how a vertex set describes an array of vertices and how four vertices are filled in for a
 * textured quad. A set joins a kind, which fixes the stride, with a count and a pointer to the
 * caller's array, and that array must outlive it. The quad helpers take corners, a texture
 * rectangle, alpha and a colour, and write position, packed colour and texture coordinates into
 * the caller's vertices.
 */
#include "core/model3d/vertex_set.h"

#include <gtest/gtest.h>

namespace KS50 {
namespace {

TEST(VertexSetTest, KindsCountsAndStrides) {
    TVertex2d flat[3] = {};
    TVertexTransformed screen[2] = {};
    TVertexLit lit[5] = {};
    // The first three sets take their kind from the array's type. The last names its kind and
    // keeps the 24 byte stride of the same data.
    TVertexSet a(flat, 3), b(screen, 2), c(lit, 5), d(kVertexColored, flat, 3);
    EXPECT_EQ(a.GetKind(), kVertex2d);
    EXPECT_EQ(b.GetKind(), kVertexTransformed);
    EXPECT_EQ(c.GetKind(), kVertexLit);
    EXPECT_EQ(a.GetStride(), 24u);
    EXPECT_EQ(b.GetStride(), 28u);
    EXPECT_EQ(c.GetStride(), 32u);
    EXPECT_EQ(d.GetStride(), 24u);
    EXPECT_EQ(VertexKindStride(7), 32u);  // unknown kinds draw as lit vertices
    TVertexLit copy[5] = {};
    // Kind and count come from c, but the pointer is to the new array. Changing the count of e
    // leaves c alone.
    TVertexSet e(c, copy);
    EXPECT_EQ(e.GetKind(), kVertexLit);
    EXPECT_EQ(e.GetCount(), 5);
    EXPECT_EQ(e.GetVertices(), copy);
    e.SetCount(2);
    EXPECT_EQ(e.GetCount(), 2);
    EXPECT_EQ(c.GetCount(), 5);
}

TEST(VertexSetTest, DestroyingASetLeavesItsVertices) {
    TVertex2d v[1] = {{1, 2, 3, TColor32(0xAABBCCDDu), 4, 5}};
    { TVertexSet set(v, 1); }
    EXPECT_EQ(v[0].color.GetValue(), 0xAABBCCDDu);
    EXPECT_EQ(v[0].v, 5.0f);
}

TEST(QuadVerticesTest, AlphaAndColourChannelsAreTruncatedAndClamped) {
    struct Case {
        float alpha, red;
        uint8_t alphaByte, redByte;
    } cases[] = {
        {1.2f, 1.0f, 255, 255}, {-0.5f, 0.999f, 0, 254},
        {0.5f, 0.5f, 127, 127}, {1.0f, 1.5f, 255, 255},  // channels clamp like alpha
        {1.0f, -0.2f, 255, 0},
    };
    // Channels are scaled by 255 and cut, not rounded: 0.999 gives 254.745, stored as 254.
    for (const auto& c : cases) {
        TVertex2d v[4];
        const TVec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        FillQuadVerticesFlat(v, corners, TVec2(0, 0), TVec2(1, 1), c.alpha, TVec3(c.red, 0, 1));
        EXPECT_EQ(v[0].color.GetAlpha(), c.alphaByte) << c.alpha;
        EXPECT_EQ(v[0].color.GetRed(), c.redByte) << c.red;
        EXPECT_EQ(v[3].color.GetBlue(), 255);
    }
}

TEST(QuadVerticesTest, CornersTransformedMovedAndMapped) {
    TVertex2d v[4];
    TVec2 corners[4] = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
    TMat3 scale;
    scale.Scale(10.0f);
    FillQuadVertices(TVec2(100, 200), v, corners, TVec2(0.25f, 0.5f), TVec2(0.75f, 1.0f), scale,
                     1.0f, TVec3(1, 1, 1));
    // Scaling comes before the offset: corner (2, 1) becomes (20, 10), then (120, 210).
    const float expected[4][4] = {{100, 200, 0.25f, 0.5f},
                                  {120, 200, 0.75f, 0.5f},
                                  {120, 210, 0.75f, 1.0f},
                                  {100, 210, 0.25f, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_EQ(v[i].z, 0.1f) << i;
        EXPECT_EQ(v[i].u, expected[i][2]) << i;
        EXPECT_EQ(v[i].v, expected[i][3]) << i;
    }
    // The caller's corners hold the transformed points, without the offset.
    EXPECT_EQ(corners[2], TVec2(20, 10));
}

}  // namespace
}  // namespace KS50
