/*
 * Wraps vertex arrays in the small records that draw calls read, and fills the four vertices of a
 * 2D quad. The typed constructors fix the kind and end in the raw constructor, which allocates the
 * record the destructor deletes. Both public quad fillers meet in one helper, so colour, depth and
 * texture mapping come out the same whether or not the corners were transformed first.
 */
#include "core/model3d/vertex_set.h"

#include <cstring>

namespace KS50 {

namespace {

constexpr float kQuadDepth = 0.1f;

void FillQuad(TVertex2d vertices[4], const TVec2 positions[4], const TVec2& uv0, const TVec2& uv1,
              float alpha, const TVec3& color) {
    std::memset(static_cast<void*>(vertices), 0, sizeof(TVertex2d) * 4);
    // Channels are clamped like alpha: a colour a little above 1 (from arithmetic on colours)
    // must read as full intensity, not wrap round to nearly black.
    const TColor32 packed(ColorChannelByteClamped(color.x), ColorChannelByteClamped(color.y),
                          ColorChannelByteClamped(color.z), ColorChannelByteClamped(alpha));
    // Same order as the corners: uv0 (0, 0) and uv1 (1, 0.5) give (0, 0), (1, 0), (1, 0.5) and (0,
    // 0.5).
    const TVec2 uv[4] = {{uv0.x, uv0.y}, {uv1.x, uv0.y}, {uv1.x, uv1.y}, {uv0.x, uv1.y}};
    for (int i = 0; i < 4; ++i) {
        vertices[i].x = positions[i].x;
        vertices[i].y = positions[i].y;
        vertices[i].z = kQuadDepth;
        vertices[i].color = packed;
        vertices[i].u = uv[i].x;
        vertices[i].v = uv[i].y;
    }
}

}  // namespace

uint32_t VertexKindStride(int32_t kind) {
    switch (kind) {
        case kVertexColored:
        case kVertex2d:
            return sizeof(TVertex2d);
        case kVertexTransformed:
            return sizeof(TVertexTransformed);
        default:
            return sizeof(TVertexLit);
    }
}

TVertexSet::TVertexSet(TVertex2d* vertices, int32_t count)
    : TVertexSet(kVertex2d, vertices, count) {}

TVertexSet::TVertexSet(TVertexTransformed* vertices, int32_t count)
    : TVertexSet(kVertexTransformed, vertices, count) {}

TVertexSet::TVertexSet(TVertexLit* vertices, int32_t count)
    : TVertexSet(kVertexLit, vertices, count) {}

TVertexSet::TVertexSet(int32_t kind, void* vertices, int32_t count)
    : record_(new Record{kind, vertices, 0}) {
    SetCount(count);
}

// Copies no vertices: the new array must have room for the other set's count at that kind's
// stride.
TVertexSet::TVertexSet(const TVertexSet& other, void* vertices)
    : TVertexSet(other.GetKind(), vertices, other.GetCount()) {}

TVertexSet::~TVertexSet() {
    delete record_;
}

void FillQuadVertices(const TVec2& offset, TVertex2d vertices[4], TVec2 corners[4],
                      const TVec2& uvTopLeft, const TVec2& uvBottomRight, const TMat3& transform,
                      float alpha, const TVec3& color) {
    TVec2 positions[4];
    for (int i = 0; i < 4; ++i) {
        // The corner is written back without the offset. With an identity transform and offset
        // (10, 0), corner (2, 3) stays (2, 3) while its vertex goes to (12, 3). Passing the same
        // array again transforms the corners a second time.
        corners[i] = transform.TransformPoint(corners[i]);
        positions[i] = corners[i] + offset;
    }
    FillQuad(vertices, positions, uvTopLeft, uvBottomRight, alpha, color);
}

void FillQuadVerticesFlat(TVertex2d vertices[4], const TVec2 corners[4], const TVec2& uvTopLeft,
                          const TVec2& uvBottomRight, float alpha, const TVec3& color) {
    FillQuad(vertices, corners, uvTopLeft, uvBottomRight, alpha, color);
}

}  // namespace KS50
