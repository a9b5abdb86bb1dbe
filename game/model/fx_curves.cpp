/*
 * Computes the values that effects write, and writes them to entities. The curves turn t into a
 * number, several of them as min_value plus a share of amplitude, with parameters that read_table
 * takes from a script table. The connectors set one property of their target, handing back
 * unchanged what the setter also asks for, and do nothing without a target. Two factories turn
 * names into curves and connectors. One random curve draws a number when t changes, the other
 * draws all of its numbers ahead in build().
 */
#include "game/model/fx_curves.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/script/lua_table.h"
#include "core/script/script_number.h"
#include "game/model/entity.h"
#include "game/model/random_helpers.h"

namespace {

// Each interval keeps one random value, built when the table is read: more intervals than an
// effect has frames show nothing more, and an unbounded count would stall the game while it
// allocates.
constexpr int kMaxIntervals = 10000;

// A parameter as a float; NaN gives its default.
float parameter(const KS50::TLuaTable& table, const char* key, float fallback) {
    return KS50::ScriptFloat(table.GetNumber(key, fallback), fallback, key);
}

}  // namespace

void fx_f::read_table(const KS50::TLuaTable& table) {
    min_value = parameter(table, "min_value", 0);
    amplitude = parameter(table, "amplitude", 1.0f);
}

// Lifts the sine from -1..1 to 0..1 before scaling: min_value 2 and amplitude 4 give 4 at t = 0, 6
// at 0.25 and 2 at 0.75.
float fx_sin::eval(float t) {
    return (std::sin(2 * kFxPi * t) * 0.5f + 0.5f) * amplitude + min_value;
}

float fx_cos::eval(float t) {
    return (std::cos(2 * kFxPi * t) * 0.5f + 0.5f) * amplitude + min_value;
}

// Does not call fx_f::read_table, so min_value and amplitude are not taken from the table.
void fx_parabolic::read_table(const KS50::TLuaTable& table) {
    a = parameter(table, "a", 1.0f);
    b = parameter(table, "b", 1.0f);
    c = parameter(table, "c", 1.0f);
}

float fx_random::eval(float t) {
    // Repeated calls with one t return the same value; a new number is drawn only when t differs
    // from the last one.
    if (t != value_t) {
        value = min_value + amplitude * random_unit();
        value_t = t;
    }
    return value;
}

void fx_random_interpolated::read_table(const KS50::TLuaTable& table) {
    // Comes before build(), which scales its random values by min_value and amplitude.
    fx_f::read_table(table);
    intervals = KS50::ScriptInt(table.GetNumber("intervals", 1), 1, kMaxIntervals, 1, "intervals");
    last_value = parameter(table, "last_value", 1.0f);
    build();
}

void fx_random_interpolated::build() {
    // Fewer than one interval has no step to divide by.
    intervals = std::clamp(intervals, 1, kMaxIntervals);
    values.clear();
    for (int i = 0; i <= intervals; ++i) {
        values.push_back(min_value + amplitude * random_unit());
    }
    step = 1.0f / static_cast<float>(intervals);
}

float fx_random_interpolated::eval(float t) {
    if (values.size() < 2) {
        return last_value;
    }
    const int n = static_cast<int>(values.size()) - 1;
    // For NaN, fmax returns its other operand, so NaN becomes 0 and the index below stays within
    // values.
    t = std::fmin(std::fmax(t, 0.0f), 1.0f);
    int k = static_cast<int>(std::floor(n * t));
    // Reached at t = 1, where there is no next value: the curve ends on last_value and not on the
    // last random one.
    if (k >= n) {
        return last_value;
    }
    // With 4 intervals and t = 0.3, k is 1 and the result lies (0.3 - 0.25) / 0.25 = 0.2 of the
    // way from values[1] to values[2].
    return values[k] + (values[k + 1] - values[k]) * ((t - k * step) / step);
}

