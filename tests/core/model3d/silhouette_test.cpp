#include "core/model3d/silhouette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/model3d/vertex_set.h"
#include "tests/core/model3d/sphere_fixture.h"

namespace KS50 {
namespace {

using testing_model3d::MakeSphere;
using testing_model3d::PerspectiveLH;
using testing_model3d::ViewFrom;

constexpr int kScreen = 400;
const TRect kViewport(0, 0, kScreen, kScreen);

const TMat4 kProjection = PerspectiveLH(1.0471976f, 1.0f, 0.5f, 10.0f);  // 60 degrees

// Looking at the origin from 3 units away.
TSilhouette Camera() {
    return TSilhouette(3.0f, TColor(1, 0, 0, 1), ViewFrom(3.0f), kProjection, kViewport);
}

// The eye at the origin, looking along +z.
TSilhouette EyeAtOrigin() {
    return TSilhouette(3.0f, TColor(1, 0, 0, 1), TMat4(), kProjection, kViewport);
}

// The scratch and outline buffers are shared by every silhouette of the process and only grow:
// each test starts from none, whatever ran before it in the same program.
class SilhouetteTest : public testing::Test {
protected:
    void SetUp() override { TSilhouette::FreeSharedBuffers(); }
    void TearDown() override { TSilhouette::FreeSharedBuffers(); }
};

struct TSegment {
    TVec3 from, to;  // centre line on screen
};

// The segments of an outline: each band's six vertices around its centre line.
std::vector<TSegment> Segments(const TVertex2d* outline, int count) {
    std::vector<TSegment> segments;
    for (int i = 0; i + 6 <= count; i += 6) {
        const TVertex2d* v = outline + i;
        segments.push_back({TVec3((v[0].x + v[1].x) / 2, (v[0].y + v[1].y) / 2, 0),
                            TVec3((v[2].x + v[4].x) / 2, (v[2].y + v[4].y) / 2, 0)});
    }
    return segments;
}

TEST_F(SilhouetteTest, ScratchOnlyGrowsAndShutdownFreesIt) {
    TSilhouette::GrowScratch(10);
    EXPECT_EQ(TSilhouette::ScratchCapacity(), 15);
    ASSERT_NE(TSilhouette::Scratch(), nullptr);
    TSilhouette::GrowScratch(12);  // fits: kept
    EXPECT_EQ(TSilhouette::ScratchCapacity(), 15);
    TSilhouette::GrowScratch(20);
    EXPECT_EQ(TSilhouette::ScratchCapacity(), 30);
    TSilhouette::FreeSharedBuffers();
    EXPECT_EQ(TSilhouette::Scratch(), nullptr);
    EXPECT_EQ(TSilhouette::ScratchCapacity(), 0);
    EXPECT_EQ(TSilhouette::Outline(), nullptr);
    EXPECT_EQ(TSilhouette::OutlineCapacity(), 0);
}

TEST_F(SilhouetteTest, SphereOutlineIsOneClosedLoop) {
    const auto sphere = MakeSphere(20, 32);
    TSilhouette silhouette = Camera();
    int count = -1;
    const TVertex2d* outline =
        silhouette.BuildOutline(sphere.vertices.data(), int(sphere.vertices.size()),
                                sphere.indices.data(), int(sphere.indices.size()), &count);
    ASSERT_NE(outline, nullptr);
    ASSERT_GT(count, 0);
    ASSERT_EQ(count % 6, 0);
    EXPECT_GT(TSilhouette::OutlineCapacity(), count);
    const std::vector<TSegment> segments = Segments(outline, count);

    // Every end meets exactly one other segment's end, and following them visits every
    // segment once before coming back.
    auto same = [](const TVec3& a, const TVec3& b) {
        return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f;
    };
    std::vector<bool> used(segments.size(), false);
    size_t at = 0;
    TVec3 end = segments[0].to;
    used[0] = true;
    for (size_t step = 1; step < segments.size(); ++step) {
        int next = -1;
        for (size_t s = 0; s < segments.size(); ++s) {
            if (!used[s] && (same(segments[s].from, end) || same(segments[s].to, end))) {
                ASSERT_EQ(next, -1) << "three segments meet at one point";
                next = int(s);
            }
        }
        ASSERT_NE(next, -1) << "the outline breaks after " << step << " segments";
        used[size_t(next)] = true;
        at = size_t(next);
        end = same(segments[at].from, end) ? segments[at].to : segments[at].from;
    }
    EXPECT_TRUE(same(end, segments[0].from));

    // The loop is the sphere's rim: tan(asin(1/3)) / tan(30 degrees) of the half screen.
    const float radius = kScreen / 2 * std::tan(std::asin(1.0f / 3.0f)) / std::tan(0.5235988f);
    for (const TSegment& s : segments) {
        const float r = std::hypot(s.from.x - kScreen / 2, s.from.y - kScreen / 2);
        EXPECT_NEAR(r, radius, 1.0f);
    }
    // Colour and texture coordinate of every outline vertex.
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(outline[i].color.GetValue(), 0xFFFF0000u);
        EXPECT_EQ(outline[i].u, 0.0f);
    }
}

TEST_F(SilhouetteTest, TriangleFacingTheEyeHasNoOutline) {
    TVertexLit facing[3] = {
        {-1, -1, 0, 0, 0, -1, 0, 0}, {0, 1, 0, 0, 0, -1, 0, 0}, {1, -1, 0, 0, 0, -1, 0, 0}};
    TSilhouette silhouette = Camera();
    int count = -1;
    silhouette.BuildOutline(facing, 3, nullptr, 0, &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(silhouette.BuildOutline(facing, 0, nullptr, 0, &count), nullptr);
    EXPECT_EQ(count, 0);
}

// A triangle at depth z whose silhouette, seen from the origin, runs from its first to its
// third vertex: their values are zero, the middle one's negative.
void MakeCrossingTriangle(TVertexLit tri[3], float z) {
    tri[0] = {-0.5f, 0, z, 1, 0, 0.5f / z, 0, 0};
    tri[1] = {0, -0.5f, z, 0, 0, z > 0 ? -1.0f : 1.0f, 0, 0};
    tri[2] = {0.5f, 0, z, -1, 0, 0.5f / z, 0, 0};
}

TEST_F(SilhouetteTest, SegmentBecomesABandOfTheOutlineWidth) {
    TVertexLit tri[3];
    MakeCrossingTriangle(tri, 0.5f);
    // Identity matrices: model space is clip space, the eye at the origin.
    TSilhouette silhouette(4.0f, TColor(0, 0, 1, 1), TMat4(), TMat4(), kViewport);
    int count = 0;
    const TVertex2d* v = silhouette.BuildOutline(tri, 3, nullptr, 0, &count);
    ASSERT_EQ(count, 6);
    const float want[6][2] = {{100, 198}, {100, 202}, {300, 202},
                              {300, 202}, {300, 198}, {100, 198}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i].x, want[i][0]) << i;
        EXPECT_EQ(v[i].y, want[i][1]) << i;
        EXPECT_EQ(v[i].z, 0.5f) << i;
    }
}

