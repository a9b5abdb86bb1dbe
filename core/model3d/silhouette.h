// TSilhouette: the outline of a lit mesh for the inking effect, computed for one draw.
//
// Each vertex gets the cosine between the view ray and its normal (negative where the surface
// faces the eye); an edge whose two values differ in sign crosses the silhouette, and the
// crossing points of a triangle make one segment, drawn as a screen-space band of the outline
// width (two triangles of 2D vertices).
//
// Two buffers are shared by every silhouette of the process and kept from draw to draw (they
// only grow, by half again what is asked, so steady drawing allocates nothing): the per-vertex
// scratch values and the outline vertices that BuildOutline returns. Only the drawing thread
// outlines meshes, one silhouette at a time.
#pragma once

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/render/color.h"
#include "core/render/rect.h"

namespace KS50 {

struct TVertex2d;
struct TVertexLit;

class TSilhouette {
public:
    // Reads the renderer's current world, view and projection matrices and its viewport.
    TSilhouette(float width, const TColor& color);
    // The same with the matrices and viewport given.
    TSilhouette(float width, const TColor& color, const TMat4& worldView, const TMat4& projection,
                const TRect& viewport);
    virtual ~TSilhouette() = default;

    // The outline of the triangle list (vertex triples, or index triples when `indices` is not
    // null) as 2D vertices in viewport pixels, valid until the next silhouette overwrites them;
    // `outCount` receives their number. Null and 0 without vertices.
    TVertex2d* BuildOutline(const TVertexLit* vertices, int count, const uint16_t* indices,
                            int indexCount, int* outCount);
    // The outline vertices written for the triangles (scratch values already computed).
    // Triangles naming a vertex at or past `count` are skipped.
    int TraceEdges(const TVertexLit* vertices, int count, const uint16_t* indices, int indexCount);
    // Writes the six vertices of the band from P0 to P1 (model space) at `first`. A band with
    // an end at or behind the eye cannot be projected: it writes nothing and answers false.
    bool EmitSegment(int first, const TVec3& p0, const TVec3& p1);

    // Makes the scratch array hold at least `count` values (its old values are not kept).
    static void GrowScratch(int count);
    // Makes the outline array hold more than `count` vertices, keeping those written.
    void ReserveOutline(int count);
    // Frees both shared buffers and sets their capacities to 0 (at shutdown).
    static void FreeSharedBuffers();

    static float* Scratch() { return scratch_; }
    static int ScratchCapacity() { return scratchCapacity_; }
    static TVertex2d* Outline() { return outline_; }
    static int OutlineCapacity() { return outlineCapacity_; }

protected:
    // Clears new outline vertices and gives them the outline colour.
    void FillOutlineVertices(TVertex2d* first, int count) const;

    float width_;
    TMat4 transform_;  // world x view x projection
    TColor32 color_;
    TVec3 eye_;  // the camera's position in the mesh's own coordinates
    float viewportWidth_ = 0.0f;
    float viewportHeight_ = 0.0f;

private:
    static float* scratch_;
    static int scratchCapacity_;
    static TVertex2d* outline_;
    static int outlineCapacity_;
};

}  // namespace KS50
