// The curves that turn an effect's position t into a value, and the connectors that write a
// value into one property of a 2D entity. Scripts pick both by name for a general effect; the
// fixed effect kinds build theirs in.
#pragma once

#include <memory>
#include <vector>

#include "game/model/spline_curve.h"

class ent_2d;

namespace KS50 {
class TLuaTable;
}

inline constexpr float kFxPi = 3.1415927f;

class fx_f {
public:
    virtual ~fx_f() = default;
    virtual float eval(float t) = 0;
    // Reads "min_value" and "amplitude".
    virtual void read_table(const KS50::TLuaTable& table);

    float min_value = 0;
    float amplitude = 1.0f;
};

class fx_linear : public fx_f {
public:
    float eval(float t) override { return (1 - t) * min_value + t * (min_value + amplitude); }
};

class fx_sin : public fx_f {
public:
    float eval(float t) override;
};

class fx_cos : public fx_f {
public:
    float eval(float t) override;
};

class fx_binary : public fx_f {
public:
    float eval(float t) override { return t > 0.5f ? min_value : min_value + amplitude; }
};

class fx_parabolic : public fx_f {
public:
    float eval(float t) override { return a * t * t + b * t + c; }
    // Reads "a", "b" and "c" only.
    void read_table(const KS50::TLuaTable& table) override;

    float a = 1.0f;
    float b = 1.0f;
    float c = 1.0f;
};

// A new random value whenever t changes; the same one for the same t.
class fx_random : public fx_f {
public:
    float eval(float t) override;

    float value = 0;
    float value_t = -1.0f;
};

// Random values at the ends of n equal intervals, joined by straight lines; last_value at t = 1.
class fx_random_interpolated : public fx_f {
public:
    float eval(float t) override;
    void read_table(const KS50::TLuaTable& table) override;
    // Draws the n + 1 values; n below 1 counts as 1.
    void build();

    std::vector<float> values;
    int intervals = 1;
    float step = 1.0f;
    float last_value = 1.0f;
};

class fx_spline : public fx_f {
public:
    float eval(float t) override { return spline ? spline->evaluate(t) : 0.0f; }
    // Reads "control_points"; fewer than two points leave no spline.
    void read_table(const KS50::TLuaTable& table) override;

    std::unique_ptr<spline_curve> spline;
};

// The curve of a script name; null for a name that is none.
std::unique_ptr<fx_f> fx_curve_make(const char* name);

class fx_con {
public:
    virtual ~fx_con() = default;
    virtual void apply_color(int) {}
    virtual void apply(float) {}
    void set_target(ent_2d* entity) { target = entity; }

    ent_2d* target = nullptr;
};

class fx_con_x : public fx_con {
public:
    void apply(float value) override;
};

class fx_con_y : public fx_con {
public:
    void apply(float value) override;
};

class fx_con_scale : public fx_con {
public:
    void apply(float value) override;
};

class fx_con_scale_x : public fx_con {
public:
    void apply(float value) override;
};

class fx_con_scale_y : public fx_con {
public:
    void apply(float value) override;
};

class fx_con_rotation : public fx_con {
public:
    void apply(float value) override;
};

class fx_con_alpha : public fx_con {
public:
    void apply(float value) override;
};

class fx_con_color : public fx_con {
public:
    void apply_color(int color) override;
};

// The connector of a script name; null for a name that is none.
std::unique_ptr<fx_con> fx_connector_make(const char* name);
