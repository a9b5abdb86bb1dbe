/*
 * Finds where a mesh turns from facing the eye to facing away and builds flat bands along that
 * line in screen space. BuildOutline fills one value per vertex, TraceEdges looks for sign changes
 * along triangle edges, and EmitSegment projects each pair of crossing points and writes six
 * vertices. The scratch and outline arrays are static, so a result lasts only until another
 * silhouette writes or the buffers are freed.
 */
#include "core/model3d/silhouette.h"

#include <cmath>
#include <cstring>

#include "core/model3d/vertex_set.h"
#include "core/render/renderer.h"

namespace KS50 {

float* TSilhouette::scratch_ = nullptr;
int TSilhouette::scratchCapacity_ = 0;
TVertex2d* TSilhouette::outline_ = nullptr;
int TSilhouette::outlineCapacity_ = 0;

namespace {

constexpr int kFirstOutlineCapacity = 50;
constexpr int kVerticesPerSegment = 6;

TRect CurrentViewport(const TRenderer* renderer) {
    return renderer ? renderer->GetViewport() : TRect();
}

TMat4 CurrentWorldView(const TRenderer* renderer) {
    return renderer ? renderer->WorldMatrix() * renderer->ViewMatrix() : TMat4();
}

TMat4 CurrentProjection(const TRenderer* renderer) {
    return renderer ? renderer->ProjectionMatrix() : TMat4();
}

// Zero counts as facing away; a value that is not a number never crosses.
inline bool Crosses(float sp, float sq) {
    return (sp >= 0.0f && sq < 0.0f) || (sp < 0.0f && sq >= 0.0f);
}

// Where the value passes zero if it varies linearly from p to q.
inline TVec3 CrossingPoint(const TVec3& p, float sp, const TVec3& q, float sq) {
    const float ap = std::fabs(sp);
    const float aq = std::fabs(sq);
    const float sum = ap + aq;
    // Each end is weighted by the other end's distance from zero. With sp = -1 and sq = 3 the
    // point is 3/4 p + 1/4 q, a quarter of the way along. The sum cannot be zero, since a crossing
    // needs one value strictly below zero.
    return p * (aq / sum) + q * (ap / sum);
}

inline TVec3 PositionOf(const TVertexLit& v) {
    return TVec3(v.x, v.y, v.z);
}

}  // namespace

TSilhouette::TSilhouette(float width, const TColor& color)
    : TSilhouette(width, color, CurrentWorldView(TRenderer::Get()),
                  CurrentProjection(TRenderer::Get()), CurrentViewport(TRenderer::Get())) {}

// The eye is the view-space origin taken back through the inverse world-view matrix. Positions and
// normals can then be compared with it as they are stored, without transforming any vertex.
TSilhouette::TSilhouette(float width, const TColor& color, const TMat4& worldView,
                         const TMat4& projection, const TRect& viewport)
    : width_(width),
      transform_(worldView * projection),
      eye_(worldView.Inverse().TransformPoint(TVec3(0.0f, 0.0f, 0.0f))),
      viewportWidth_(float(viewport.Width())),
      viewportHeight_(float(viewport.Height())) {
    color_.FromColor(color);
}

TVertex2d* TSilhouette::BuildOutline(const TVertexLit* vertices, int count, const uint16_t* indices,
                                     int indexCount, int* outCount) {
    *outCount = 0;
    GrowScratch(count);
    if (!vertices || count <= 0) {
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        const TVertexLit& v = vertices[i];
        const TVec3 d = PositionOf(v) - eye_;
        // This is a cosine when the normal has unit length; only its sign and relative size matter
        // later. A vertex exactly at the eye gives 0/0, which is not a number, so its edges never
        // cross.
        scratch_[i] = TVec3::Dot(d, TVec3(v.nx, v.ny, v.nz)) / d.Length();
    }
    *outCount = TraceEdges(vertices, count, indices, indexCount);
    // Read after the trace, which may have moved the array. It can still be null if no band was
    // ever written, and the count is then 0.
    return outline_;
}

int TSilhouette::TraceEdges(const TVertexLit* vertices, int count, const uint16_t* indices,
                            int indexCount) {
    const int corners = indices ? indexCount : count;
    // Corners left over after the last full triangle are ignored: 8 corners make 2 triangles.
    const int triangles = corners > 0 ? corners / 3 : 0;
    int k = 0;
    for (int t = 0; t < triangles; ++t) {
        int corner[3];
        for (int c = 0; c < 3; ++c) {
            corner[c] = indices ? int(indices[3 * t + c]) : 3 * t + c;
        }
        if (corner[0] >= count || corner[1] >= count || corner[2] >= count) {
            continue;  // names a vertex the set does not have
        }
        TVec3 points[2];
        int found = 0;
        for (int e = 0; e < 3; ++e) {
            const int p = corner[e];
            const int q = corner[(e + 1) % 3];
            const float sp = scratch_[p];
            const float sq = scratch_[q];
            // Three signs can change on no edge or on exactly two, so a triangle gives one segment
            // or none. A value that is not a number can leave a single crossing, which is dropped
            // below.
            if (Crosses(sp, sq) && found < 2) {
                points[found++] =
                    CrossingPoint(PositionOf(vertices[p]), sp, PositionOf(vertices[q]), sq);
            }
        }
        // The position advances only when a band was written, so a rejected one leaves no gap and
        // the next band takes its place.
        if (found == 2 && EmitSegment(k, points[0], points[1])) {
            k += kVerticesPerSegment;
        }
    }
    return k;
}

bool TSilhouette::EmitSegment(int first, const TVec3& p0, const TVec3& p1) {
    TVec3 screen[2];
    const TVec3* points[2] = {&p0, &p1};
    for (int i = 0; i < 2; ++i) {
        const TVec4 c = transform_.Transform(TVec4(*points[i], 1.0f));
        // At or behind the eye the divide flips or explodes the point: the band would cross
        // the whole screen.
        if (!(c.w > 0.0f)) {
            return false;
        }
        const TVec4 p = c / c.w;
        // Maps -1..1 to pixels, with y turned over because screen rows count downwards. In a
        // viewport 640 wide, x = 0.5 lands at 480.
        screen[i] =
            TVec3((p.x + 1.0f) * 0.5f * viewportWidth_, (1.0f - p.y) * 0.5f * viewportHeight_, p.z);
    }
    // May replace the array, so the write pointer below is taken only afterwards.
    ReserveOutline(first + kVerticesPerSegment);
    TVec3 direction = screen[1] - screen[0];
    // Depth is removed before normalising, so that the band's width is measured purely in pixels.
    direction.z = 0.0f;
    direction.Normalize();
    // Half the width goes to each side: a width of 4 along direction (1, 0) gives the offset (0,
    // 2).
    const TVec3 offset = TVec3(-direction.y, direction.x, 0.0f) * (width_ * 0.5f);
    const TVec3 band[kVerticesPerSegment] = {screen[0] - offset, screen[0] + offset,
                                             screen[1] + offset, screen[1] + offset,
                                             screen[1] - offset, screen[0] - offset};
    // The offset has no depth: each corner keeps the projected depth of its end.
    TVertex2d* out = outline_ + first;
    for (int i = 0; i < kVerticesPerSegment; ++i) {
        out[i].x = band[i].x;
        out[i].y = band[i].y;
        out[i].z = band[i].z;
        // Written every time, because the shared array may still hold the colour of an earlier
        // silhouette.
        out[i].color = color_;
        out[i].u = 0.0f;
        out[i].v = 0.0f;
    }
    return true;
}

void TSilhouette::GrowScratch(int count) {
    if (count <= scratchCapacity_) {
        return;
    }
    const int capacity = count * 3 / 2;
    delete[] scratch_;
    scratch_ = new float[size_t(capacity)];
    scratchCapacity_ = capacity;
}

void TSilhouette::ReserveOutline(int count) {
    if (!outline_) {
        outline_ = new TVertex2d[kFirstOutlineCapacity];
        outlineCapacity_ = kFirstOutlineCapacity;
        FillOutlineVertices(outline_, outlineCapacity_);
    }
    // Growth already starts when the count equals the capacity. From 50, eight bands (48 vertices)
    // fit, and the ninth asks for 54 and grows the array to 81.
    if (count < outlineCapacity_) {
        return;
    }
    const int capacity = count * 3 / 2;
    TVertex2d* grown = new TVertex2d[size_t(capacity)];
    // Copies the old array whole, so bands already written keep their index while their address
    // changes.
    std::memcpy(grown, outline_, sizeof(TVertex2d) * size_t(outlineCapacity_));
    FillOutlineVertices(grown + outlineCapacity_, capacity - outlineCapacity_);
    delete[] outline_;
    outline_ = grown;
    outlineCapacity_ = capacity;
}

void TSilhouette::FillOutlineVertices(TVertex2d* first, int count) const {
    std::memset(static_cast<void*>(first), 0, sizeof(TVertex2d) * size_t(count));
    for (int i = 0; i < count; ++i) {
        first[i].color = color_;
    }
}

// Pointers handed out earlier become invalid. With null pointers and zero capacities, the next
// outline allocates afresh.
void TSilhouette::FreeSharedBuffers() {
    delete[] scratch_;
    scratch_ = nullptr;
    scratchCapacity_ = 0;
    delete[] outline_;
    outline_ = nullptr;
    outlineCapacity_ = 0;
}

}  // namespace KS50
