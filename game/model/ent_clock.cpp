/*
 * Turns a share of a full turn into a triangle fan around the entity's centre and draws it without
 * a picture. Each draw first forces the share into range, then compares the point, share, colour,
 * alpha and size with those of the last build, and recomputes the vertices only when one differs.
 * Layout and scripts can write the share directly through the bound property, which is why it is
 * clamped again at each use.
 */
#include "game/model/ent_clock.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "core/model3d/effect_2d.h"
#include "core/render/renderer.h"
#include "game/model/var_bind.h"

namespace {

constexpr float kPi = 3.14159265f;

struct unit_point {
    float x;
    float y;
};

// The rim points of the face, clockwise from twelve o'clock (y points down).
constexpr unit_point kRim[ent_clock::kSegments] = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                                   {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};

}  // namespace

ent_clock::ent_clock() : vertex_set(vertices, kSegments) {}

ent_clock::~ent_clock() = default;

void ent_clock::declare_fill(var_bind_callback& binder) {
    declare_property(binder, "fill", &fill, kVarFloat,
                     "Covered share of the clock face, from 0 to 1, clockwise from the top.", "0");
    fill_set(fill);
}

void ent_clock::declare_properties(var_bind_callback& binder) {
    ent_2d::declare_properties(binder);
    declare_fill(binder);
}

void ent_clock::declare_layout_properties(var_bind_callback& binder) {
    ent_2d::declare_layout_properties(binder);
    declare_fill(binder);
}

void ent_clock::fill_set(float share) {
    // NaN needs its own test: it passes through std::clamp unchanged, would make the cast to int
    // in rebuild undefined, and would differ from itself in every comparison in draw_at.
    fill = std::isnan(share) ? 0.0f : std::clamp(share, 0.0f, 1.0f);
}

void ent_clock::rebuild(float px, float py) {
    // A script may have written the property directly.
    fill_set(fill);
    last_x = px;
    last_y = py;
    built_ = true;
    built_fill_ = fill;
    built_color_ = color;
    built_alpha_ = alpha;
    built_width_ = width;
    built_height_ = height;

    const int full = static_cast<int>(fill * kSegments);
    // A partly filled clock has one triangle more than its full eighths: 0.3 gives full = 2 and 3
    // triangles. At 0 or an exact eighth the extra one has no area; at 1 it is left out, as it
    // would overrun the vertices.
    segments = full == kSegments ? kSegments : full + 1;
    const KS50::TColor32 packed(
        KS50::ColorChannelByteClamped(color_rgba.r), KS50::ColorChannelByteClamped(color_rgba.g),
        KS50::ColorChannelByteClamped(color_rgba.b), KS50::ColorChannelByteClamped(alpha));
    auto vertex = [&](unit_point p) {
        return KS50::TVertex2d{px + width * p.x / 2, py + height * p.y / 2, 0, packed,
                               0.5f + p.x / 2,       0.5f + p.y / 2};
    };
    for (int i = 0; i < segments; ++i) {
        unit_point end{};
        if (i < full) {
            // The modulo closes the circle: the eighth after index 7 ends at twelve o'clock again.
            end = kRim[(i + 1) % kSegments];
        } else {
            // The partial eighth: its end runs along the edge of the quarter it lies in.
            const int quarter = i / 2;
            const float d = static_cast<float>(quarter) * 0.25f;
            const unit_point corner = kRim[2 * quarter + 1];
            // Both tangents stay within 0 to 1, because each eighth measures its angle from the
            // nearer axis.
            if (i % 2 == 0) {
                end = {std::tan(2 * kPi * (fill - d)) * corner.x, corner.y};
            } else {
                end = {corner.x, std::tan(kPi * (0.5f - 2 * (fill - d))) * corner.y};
            }
            // The formulas fit the quarters that start on a vertical axis; the others need x and y
            // exchanged. With fill 0.3, i = 2 and d = 0.25, so end is (0.325, 1) and becomes (1,
            // 0.325), just below three o'clock.
            if (quarter % 2 == 1) {
                std::swap(end.x, end.y);
            }
        }
        vertices[3 * i] = vertex(kRim[i]);
        vertices[3 * i + 1] = vertex({0, 0});
        vertices[3 * i + 2] = vertex(end);
    }
    vertex_set.SetCount(3 * segments);
}

void ent_clock::draw_at(float px, float py) {
    fill_set(fill);
    const bool changed = !built_ || px != last_x || py != last_y || fill != built_fill_ ||
                         color != built_color_ || alpha != built_alpha_ || width != built_width_ ||
                         height != built_height_;
    if (changed) {
        rebuild(px, py);
    }
    KS50::TRenderer* renderer = KS50::TRenderer::Get();
    if (renderer == nullptr) {
        return;
    }
    // The face is plain colour: whatever picture the effect drew last must not tint it.
    if (std::shared_ptr<KS50::T2dEffect> effect = renderer->GetDefault2dEffect()) {
        effect->SetTexture(nullptr);
    }
    renderer->DrawVertices(KS50::kPrimTriangleList, &vertex_set);
}
