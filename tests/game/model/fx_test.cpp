/*
 * Checks effects from the curve to the entity: a curve turns a position t between 0 and 1 into a
 * value, a connector writes that value to one property of its target, and an effect moves t by the
 * frame time and drives both. Curves, connectors, ticking, tints, turns, paths and interpolator
 * tracks are compared with worked-out results. The last group feeds the readers NaN, infinities
 * and huge numbers from Lua tables and expects bounded values. Frame time is global, so the
 * fixtures set it back to 0 when they end.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/model/entity.h"
#include "game/model/frame_time.h"
#include "game/model/fx.h"
#include "game/model/fx_kinds.h"
#include "game/model/sp_interpolator.h"
#include "game/model/var_bind.h"

namespace {

constexpr float kPi = 3.1415927f;

// The cubic Bezier with the control values y0, y0 + d0, y1 - d1, y1 at s.
float Bezier(float y0, float d0, float y1, float d1, float s) {
    // The first offset is added to the start and the second subtracted from the end. Bezier(0, 1,
    // 6, 2, 0.5) has the inner values 1 and 4 and gives (0 + 3 + 12 + 6) / 8 = 2.625.
    const float p1 = y0 + d0;
    const float p2 = y1 - d1;
    const float r = 1 - s;
    return r * r * r * y0 + 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s * y1;
}

struct ScriptFixture : ::testing::Test {
    ~ScriptFixture() override { game_frame_time_set(0); }
    // The Lua text is assigned to the global tbl and fetched back as a table the caller owns. Each
    // call replaces the global.
    std::unique_ptr<KS50::TLuaTable> Table(const std::string& lua) {
        script.DoLuaString(("tbl = " + lua).c_str());
        return script.GetGlobalTable("tbl");
    }
    // Builds a curve of the given type and fills it from a Lua table; the table itself is needed
    // only during read_table.
    template <typename Curve>
    std::unique_ptr<Curve> Read(const std::string& lua) {
        auto curve = std::make_unique<Curve>();
        curve->read_table(*Table(lua));
        return curve;
    }
    KS50::TScript script;
};

using CurveTest = ScriptFixture;

TEST_F(CurveTest, CurvesGiveTheirClosedForms) {
    struct Case {
        const char* curve;
        const char* table;
        float t;
        float expected;
    };
    // A control point is a value and its offset. With both offsets 0 the curve is symmetric, so it
    // passes 5 at the middle, and t outside 0 to 1 holds the nearer end.
    const char* const two = "{control_points = {{0, 0}, {10, 0}}}";
    const char* const handles = "{control_points = {{1, 2}, {4, -3}}}";
    // Three points make two pieces that share t equally: t = 0.25 is the middle of the first
    // piece, and t = 0.9 is 0.9 * 2 - 1 = 0.8 into the second.
    const char* const three = "{control_points = {{0, 1}, {6, 2}, {2, 0}}}";
    // Waves run between min_value and min_value + amplitude, with one full period over t from 0 to
    // 1. The binary curve is high up to and including 0.5. The parabola uses only a, b and c: 2 *
    // 9 + 0 - 1 = 17 at t = 3. A spline with fewer than two points gives 0, even if its single
    // point has the value 5.
    const Case cases[] = {
        {"linear", "{min_value = 2, amplitude = 3}", 0, 2},
        {"linear", "{min_value = 2, amplitude = 3}", 0.5f, 3.5f},
        {"linear", "{min_value = 2, amplitude = 3}", 1, 5},
        {"sin", "{}", 0, 0.5f},
        {"sin", "{}", 0.25f, 1},
        {"sin", "{}", 0.5f, 0.5f},
        {"sin", "{}", 0.75f, 0},
        {"cos", "{min_value = 1, amplitude = 2}", 0, 3},
        {"cos", "{min_value = 1, amplitude = 2}", 0.5f, 1},
        {"binary", "{min_value = 1, amplitude = 2}", 0.5f, 3},
        {"binary", "{min_value = 1, amplitude = 2}", 0.5001f, 1},
        {"parabolic", "{min_value = 9}", 2, 7},
        {"parabolic", "{a = 2, b = 0, c = -1}", 3, 17},
        {"spline", two, 0, 0},
        {"spline", two, 0.5f, 5},
        {"spline", two, 1, 10},
        {"spline", two, -1, 0},
        {"spline", two, 2, 10},
        {"spline", handles, 0.2f, Bezier(1, 2, 4, -3, 0.2f)},
        {"spline", handles, 0.7f, Bezier(1, 2, 4, -3, 0.7f)},
        {"spline", three, 0.5f, 6},
        {"spline", three, 0.25f, Bezier(0, 1, 6, 2, 0.5f)},
        {"spline", three, 0.9f, Bezier(6, 2, 2, 0, 0.8f)},
        {"spline", three, 1, 2},
        {"spline", "{control_points = {{5, 1}}}", 0.5f, 0},
        {"spline", "{}", 0.5f, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<fx_f> curve = fx_curve_make(c.curve);
        // An assertion, because a null curve would be dereferenced on the next line.
        ASSERT_NE(curve, nullptr) << c.curve;
        curve->read_table(*Table(c.table));
        EXPECT_NEAR(curve->eval(c.t), c.expected, 1e-4f) << c.curve << " " << c.table << " " << c.t;
    }
}

// Four intervals need five values. The first four are random in 2 to 5, the upper bound excluded,
// while the last is fixed to last_value and may lie outside that range, as 7 does here.
TEST_F(CurveTest, RandomInterpolatedRunsThroughItsKnotsAndEndsOnLastValue) {
    auto curve = Read<fx_random_interpolated>(
        "{intervals = 4, last_value = 7, min_value = 2, amplitude = 3}");
    ASSERT_EQ(curve->values.size(), 5u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_GE(curve->values[k], 2);
        EXPECT_LT(curve->values[k], 5);
        EXPECT_FLOAT_EQ(curve->eval(k * 0.25f), curve->values[k]) << k;
        // Halfway between two knots a straight line gives their mean. For k = 3 that is the mean
        // of the last random value and 7.
        EXPECT_NEAR(curve->eval(k * 0.25f + 0.125f), (curve->values[k] + curve->values[k + 1]) / 2,
                    1e-5f)
            << k;
    }
    // From t = 1 on the curve holds its last value, and below 0 its first.
    EXPECT_FLOAT_EQ(curve->eval(1), 7);
    EXPECT_FLOAT_EQ(curve->eval(1.5f), 7);
    EXPECT_FLOAT_EQ(curve->eval(-1), curve->values[0]);

    // No intervals reads as one: two values and a finite line between them.
    auto none = Read<fx_random_interpolated>("{intervals = 0}");
    EXPECT_EQ(none->intervals, 1);
    ASSERT_EQ(none->values.size(), 2u);
    // Without the lower bound of one interval there would be no second value to draw the line to.
    EXPECT_TRUE(std::isfinite(none->eval(0.5f)));
}

TEST(Curve, RandomKeepsItsValueForTheSameT) {
    // The amplitude is left at its default, and the bounds below expect values from 10 up to, but
    // not including, 11.
    fx_random curve;
    curve.min_value = 10;
    const float first = curve.eval(0.3f);
    EXPECT_EQ(curve.eval(0.3f), first);
    EXPECT_GE(first, 10);
    EXPECT_LT(first, 11);
    EXPECT_NE(curve.eval(0.4f), first);
}

// Numeric connectors take their value through apply and the color connector through apply_color;
// the call meant for the other kind must change nothing. Without a target both calls do nothing.
TEST(Connector, EachWritesItsPropertyOnlyWithATarget) {
    struct Case {
        const char* name;
        std::function<float(const ent_2d&)> read;
    } cases[] = {
        {"x", [](const ent_2d& e) { return e.x; }},
        {"y", [](const ent_2d& e) { return e.y; }},
        {"scale", [](const ent_2d& e) { return e.scale_x + e.scale_y; }},
        {"scale_x", [](const ent_2d& e) { return e.scale_x; }},
        {"scale_y", [](const ent_2d& e) { return e.scale_y; }},
        {"rotation", [](const ent_2d& e) { return e.rotation; }},
        {"alpha", [](const ent_2d& e) { return e.alpha; }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<fx_con> con = fx_connector_make(c.name);
        ASSERT_NE(con, nullptr) << c.name;
        con->apply(4);  // no target yet: nothing to write, no crash
        ent_2d entity;
        entity.pos_set(1, 2);
        const float before = c.read(entity);
        // The target is set only further down, so this color must not reach the entity, which
        // keeps its white of 0xffffff.
        con->apply_color(0x123456);
        EXPECT_EQ(c.read(entity), before) << c.name;
        EXPECT_EQ(entity.color, 0xffffff) << c.name;
        con->set_target(&entity);
        con->apply(4);
        EXPECT_NE(c.read(entity), before) << c.name;
        // The reader for "scale" adds both axes, so writing 4 to each reads as 8.
        EXPECT_EQ(c.read(entity), std::string(c.name) == "scale" ? 8 : 4) << c.name;
    }
    ent_2d entity;
    entity.pos_set(1, 2);
    fx_con_x x;
    x.set_target(&entity);
    x.apply(5);
    EXPECT_EQ(entity.y, 2);  // the other axis stays

    std::unique_ptr<fx_con> color = fx_connector_make("color");
    color->apply_color(0x123456);  // no target
    color->set_target(&entity);
    // A plain value sent to the color connector is ignored, even now that it has a target.
    color->apply(0.5f);
    EXPECT_EQ(entity.color, 0xffffff);
    color->apply_color(0x123456);
    EXPECT_EQ(entity.color, 0x123456);
    // An unknown name gives null from both factories, so a caller has to check before using the
    // result.
    EXPECT_EQ(fx_connector_make("z"), nullptr);
    EXPECT_EQ(fx_curve_make("tan"), nullptr);
}

// A base effect running x from 0 to 10 on an entity.
struct TickFixture : ::testing::Test {
    // The effect takes ownership of the curve and the connector but only refers to the entity.
    // With an amplitude of 10, x is ten times t. A tick lasts 0.3 seconds, so at speed 0.5 it
    // moves t by 0.15.
    TickFixture() {
        auto line = std::make_unique<fx_linear>();
        line->amplitude = 10;
        effect.curve_own(std::move(line));
        effect.connector_own(std::make_unique<fx_con_x>());
        effect.set_target_param(&entity);
        game_frame_time_set(0.3f);
    }
    ~TickFixture() override { game_frame_time_set(0); }
    fx effect;
    ent_2d entity;
};

TEST_F(TickFixture, NewEffectIsStoppedAndStartPlaysFromItsDirection) {
    EXPECT_TRUE(effect.completed);
    EXPECT_FALSE(effect.playing);
    // A stopped effect ignores the tick, although the frame time is not zero.
    effect.tick();
    EXPECT_EQ(effect.t, 0);
    effect.dir_set(-1);
    effect.start();
    // Running backward, an effect begins at t = 1.
    EXPECT_EQ(effect.t, 1);
    EXPECT_TRUE(effect.playing);
    EXPECT_FALSE(effect.completed);
}

// Each case starts the effect, puts it at t and ticks once. Going forward from 0.9 by 0.15 gives
// 1.05: without looping it stops at 1, with looping it goes on from 0.05. At speed 10 a tick moves
// t by 3, and only the fraction counts, so 0.1 comes back to 0.1. At speed 0 the run completes at
// once: t goes to 1 and stops, or, when looping, returns to where its direction begins.
TEST_F(TickFixture, StepsWrapsAndEnds) {
    struct Case {
        const char* name;
        int dir;
        bool looping;
        float speed;
        float t;
        float expected_t;
        bool playing;
    } cases[] = {
        {"forward", 1, false, 0.5f, 0.2f, 0.35f, true},
        {"forward end", 1, false, 0.5f, 0.9f, 1, false},
        {"forward wrap", 1, true, 0.5f, 0.9f, 0.05f, true},
        {"backward", -1, false, 0.5f, 0.5f, 0.35f, true},
        {"backward end", -1, false, 0.5f, 0.1f, 0, false},
        {"backward wrap", -1, true, 0.5f, 0.1f, 0.95f, true},
        {"backward wrap onto 0 stays at 1", -1, true, 0.5f, 0.15f, 1, true},
        {"long step forward", 1, true, 10, 0.1f, 0.1f, true},
        {"long step backward", -1, true, 10, 0.5f, 0.5f, true},
        {"speed 0", 1, false, 0, 0.3f, 1, false},
        {"speed 0 looping", 1, true, 0, 0.3f, 0, true},
        {"speed 0 backward looping", -1, true, 0, 0.3f, 1, true},
    };
    for (const Case& c : cases) {
        effect.dir_set(c.dir);
        effect.looping_set(c.looping);
        effect.start();
        // Speed and t are set after start, because start puts t back to the beginning of the
        // direction.
        effect.speed = c.speed;
        effect.t = c.t;
        effect.tick();
        EXPECT_NEAR(effect.t, c.expected_t, 1e-4f) << c.name;
        EXPECT_GE(effect.t, 0) << c.name;
        EXPECT_LE(effect.t, 1) << c.name;
        EXPECT_EQ(effect.playing, c.playing) << c.name;
        // A looping effect of speed 0 is the one case that is both playing and completed: each
        // tick finishes a run and begins the next.
        EXPECT_EQ(effect.completed, !c.playing || c.speed == 0) << c.name;
        EXPECT_NEAR(entity.x, effect.t * 10, 1e-3f) << c.name;
    }
}

TEST_F(TickFixture, DisabledEffectAdvancesButChangesNothing) {
    effect.enabled_set(false);
    // A run of half a second ends within two ticks of 0.3 seconds.
    effect.time_set(0.5f);
    effect.start();
    effect.tick();
    effect.tick();
    EXPECT_TRUE(effect.completed);
    EXPECT_EQ(effect.t, 1);
    // The run went all the way to its end, but a disabled effect does not write to its target,
    // neither by ticking nor through t_set below.
    EXPECT_EQ(entity.x, 0);
    effect.t_set(0.5f);
    EXPECT_EQ(entity.x, 0);
}

// t_set measures progress along the direction and limits it to 1: backward, a progress of 0.25 is
// t = 0.75, and 1.5 ends at t = 0. The value is applied to the entity at once, without a tick.
TEST_F(TickFixture, SetTAlongTheDirectionAndJumpToEnd) {
    effect.t_set(1.5f);
    EXPECT_EQ(effect.t, 1);
    EXPECT_EQ(entity.x, 10);
    effect.dir_set(-1);
    effect.t_set(0.25f);
    EXPECT_EQ(effect.t, 0.75f);
    effect.t_set(1.5f);
    EXPECT_EQ(effect.t, 0);
    effect.start();
    // Stopping by hand marks the effect completed but leaves t where start put it; jump_to_end is
    // what moves it to the end of its direction.
    effect.play_set(false);
    EXPECT_EQ(effect.t, 1);
    EXPECT_TRUE(effect.completed);
    effect.jump_to_end();
    EXPECT_EQ(effect.t, 0);
    EXPECT_EQ(entity.x, 0);
    effect.time_set(-2);
    // A negative time is kept as given, but the speed becomes 0 instead of negative, so ticking
    // cannot run against the direction.
    EXPECT_EQ(effect.speed, 0);
    EXPECT_EQ(effect.time, -2);
}

// A channel is read as a fraction of 256 and written times 255, with the rest cut off. So 0xff
// becomes 255 / 256 * 255 = 254, or 0xfe, and 0x80 becomes 127.5, or 0x7f. White therefore never
// comes out quite white.
TEST(FxKinds, TintBlendsChannelsReadAsSixteenthsAndWrittenAs255) {
    struct Case {
        int first;
        int last;
        float v;
        unsigned expected;
    } cases[] = {
        {0xff0000, 0x0000ff, 0.5f, 0xff7f007fu},
        {0xffffff, 0x000000, 0, 0xfffefefeu},
        {0xffffff, 0x000000, 1, 0xff000000u},
        {0x000000, 0x808080, 1, 0xff7f7f7fu},
    };
    for (const Case& c : cases) {
        fx_tint tint;
        tint.first_color = c.first;
        tint.final_color = c.last;
        EXPECT_EQ(static_cast<unsigned>(tint.color_at(c.v)), c.expected) << std::hex << c.first;
    }
    ent_2d entity;
    fx_tint tint;
    tint.first_color = 0xffffff;
    tint.set_target_param(&entity);
    tint.t_set(0);
    // The entity's color has no alpha byte: the 0xff that color_at puts in front is gone here.
    EXPECT_EQ(entity.color, 0xfefefe);
}

// The angle is turns * t * 2 * pi in radians. It is not brought back into one circle: two turns
// end at 4 * pi.
TEST(FxKinds, RotationTurnsByItsTurns) {
    struct Case {
        float turns;
        float t;
        float expected;
    } cases[] = {{0.5f, 1, kPi}, {0.5f, 0.5f, kPi / 2}, {2, 1, 4 * kPi}, {1, 0, 0}};
    for (const Case& c : cases) {
        ent_2d entity;
        fx_rotation rotation;
        rotation.turns = c.turns;
        rotation.set_target_param(&entity);
        rotation.t_set(c.t);
        EXPECT_NEAR(entity.rotation, c.expected, 1e-5f) << c.turns << " " << c.t;
    }
}

// By default the path is quick at first and slows down: at t = 0.5 it has covered 1 - 0.5 * 0.5 =
// 0.75 of the way. With acc_cres it speeds up instead and has covered 0.5 * 0.5 = 0.25.
TEST(FxKinds, AccelerationEasesAndStaysPutWithoutDistance) {
    ent_2d entity;
    fx_pos_acc path;
    path.set_target_param(&entity);
    path.dest_set(10, 0);
    path.t_set(0.5f);
    EXPECT_FLOAT_EQ(entity.x, 7.5f);
    path.acc_cres = true;
    path.t_set(0.5f);
    EXPECT_FLOAT_EQ(entity.x, 2.5f);
    path.t_set(1);
    EXPECT_FLOAT_EQ(entity.x, 10);
    // With equal ends the distance is 0, and dividing by it would give NaN, which the comparisons
    // below would reject. The entity stays on the point for every t tried.
    path.org_set(3, 4);
    path.dest_set(3, 4);
    for (float t : {0.0f, 0.5f, 1.0f}) {
        path.t_set(t);
        EXPECT_FLOAT_EQ(entity.x, 3);
        EXPECT_FLOAT_EQ(entity.y, 4);
    }
}

// Both ends of the path are checked exactly, the middle only for being finite. Going straight
// right with no turn makes the whole angle 0, and equal ends make the distance 0, so these two
// cases reach the divisions that need a guard.
TEST(FxKinds, SpiralEndsOnItsDestinationAndGuardsItsDivisions) {
    struct Case {
        const char* name;
        float org[2];
        float dest[2];
        int rotations;
    } cases[] = {
        {"right, one turn", {0, 0}, {10, 0}, 1}, {"up-left, two turns", {5, 5}, {-3, 15}, 2},
        {"down, no turn", {2, 2}, {2, -8}, 0},   {"straight right, no turn", {1, 1}, {11, 1}, 0},
        {"nowhere to go", {4, 4}, {4, 4}, 3},
    };
    for (const Case& c : cases) {
        ent_2d entity;
        fx_pos_spiral spiral;
        spiral.min_rotations = c.rotations;
        spiral.set_target_param(&entity);
        spiral.org_set(c.org[0], c.org[1]);
        spiral.dest_set(c.dest[0], c.dest[1]);
        spiral.t_set(0);
        EXPECT_NEAR(entity.x, c.org[0], 1e-4f) << c.name;
        EXPECT_NEAR(entity.y, c.org[1], 1e-4f) << c.name;
        spiral.t_set(0.5f);
        EXPECT_TRUE(std::isfinite(entity.x) && std::isfinite(entity.y)) << c.name;
        spiral.t_set(1);
        EXPECT_NEAR(entity.x, c.dest[0], 1e-4f) << c.name;
        EXPECT_NEAR(entity.y, c.dest[1], 1e-4f) << c.name;
    }
    fx_pos_spiral spiral;
    spiral.min_rotations = 1;
    spiral.dest_set(10, 0);
    // The radius grows by the distance divided by the whole angle, here 10 over one full turn.
    // Halfway around, the radius is therefore 5.
    EXPECT_NEAR(spiral.radius_factor, 10 / (2 * kPi), 1e-6f);
    EXPECT_EQ(spiral.start_angle, 0);
}

// Restores "dest_x" as 10 and leaves every other property as it is.
struct RestoreDestX : var_bind_callback {
    void bind_index(const var_bind_desc&, int) override {}
    // Writes directly into the member, past dest_set and whatever it recomputes. The cast holds
    // because dest_x is a float.
    void bind(const var_bind_desc& desc, const KS50::TString& name) override {
        if (name == "dest_x") {
            *static_cast<float*>(desc.member) = 10;
        }
    }
    bool enter_index(int) override { return false; }
    bool enter(const KS50::TString&) override { return false; }
    void leave() override {}
    bool get_mode() override { return false; }
};

TEST(FxKinds, RestoredPathsRecomputeTheirTravel) {
    ent_2d entity;
    fx_pos_spiral spiral;
    spiral.min_rotations = 1;
    spiral.set_target_param(&entity);
    RestoreDestX binder;
    // The destination changes behind the spiral's back here, so declare_properties has to work out
    // the radius and angles again after binding; with the old values the path would not end at x =
    // 10.
    spiral.declare_properties(binder);
    spiral.t_set(1);
    EXPECT_NEAR(entity.x, 10, 1e-4f);
    fx_pos_acc path;
    path.set_target_param(&entity);
    path.declare_properties(binder);
    // The entity still stands at 10 from the spiral, so 7.5 proves that the second path has moved
    // it: three quarters of the restored distance.
    path.t_set(0.5f);
    EXPECT_FLOAT_EQ(entity.x, 7.5f);
}

// A spin track takes the turns from the first key of a pair: 2 turns are 4 * pi at the end of the
// span, and the 5 of the second key plays no part. At the key itself its angle is 0. A linear
// track blends both keys: 2 + 0.25 * (6 - 2) = 3.
TEST(Interpolator, LinearAndSpinTracks) {
    sp_int_spin spin;
    spin.key_add(0, 2);
    spin.key_add(1, 5);
    ASSERT_EQ(spin.keys.size(), 2u);
    EXPECT_NEAR(spin.interpolate(spin.keys[0], spin.keys[1], 1), 4 * kPi, 1e-5f);
    EXPECT_NEAR(spin.interpolate(spin.keys[0], spin.keys[1], 0.5f), 2 * kPi, 1e-5f);
    EXPECT_EQ(spin.key_value(spin.keys[0]), 0);
    sp_int_linear linear;
    linear.key_add(0, 2);
    linear.key_add(1, 6);
    EXPECT_EQ(linear.interpolate(linear.keys[0], linear.keys[1], 0.25f), 3);
    EXPECT_EQ(linear.key_value(linear.keys[1]), 6);
}

}  // namespace

// Numbers an effect table holds that no conversion could take as they are: NaN, infinities,
// numbers past the int range. Each use keeps a bounded value it can work with.
using HostileNumbers = ScriptFixture;

TEST_F(HostileNumbers, RandomIntervalsAllocateABoundedCount) {
    struct Case {
        const char* value;
        int intervals;
    } cases[] = {
        {"0/0", 1},     {"1/0", 10000}, {"-1/0", 1}, {"1e10", 10000}, {"-1e10", 1},
        {"2e8", 10000}, {"1e9", 10000}, {"-5", 1},   {"12.9", 12},
    };
    for (const Case& c : cases) {
        auto curve = Read<fx_random_interpolated>(std::string("{intervals = ") + c.value + "}");
        EXPECT_EQ(curve->intervals, c.intervals) << c.value;
        EXPECT_EQ(curve->values.size(), static_cast<size_t>(c.intervals) + 1) << c.value;
        EXPECT_TRUE(std::isfinite(curve->eval(0.5f))) << c.value;
    }
    // The other parameters: NaN reads as the default, infinities as the largest float.
    auto curve = Read<fx_parabolic>("{a = 0/0, b = 1/0, c = -1e300}");
    EXPECT_EQ(curve->a, 1);
    EXPECT_EQ(curve->b, FLT_MAX);
    // The Lua number -1e300 is finite as a double but too large for a float, so it is limited in
    // the same way as an infinity.
    EXPECT_EQ(curve->c, -FLT_MAX);
}

// Turns are limited to a million in either direction. NaN falls back to a different value in each
// effect: 1 turn for the rotation, 0 rotations for the spiral. The spiral counts whole rotations,
// so 2.5 is cut to 2.
TEST_F(HostileNumbers, RotationAndSpiralTurnsStayFinite) {
    struct Case {
        const char* value;
        float turns;
        int rotations;
    } cases[] = {
        {"0/0", 1, 0},           {"1/0", 1e6f, 1000000},     {"-1/0", -1e6f, -1000000},
        {"1e10", 1e6f, 1000000}, {"-1e10", -1e6f, -1000000}, {"2.5", 2.5f, 2},
    };
    for (const Case& c : cases) {
        // One table serves both effects, as each reads only its own keys. The ends lie 10 apart,
        // so the spiral has a real distance to cover.
        const std::unique_ptr<KS50::TLuaTable> table =
            Table(std::string("{turns = ") + c.value + ", min_rotations = " + c.value +
                  ", org = {0, 0}, dest = {10, 0}}");
        ent_2d entity;
        fx_rotation rotation;
        rotation.set_ends(*table);
        EXPECT_EQ(rotation.turns, c.turns) << c.value;
        rotation.set_target_param(&entity);
        rotation.t_set(0.5f);
        EXPECT_TRUE(std::isfinite(entity.rotation)) << c.value;

        fx_pos_spiral spiral;
        spiral.set_ends(*table);
        EXPECT_EQ(spiral.min_rotations, c.rotations) << c.value;
        spiral.set_target_param(&entity);
        spiral.t_set(0.5f);
        EXPECT_TRUE(std::isfinite(entity.x) && std::isfinite(entity.y)) << c.value;
    }
}

// A number that does not fit into 32 bits becomes 0, which is black. One that fits keeps its bits
// even if it is negative as an int, so the colors are compared as unsigned. The 0xff in front of
// each applied color is always put there and does not come from the table: 0xffffff without an
// alpha byte gets it too.
TEST_F(HostileNumbers, TintColoursKeepTheirBitsOrAreRefused) {
    struct Case {
        const char* value;
        unsigned color;    // as kept
        unsigned applied;  // what the entity gets at t = 0
    } cases[] = {
        {"0/0", 0, 0xff000000u},
        {"1/0", 0, 0xff000000u},
        {"-1/0", 0, 0xff000000u},
        {"1e10", 0, 0xff000000u},
        {"-1e10", 0, 0xff000000u},
        {"0xff00ff00", 0xff00ff00u, 0xff00fe00u},  // an alpha byte in front is not read
        {"-1", 0xffffffffu, 0xfffefefeu},          // as a script's bit functions give white
        {"0xffffff", 0xffffffu, 0xfffefefeu},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<KS50::TLuaTable> table =
            Table(std::string("{first_color = ") + c.value + ", final_color = " + c.value + "}");
        fx_tint tint;
        tint.set_ends(*table);
        EXPECT_EQ(static_cast<unsigned>(tint.first_color), c.color) << c.value;
        EXPECT_EQ(static_cast<unsigned>(tint.final_color), c.color) << c.value;
        EXPECT_EQ(static_cast<unsigned>(tint.color_at(0)), c.applied) << c.value;
    }
    // A position no curve can read: NaN places the effect at its start.
    ent_2d entity;
    fx_tint tint;
    tint.first_color = 0xffffff;
    tint.set_target_param(&entity);
    tint.t_set(NAN);
    EXPECT_EQ(tint.t, 0);
    EXPECT_EQ(entity.color, 0xfefefe);
    // NaN counts as position 0 and gives the first color. The huge position below counts as 1 and
    // gives the final color, black here because it was not set.
    EXPECT_EQ(static_cast<unsigned>(tint.color_at(NAN)), 0xfffefefeu);
    EXPECT_EQ(static_cast<unsigned>(tint.color_at(1e30f)), 0xff000000u);
}

TEST_F(HostileNumbers, TimedWindowsAndPathEndsReadNaNAsZero) {
    // The table holds the keys of two effects: the path reads org and dest, the timed effect reads
    // program. NaN becomes 0 in both, while infinities in the path ends become the largest float
    // of their sign.
    const std::unique_ptr<KS50::TLuaTable> table = Table(
        "{org = {0/0, 1/0}, dest = {-1/0, 5}, program = {{start_time = 0/0, end_time = 2},"
        " {start_time = 1, end_time = 0/0}}}");
    fx_pos path;
    path.set_ends(*table);
    EXPECT_EQ(path.org[0], 0);
    EXPECT_EQ(path.org[1], FLT_MAX);
    EXPECT_EQ(path.dest[0], -FLT_MAX);
    fx_timed timed;
    timed.set_ends(*table);
    ASSERT_EQ(timed.entries.size(), 2u);
    // The length comes from the first window, which ends at 2; the second, whose end reads as 0,
    // does not shorten it.
    EXPECT_EQ(timed.length, 2);
    EXPECT_EQ(timed.entries[0]->start, 0);
    EXPECT_EQ(timed.entries[1]->end, 0);
}