void fx_spline::read_table(const KS50::TLuaTable& table) {
    std::unique_ptr<KS50::TLuaTable> points = table.GetTable("control_points");
    if (!points) {
        return;
    }
    // A missing list keeps the present spline; from here on it is gone, so a list of fewer than
    // two points leaves none.
    spline.reset();
    auto read_point = [&points](int index, float& value, float& handle) {
        std::unique_ptr<KS50::TLuaTable> entry = points->GetTableAt(index);
        if (!entry) {
            return false;
        }
        value = KS50::ScriptFloat(entry->GetNumberAt(1, 0), 0.0f, "control point value");
        handle = KS50::ScriptFloat(entry->GetNumberAt(2, 0), 0.0f, "control point handle");
        return true;
    };
    float v0 = 0, h0 = 0, v1 = 0, h1 = 0;
    if (!read_point(1, v0, h0) || !read_point(2, v1, h1)) {
        return;
    }
    spline = std::make_unique<spline_curve>(v0, h0, v1, h1);
    float v = 0, h = 0;
    for (int i = 3; read_point(i, v, h); ++i) {
        spline->add_point(v, h);
    }
}

// Names are matched exactly, case included; an unknown one gives null, which fx::apply() skips.
std::unique_ptr<fx_f> fx_curve_make(const char* name) {
    if (std::strcmp(name, "linear") == 0)
        return std::make_unique<fx_linear>();
    if (std::strcmp(name, "sin") == 0)
        return std::make_unique<fx_sin>();
    if (std::strcmp(name, "cos") == 0)
        return std::make_unique<fx_cos>();
    if (std::strcmp(name, "parabolic") == 0)
        return std::make_unique<fx_parabolic>();
    if (std::strcmp(name, "binary") == 0)
        return std::make_unique<fx_binary>();
    if (std::strcmp(name, "random") == 0)
        return std::make_unique<fx_random>();
    if (std::strcmp(name, "random_interpolated") == 0) {
        return std::make_unique<fx_random_interpolated>();
    }
    if (std::strcmp(name, "spline") == 0)
        return std::make_unique<fx_spline>();
    return nullptr;
}

void fx_con_x::apply(float value) {
    if (target != nullptr) {
        float px = 0, py = 0;
        // pos_set takes both coordinates, so y is read and handed back; an x and a y connector can
        // thus drive one entity together.
        target->pos_get(px, py);
        target->pos_set(value, py);
    }
}

void fx_con_y::apply(float value) {
    if (target != nullptr) {
        float px = 0, py = 0;
        target->pos_get(px, py);
        target->pos_set(px, value);
    }
}

void fx_con_scale::apply(float value) {
    if (target != nullptr) {
        target->scale_set(value);
    }
}

void fx_con_scale_x::apply(float value) {
    if (target != nullptr) {
        // Passes the target's present scale_y through, so that the other axis keeps its scale.
        target->scale_xy_set(value, target->scale_y);
    }
}

void fx_con_scale_y::apply(float value) {
    if (target != nullptr) {
        target->scale_xy_set(target->scale_x, value);
    }
}

void fx_con_rotation::apply(float value) {
    if (target != nullptr) {
        target->rotation_set(value);
    }
}

void fx_con_alpha::apply(float value) {
    if (target != nullptr) {
        target->alpha_set(value);
    }
}

void fx_con_color::apply_color(int color) {
    if (target != nullptr) {
        target->color_set(color);
    }
}

std::unique_ptr<fx_con> fx_connector_make(const char* name) {
    if (std::strcmp(name, "x") == 0)
        return std::make_unique<fx_con_x>();
    if (std::strcmp(name, "y") == 0)
        return std::make_unique<fx_con_y>();
    if (std::strcmp(name, "rotation") == 0)
        return std::make_unique<fx_con_rotation>();
    if (std::strcmp(name, "scale") == 0)
        return std::make_unique<fx_con_scale>();
    if (std::strcmp(name, "scale_x") == 0)
        return std::make_unique<fx_con_scale_x>();
    if (std::strcmp(name, "scale_y") == 0)
        return std::make_unique<fx_con_scale_y>();
    if (std::strcmp(name, "alpha") == 0)
        return std::make_unique<fx_con_alpha>();
    if (std::strcmp(name, "color") == 0)
        return std::make_unique<fx_con_color>();
    return nullptr;
}
