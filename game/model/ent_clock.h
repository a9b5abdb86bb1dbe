// A square clock wipe: a pie that covers the share `fill` of the entity's rectangle, clockwise
// from twelve o'clock, drawn untextured in the entity's colour (the hint and skip buttons'
// recharge). The face is up to eight triangles around the centre, one per eighth of the turn;
// the last one ends where the fill does. Layout kind "clock".
#pragma once

#include "core/model3d/vertex_set.h"
#include "game/model/entity.h"

class ent_clock : public ent_2d {
public:
    static constexpr int kSegments = 8;

    ent_clock();
    ~ent_clock() override;

    // The 2D entity's properties, then "fill".
    void declare_properties(var_bind_callback& binder) override;
    void declare_layout_properties(var_bind_callback& binder) override;
    // Rebuilds the face when the point, the fill or the colour changed since the last build,
    // then draws it.
    void draw_at(float px, float py) override;

    // Clamped to 0..1 (not a number: 0).
    void fill_set(float share);
    // The face for a drawing point; draw_at calls it when something changed.
    void rebuild(float px, float py);

    KS50::TVertex2d vertices[3 * kSegments] = {};
    KS50::TVertexSet vertex_set;
    int segments = 0;
    float fill = 0;
    float last_x = 0;
    float last_y = 0;

private:
    void declare_fill(var_bind_callback& binder);

    // What the present vertices were built from.
    bool built_ = false;
    float built_fill_ = 0;
    int built_color_ = 0;
    float built_alpha_ = 0;
    int built_width_ = 0;
    int built_height_ = 0;
};
