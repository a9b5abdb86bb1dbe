/*
 * Draws simple shapes through the current renderer by two routes: rect_fill copies a colour
 * straight into the frame, and line sends two vertices through the default 2D effect. Frames and
 * crosses are built from rect_fill, outlines from line, and the variants taking an index look the
 * colour up in the palette and pass it on. Without a renderer nothing is drawn. rect_fill puts the
 * renderer's matrices back afterwards, so it can be mixed with other drawing.
 */
#include "game/model/draw_2d.h"

#include <memory>

#include "core/math/matrix.h"
#include "core/model3d/effect_2d.h"
#include "core/model3d/vertex_set.h"
#include "core/render/rect.h"
#include "core/render/renderer.h"

using KS50::TColor;
using KS50::TRenderer;

namespace {

// Lines lie where the renderer's 2D quads lie.
constexpr float kLineDepth = 0.1f;
// The range has to contain kLineDepth: at 0.1 lines lie between 0 and 10, and outside it they
// would be clipped.
constexpr float kNear = 0;
constexpr float kFar = 10;

KS50::TColor32 Packed(const TColor& colour) {
    return KS50::TColor32(
        KS50::ColorChannelByteClamped(colour.r), KS50::ColorChannelByteClamped(colour.g),
        KS50::ColorChannelByteClamped(colour.b), KS50::ColorChannelByteClamped(colour.a));
}

}  // namespace

// The order must match the enum in the header, since its names index this array: entry 3 is the
// fully transparent kUnset.
draw_2d::draw_2d()
    : palette_{
          TColor(1, 1, 1, 1),    TColor(1, 0.37f, 0.37f, 1),  TColor(1, 0, 0, 1),
          TColor(0, 0, 0, 0),    TColor(0, 1, 0, 1),          TColor(0, 0, 1, 1),
          TColor(1, 1, 0, 1),    TColor(0.4f, 0.4f, 0.4f, 1), TColor(0, 0, 0, 1),
          TColor(1, 0.5f, 0, 1),
      } {}

const TColor& draw_2d::palette_colour(int index) const {
    // Both -1 and 10 give the transparent entry, which rect_fill then skips.
    return index >= 0 && index < kPaletteSize ? palette_[index] : palette_[kUnset];
}

void draw_2d::prepare() {
    if (TRenderer* renderer = TRenderer::Get()) {
        renderer->SetOrthoProjection(kNear, kFar);
    }
}

void draw_2d::rect_fill(float x1, float y1, float x2, float y2, const TColor& colour) {
    TRenderer* renderer = TRenderer::Get();
    // The renderer's fill copies the colour, alpha included, instead of blending it: a fully
    // transparent colour (the palette's "not set") would punch a black hole in the frame.
    if (renderer == nullptr || colour.a <= 0) {
        return;
    }
    // The fill sets up its own projection; whoever draws next expects theirs.
    const KS50::TMat4 world = renderer->WorldMatrix();
    const KS50::TMat4 view = renderer->ViewMatrix();
    const KS50::TMat4 projection = renderer->ProjectionMatrix();
    // The casts cut fractions off toward zero, so x1 = 10.9 fills from 10.
    renderer->FillRect(KS50::TRect(static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2),
                                   static_cast<int>(y2)),
                       colour, nullptr);
    renderer->SetWorldMatrix(world);
    renderer->SetViewMatrix(view);
    renderer->SetProjectionMatrix(projection);
}

void draw_2d::rect_fill_rgba(float x1, float y1, float x2, float y2, float r, float g, float b,
                             float a) {
    rect_fill(x1, y1, x2, y2, TColor(r, g, b, a));
}

void draw_2d::rect_fill_pal(float x1, float y1, float x2, float y2, int index) {
    rect_fill(x1, y1, x2, y2, palette_colour(index));
}

void draw_2d::line(float x1, float y1, float x2, float y2, const TColor& colour) {
    TRenderer* renderer = TRenderer::Get();
    if (renderer == nullptr) {
        return;
    }
    std::shared_ptr<KS50::T2dEffect> effect = renderer->GetDefault2dEffect();
    if (effect == nullptr) {
        return;
    }
    effect->SetTexture(nullptr);
    effect->SetBlendMode(0);
    const KS50::TColor32 packed = Packed(colour);
    KS50::TVertex2d ends[2] = {{x1, y1, kLineDepth, packed, 0, 0},
                               {x2, y2, kLineDepth, packed, 0, 0}};
    KS50::TVertexSet set(ends, 2);
    renderer->DrawVertices(KS50::kPrimLineList, &set);
}

void draw_2d::line_pal(float x1, float y1, float x2, float y2, int index) {
    line(x1, y1, x2, y2, palette_colour(index));
}

// The bars overlap at the corners, which does not show because rect_fill copies the colour. From
// (10, 10) to (110, 60) with t = 2 they cover y 10 to 12 and 58 to 60, and x 10 to 12 and 108 to
// 110.
void draw_2d::frame(float x1, float y1, float x2, float y2, float t, const TColor& colour) {
    rect_fill(x1, y1, x2, y1 + t, colour);
    rect_fill(x1, y2 - t, x2, y2, colour);
    rect_fill(x1, y1, x1 + t, y2, colour);
    rect_fill(x2 - t, y1, x2, y2, colour);
}

void draw_2d::frame_pal(float x1, float y1, float x2, float y2, float t, int index) {
    frame(x1, y1, x2, y2, t, palette_colour(index));
}

void draw_2d::cross(float x, float y, int l, int t, const TColor& colour) {
    // With l = 10 and t = 4 at (100, 50), half is 2 and the horizontal bar runs from (90, 48) to
    // (110, 52).
    const int half = t / 2;
    rect_fill(x - l, y - half, x + l, y + half, colour);
    rect_fill(x - half, y - l, x + half, y + l, colour);
}

void draw_2d::cross_pal(float x, float y, int l, int t, int index) {
    cross(x, y, l, t, palette_colour(index));
}

void draw_2d::polyline(const std::vector<KS50::TVec2>& points, float dx, float dy,
                       const TColor& colour) {
    if (points.size() < 2) {
        return;
    }
    for (size_t i = 0; i < points.size(); ++i) {
        const KS50::TVec2& from = points[i];
        // The remainder wraps the last point to the first: three points give the edges 0-1, 1-2
        // and 2-0.
        const KS50::TVec2& to = points[(i + 1) % points.size()];
        line(from.x + dx, from.y + dy, to.x + dx, to.y + dy, colour);
    }
}

void draw_2d::polyline_pal(const std::vector<KS50::TVec2>& points, float dx, float dy, int index) {
    polyline(points, dx, dy, palette_colour(index));
}
