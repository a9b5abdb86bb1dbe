// The effect kinds with a built-in curve and connector: alpha, scale, rotation, tint and the
// spiral path.
#pragma once

#include "game/model/fx.h"

// An effect with the linear curve from 0 to 1 and a connector of its own.
template <typename Connector>
class fx_fixed : public fx {
public:
    fx_fixed() {
        curve = &line_;
        connector = &con_;
    }

protected:
    fx_linear line_;
    Connector con_;
};

class fx_alpha : public fx_fixed<fx_con_alpha> {};

class fx_scale : public fx_fixed<fx_con_scale> {};

// Turns its target through `turns` whole turns.
class fx_rotation : public fx_fixed<fx_con_rotation> {
public:
    // Reads "turns" (default 1).
    void set_ends(const KS50::TLuaTable& table) override;
    void apply() override;
    void declare_properties(var_bind_callback& binder) override;

    float turns = 1.0f;
};

// Blends the target's colour from first_color to final_color (0xRRGGBB).
class fx_tint : public fx_fixed<fx_con_color> {
public:
    // Reads "first_color" and "final_color" (default 0).
    void set_ends(const KS50::TLuaTable& table) override;
    void apply() override;
    void declare_properties(var_bind_callback& binder) override;
    void set_target_param(ent_2d* entity) override;

    // The packed colour at curve value v, alpha byte 0xff.
    int color_at(float v) const;

    ent_2d* target = nullptr;
    int first_color = 0;
    int final_color = 0;
};

// An Archimedean spiral from org that ends on dest after min_rotations whole turns plus the
// angle of the way there. It moves its target like the straight path does.
class fx_pos_spiral : public fx_pos {
public:
    // Reads "min_rotations" (default 0), then the end points.
    void set_ends(const KS50::TLuaTable& table) override;
    void apply() override;
    void recompute() override;

    float angle = 0;
    float start_angle = 0;
    float radius_factor = 0;
    int min_rotations = 0;

private:
    // No turn to make (no rotations, dest straight to the right of org): a straight line.
    bool straight_ = false;
};
