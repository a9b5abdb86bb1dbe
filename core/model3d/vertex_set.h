// Vertex sets: the handle every draw call takes. A set names the vertex kind and points at an
// array its caller owns; the renderer never frees the vertices, and the draw cache copies
// what it batches, so the array needs to live only for the call.
#pragma once

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/render/color.h"

namespace KS50 {

// Vertex kinds: the kind decides the layout, the device's vertex format and lighting.
enum : int32_t {
    kVertexLit = 0,          // position, normal, u, v (32 bytes), lit
    kVertexColored = 1,      // position, packed colour, u, v (24 bytes), unlit
    kVertex2d = 2,           // as kind 1: the vertex of 2D draws
    kVertexTransformed = 3,  // screen position, reciprocal w, colour, u, v (28 bytes), unlit
};

struct TVertexLit {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(TVertexLit) == 32, "the lit vertex layout is fixed");

struct TVertex2d {
    float x, y, z;
    TColor32 color;
    float u, v;
};
static_assert(sizeof(TVertex2d) == 24, "the 2D vertex layout is fixed");

struct TVertexTransformed {
    float x, y, z, rhw;
    TColor32 color;
    float u, v;
};
static_assert(sizeof(TVertexTransformed) == 28, "the pre-transformed vertex layout is fixed");

// Bytes per vertex of a kind (any kind other than 1, 2 and 3 draws as the lit kind).
uint32_t VertexKindStride(int32_t kind);

class TVertexSet {
public:
    // The record the set owns; the renderer reads the fields directly.
    struct Record {
        int32_t kind;
        void* vertices;  // not owned
        int32_t count;
    };

    // Kind 2 over an array of 2D vertices.
    TVertexSet(TVertex2d* vertices, int32_t count);
    TVertexSet(TVertexTransformed* vertices, int32_t count);
    TVertexSet(TVertexLit* vertices, int32_t count);
    // Any kind over raw vertices (kind 1 sets are made this way).
    TVertexSet(int32_t kind, void* vertices, int32_t count);
    // The other set's kind and count over a new array (the draw cache's own copy).
    TVertexSet(const TVertexSet& other, void* vertices);
    ~TVertexSet();
    TVertexSet(const TVertexSet&) = delete;
    TVertexSet& operator=(const TVertexSet&) = delete;

    int32_t GetCount() const { return record_->count; }
    void SetCount(int32_t count) { record_->count = count; }
    int32_t GetKind() const { return record_->kind; }
    void SetKind(int32_t kind) { record_->kind = kind; }
    void* GetVertices() const { return record_->vertices; }
    uint32_t GetStride() const { return VertexKindStride(record_->kind); }

private:
    Record* record_;
};

// Fills four kind-2 vertices for a quad drawn as a triangle fan. The corners (top-left,
// top-right, bottom-right, bottom-left) are transformed by `transform` and written back; the
// positions are the transformed corners plus `offset`, at z = 0.1. Texture coordinates come
// from the rectangle (uvTopLeft, uvBottomRight) corner by corner. Alpha is scaled by 255 and
// clamped; the colour channels are scaled by 255 and clamped as well.
void FillQuadVertices(const TVec2& offset, TVertex2d vertices[4], TVec2 corners[4],
                      const TVec2& uvTopLeft, const TVec2& uvBottomRight, const TMat3& transform,
                      float alpha, const TVec3& color);
// The same for corners already placed: no transform, no offset, corners left alone.
void FillQuadVerticesFlat(TVertex2d vertices[4], const TVec2 corners[4], const TVec2& uvTopLeft,
                          const TVec2& uvBottomRight, float alpha, const TVec3& color);

}  // namespace KS50