TEST_F(SilhouetteTest, UnsafeTrianglesAndSegmentsWriteNothing) {
    TVertexLit tri[3];
    MakeCrossingTriangle(tri, 2.0f);
    int count = 0;
    EyeAtOrigin().BuildOutline(tri, 3, nullptr, 0, &count);
    EXPECT_EQ(count, 6);

    // Indices naming vertices the set does not have.
    const uint16_t outside[] = {0, 1, 3, 0, 1, 2};
    EyeAtOrigin().BuildOutline(tri, 3, outside, 3, &count);
    EXPECT_EQ(count, 0);
    EyeAtOrigin().BuildOutline(tri, 3, outside, 6, &count);
    EXPECT_EQ(count, 6);
    EyeAtOrigin().BuildOutline(tri, 3, outside, 5, &count);  // an incomplete last triangle
    EXPECT_EQ(count, 0);

    // The same crossing behind the eye cannot be projected.
    MakeCrossingTriangle(tri, -4.0f);
    EyeAtOrigin().BuildOutline(tri, 3, nullptr, 0, &count);
    EXPECT_EQ(count, 0);
    TSilhouette camera = EyeAtOrigin();
    EXPECT_FALSE(camera.EmitSegment(0, TVec3(0, 0, 0), TVec3(0, 0, 1)));  // at the eye
    EXPECT_FALSE(camera.EmitSegment(0, TVec3(0, 0, 1), TVec3(0, 1, -0.5f)));
    EXPECT_TRUE(camera.EmitSegment(0, TVec3(0, 0, 1), TVec3(0, 1, 1)));

    // A vertex at the eye has no value: its edges never cross.
    MakeCrossingTriangle(tri, 2.0f);
    TVertexLit atEye[3] = {{0, 0, 0, 0, 0, 1, 0, 0}, tri[1], tri[2]};
    EyeAtOrigin().BuildOutline(atEye, 3, nullptr, 0, &count);
    EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace KS50
