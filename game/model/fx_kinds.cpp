/*
 * Turns an effect's position t into a change of its target. The rotation and tint kinds pass t
 * through a curve and hand the result to a connector, while the spiral kind works out a point and
 * ends in write_cur. The set_ends overrides store their own script values first and then let the
 * base class read the rest. The spiral depends on order: recompute derives the angle, radius
 * factor and straight flag that apply reads, so it has to run again after org, dest or
 * min_rotations change.
 */
#include "game/model/fx_kinds.h"

#include <algorithm>
#include <cmath>

#include "core/script/lua_table.h"
#include "core/script/script_number.h"
#include "game/model/entity.h"
#include "game/model/math_functions.h"
#include "game/model/var_bind.h"

namespace {

// Far more turns than any effect shows; the angles they give stay finite floats.
constexpr float kMaxTurns = 1e6f;
constexpr int kMaxRotations = 1000000;

}  // namespace

void fx_rotation::set_ends(const KS50::TLuaTable& table) {
    turns = KS50::ScriptFloat(table.GetNumber("turns", 1.0), -kMaxTurns, kMaxTurns, 1.0f,
                              "rotation effect turns");
    fx::set_ends(table);
}

// The angle is in radians: with the built-in line, turns 0.5 and t 0.5 give 2 * pi * 0.5 * 0.5, a
// quarter turn.
void fx_rotation::apply() {
    connector->apply(2 * kFxPi * curve->eval(t) * turns);
}

void fx_rotation::declare_properties(var_bind_callback& binder) {
    declare_property(binder, "turns", &turns, kVarFloat, "turns", "1");
    fx::declare_properties(binder);
}

void fx_tint::set_ends(const KS50::TLuaTable& table) {
    first_color =
        static_cast<int>(KS50::ScriptColor(table.GetNumber("first_color", 0), 0, "first_color"));
    final_color =
        static_cast<int>(KS50::ScriptColor(table.GetNumber("final_color", 0), 0, "final_color"));
    fx::set_ends(table);
}

int fx_tint::color_at(float v) const {
    // Outside [0, 1] the blend would run past both colours and out of its channel.
    v = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    // Channels read as /256 and are written as x255, so a full channel comes back 254.
    auto blend = [v](float a, float b, int unit) {
        return static_cast<int>((a - (a - b) * v) * static_cast<float>(unit));
    };
    // Scaling by the channel's mask leaves the value in place without a shift, and the & drops the
    // fraction that spills into lower channels: a red of 0.5 gives 0x7f8000, kept as 0x7f0000.
    const int red = blend(color_red(first_color), color_red(final_color), 0xff0000) & 0xff0000;
    const int green = blend(color_green(first_color), color_green(final_color), 0xff00) & 0xff00;
    const int blue = blend(color_blue(first_color), color_blue(final_color), 0xff) & 0xff;
    return static_cast<int>(0xff000000u | static_cast<unsigned>(red | green | blue));
}

void fx_tint::apply() {
    connector->apply_color(color_at(curve->eval(t)));
}

void fx_tint::declare_properties(var_bind_callback& binder) {
    declare_color_property(binder, "first_color", &first_color, "first_color", "0");
    declare_color_property(binder, "final_color", &final_color, "final_color", "0");
    fx::declare_properties(binder);
}

// The colour is written through the connector, so it needs the entity as well as the effect's own
// pointer.
void fx_tint::set_target_param(ent_2d* entity) {
    target = entity;
    con_.set_target(entity);
}

void fx_pos_spiral::set_ends(const KS50::TLuaTable& table) {
    min_rotations = KS50::ScriptInt(table.GetNumber("min_rotations", 0), -kMaxRotations,
                                    kMaxRotations, 0, "spiral min_rotations");
    fx_pos::set_ends(table);
}

void fx_pos_spiral::recompute() {
    const float dx = dest[0] - org[0];
    const float dy = dest[1] - org[1];
    const float length = std::sqrt(dx * dx + dy * dy);
    // atan alone covers just half the directions and dx = 0 would divide by zero; the steps below
    // bring the angle of dest into the range from 0 to a full turn. For an offset of (-3, 0) atan
    // gives 0 and the result is pi.
    start_angle = dx != 0 ? std::atan(dy / dx) : (dy > 0 ? kFxPi / 2 : -kFxPi / 2);
    if (dx < 0) {
        start_angle += kFxPi;
    } else if (dy < 0) {
        start_angle += 2 * kFxPi;
    }
    const float sweep = 2 * kFxPi * static_cast<float>(min_rotations) + start_angle;
    // Both cases would spoil the division below: no distance to cover, or a sweep that is zero or,
    // with negative rotations, below zero.
    straight_ = length == 0 || !(sweep > 0);
    radius_factor = straight_ ? 0.0f : length / sweep;
}

void fx_pos_spiral::apply() {
    if (straight_) {
        // Nothing to turn: the offset runs straight from org to dest (zero when they meet).
        angle = 0;
        cur[0] = org[0] + (dest[0] - org[0]) * t;
        cur[1] = org[1] + (dest[1] - org[1]) * t;
    } else {
        // The radius grows in step with the angle, so the path starts on org at t = 0 and reaches
        // the full length at t = 1. For an offset of (-3, 0) without extra rotations the factor is
        // 3 / pi, and the last angle, pi, gives cos * angle * factor = -3.
        angle = (2 * kFxPi * static_cast<float>(min_rotations) + start_angle) * t;
        cur[0] = org[0] + std::cos(angle) * angle * radius_factor;
        cur[1] = org[1] + std::sin(angle) * angle * radius_factor;
    }
    write_cur();
}
