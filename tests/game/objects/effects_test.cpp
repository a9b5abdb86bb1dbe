// The trail and lightning effect objects on the recording device: the trail's segments, its
// step alpha curve, its resume from a saved time and its end; the lightning's bolts for a
// seeded generator, its straight bolts, its repeated bolt and its time to live; and the
// puzzle kinds that make these and the coded message and the telescope.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/script/script.h"
#include "core/sound/sound_instance.h"
#include "game/objects/obj_coded.h"
#include "game/objects/obj_lightning.h"
#include "game/objects/obj_tele.h"
#include "game/objects/obj_trail.h"
#include "game/objects/puzzle_kinds.h"
#include "tests/game/objects/effect_world.h"
#include "tests/game/objects/scene_entry.h"

namespace {

struct Effects : game_test::effect_world {
    void SetUp() override {
        effect_world::SetUp();
        Picture("step.png", 16, 8);
        Picture("bolt.png", 10, 4);
        Picture("spark.png", 6, 6);
    }

    // One frame of the object: its step, then its draw; the pictures it drew.
    template <typename Object>
    std::vector<game_test::drawn_quad> Frame(Object& o, float seconds) {
        game_frame_time_set(seconds);
        o.update();
        return Drawn([&] { o.draw(); });
    }

    static int Visible(const std::vector<game_test::drawn_quad>& quads) {
        int n = 0;
        for (const auto& q : quads) {
            n += q.alpha > 0;
        }
        return n;
    }
};

// --- Trail ---------------------------------------------------------------------------------

trail_config StraightTrail() {
    trail_config c;
    c.end_x = 100;
    c.step_image = "user:step.png";
    return c;
}

TEST_F(Effects, AStraightTrailIsEqualStepsAndOneShorterClosingSegment) {
    trail_path path;
    path.setup(StraightTrail());
    ASSERT_EQ(path.step_length, 16);
    // Steps while more than two step lengths remain before the step, then the rest.
    const float starts[] = {0, 16, 32, 48, 64, 80, 96};
    const float distances[] = {100, 84, 68, 52, 36, 20, 20};
    ASSERT_EQ(path.segments.size(), 7u);
    for (size_t i = 0; i < path.segments.size(); ++i) {
        const path_segment& s = path.segments[i];
        EXPECT_FLOAT_EQ(s.x, starts[i]) << i;
        EXPECT_FLOAT_EQ(s.y, 0) << i;
        EXPECT_FLOAT_EQ(s.length, i < 6 ? 16 : 4) << i;
        // Thicker near the start; the closing segment keeps the last step's thickness.
        EXPECT_FLOAT_EQ(s.scale, 1 + 2 * distances[i] / 100) << i;
    }
    EXPECT_FLOAT_EQ(path.step_time, 120.0f / 7);

    // A start nearer than two steps: one bent step, then the closing segment to the end.
    trail_config near = StraightTrail();
    near.end_x = 16;
    near.end_y = 8;
    near.curvature = 0.5f;
    path.setup(near);
    ASSERT_EQ(path.segments.size(), 2u);
    EXPECT_FLOAT_EQ(path.segments[0].length, 16);
    EXPECT_FLOAT_EQ(path.segments[1].x + path.segments[1].dx, 16);
    EXPECT_FLOAT_EQ(path.segments[1].y + path.segments[1].dy, 8);
}

TEST_F(Effects, AWalkThatCannotCloseInStopsAndStillReachesTheEnd) {
    // No step picture: no step length, so no walk; the one closing segment spans the way.
    trail_config none = StraightTrail();
    none.step_image = "";
    trail_path path;
    path.setup(none);
    ASSERT_EQ(path.segments.size(), 2u);
    EXPECT_FLOAT_EQ(path.segments[0].length, 0);
    EXPECT_FLOAT_EQ(path.segments[1].length, 100);
    EXPECT_FLOAT_EQ(path.segments[1].x + path.segments[1].dx, 100);
    EXPECT_EQ(Logged("trail: A trail's walk stopped after 1 steps short of its end"), 1);
}

TEST_F(Effects, EachStepFadesByTheFourPhaseCurve) {
    trail_path path;
    path.setup(StraightTrail());  // fades 7.5, 70, 85, 40 s to 1, 1, 0.6, 0
    const struct {
        float age, alpha;
    } cases[] = {
        {-1, 0},     {0, 0},         {3.75f, 0.5f},  {7.5f, 1},   {77.49f, 1},
        {120, 0.8f}, {162.5f, 0.6f}, {182.5f, 0.3f}, {202.5f, 0}, {400, 0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(path.alpha_at(c.age), c.alpha, 1e-5) << c.age;
    }
    // The last phase is not held to its length: it runs on until the clamp stops it.
    trail_config rising = StraightTrail();
    rising.fade_alpha[3] = 1;
    path.setup(rising);
    EXPECT_FLOAT_EQ(path.alpha_at(162.5f + 80), 1);
}

TEST_F(Effects, ALoadedTrailResumesAtItsStartTime) {
    trail_config c = StraightTrail();
    c.emitter_image = "user:spark.png";
    c.travel_time = 70;  // 7 segments: 10 s each
    c.start_time = 35;
    trail_path path;
    path.setup(c);
    EXPECT_EQ(path.current, 3);
    EXPECT_FLOAT_EQ(path.elapsed, 35);
    // Halfway along the fourth segment, from 48 to 64.
    EXPECT_FLOAT_EQ(path.emitter.x, 56);
    EXPECT_FLOAT_EQ(path.emitter.y, 0);

    // Past the end it stays finished; a time within the last segment's span never picks one
    // past it.
    c.start_time = 80;
    path.setup(c);
    EXPECT_TRUE(path.finished());
    c.start_time = 69.99f;
    path.setup(c);
    EXPECT_EQ(path.current, 6);
}

TEST_F(Effects, TheTrailWalksFadesPausesItsSoundAndSwitchesOff) {
    Sound("trail.ogg", 2.0);
    obj_trail trail;
    trail.config = StraightTrail();
    trail.config.emitter_image = "user:spark.png";
    trail.config.sound_file = "user:trail.ogg";
    trail.config.travel_time = 7;  // 1 s per segment
    for (float& t : trail.config.fade_time) {
        t = 1;
    }
    trail.config.sound_fade_in = 2;
    trail.config.sound_fade_out = 2;
    trail.x = 0;
    trail.y = 0;
    trail.init();
    trail.active_set(true);
    const std::shared_ptr<KS50::TSoundInstance> voice = trail.path.sound.current();
    ASSERT_NE(voice, nullptr);

    // The first frame is drawn before the trail is shown: it starts moving with the second.
    // Frames of a quarter second (the frame clock takes no longer ones).
    Frame(trail, 0.25f);
    std::vector<game_test::drawn_quad> drawn;
    for (int i = 0; i < 4; ++i) {
        drawn = Frame(trail, 0.25f);
    }
    // A second in: the first step at full alpha, the emitter at the end of the first segment.
    EXPECT_FLOAT_EQ(trail.config.start_time, 1);
    EXPECT_FLOAT_EQ(trail.path.emitter.x, 16);
    ASSERT_EQ(drawn.size(), 2u);  // one step, the emitter
    EXPECT_EQ(drawn[0].alpha, 255);
    EXPECT_EQ(drawn[1].width, 6);
    Frame(trail, 0.25f);
    EXPECT_EQ(trail.path.current, 1);

    // Past the travel time: no emitter, the sound paused, the steps still fading.
    for (int i = 0; i < 25; ++i) {
        drawn = Frame(trail, 0.25f);
    }
    EXPECT_TRUE(trail.path.finished());
    EXPECT_TRUE(voice->IsUserPaused());
    EXPECT_TRUE(trail.active);
    EXPECT_GT(Visible(drawn), 0);
    for (const auto& q : drawn) {
        EXPECT_NE(q.width, 6);
    }
    // Every step has faded by 7 + 3 + 1 s: the object switches itself off and forgets the time.
    for (int i = 0; i < 16 && trail.active; ++i) {
        Frame(trail, 0.25f);
    }
    EXPECT_FALSE(trail.active);
    EXPECT_FLOAT_EQ(trail.config.start_time, 0);
}

// --- Lightning -----------------------------------------------------------------------------

lightning_bolt::params Bolt() {
    lightning_bolt::params p;
    p.start_x = 100;
    p.start_y = 100;
    p.end_x = 300;
    p.end_y = 160;
    p.jag = 0.3f;
    p.n_branches = 2;
    p.image = "user:bolt.png";
    return p;
}

TEST_F(Effects, ASeededGeneratorGivesTheSameBolt) {
    // The first step by hand: two jag draws, then the length, from the same seed.
    KS50::TRandom check;
    check.Seed(kSeed);
    const float r1 = -0.3f + check.RandomFloat() * 0.6f;
    const float r2 = -0.3f + check.RandomFloat() * 0.6f;
    const float length = 10 + check.RandomFloat() * 10;
    float vx = 200, vy = 60;
    vx += r1 * vy;
    vy += r2 * vx;
    const float bent = std::hypot(vx, vy);

    lightning_bolt bolt;
    bolt.setup(Bolt());
    ASSERT_GE(bolt.segments.size(), 3u);
    const path_segment& first = bolt.segments[0];
    EXPECT_FLOAT_EQ(first.x, 100);
    EXPECT_FLOAT_EQ(first.dx, vx / bent * length);
    EXPECT_FLOAT_EQ(first.dy, vy / bent * length);
    EXPECT_FLOAT_EQ(first.scale, 3);  // 1 + 2 x the whole way / the whole way

    // The golden bolt of this seed: thirteen steps and the closing segment, then two branches
    // of a step and a closing segment each, from segments 4 and 11 with their thickness.
    const struct {
        float x, y, dx, dy, scale;
    } golden[] = {
        {100.0000f, 100.0000f, 19.1217f, 1.2280f, 3.0000f},
        {119.1217f, 101.2280f, 17.1835f, 2.1318f, 2.8217f},
        {136.3052f, 103.3598f, 16.1122f, 9.0587f, 2.6591f},
        {152.4174f, 112.4186f, 12.7497f, 2.9151f, 2.4852f},
        {165.1671f, 115.3337f, 11.8337f, 1.7034f, 2.3605f},
        {177.0008f, 117.0371f, 10.1844f, 4.5167f, 2.2479f},
        {187.1852f, 121.5538f, 15.6579f, 2.1618f, 2.1416f},
        {202.8430f, 123.7157f, 15.3663f, 2.9801f, 1.9934f},
        {218.2093f, 126.6958f, 10.0882f, 5.0692f, 1.8459f},
        {228.2975f, 131.7650f, 16.5401f, 9.4296f, 1.7381f},
        {244.8377f, 141.1945f, 17.5203f, 2.9625f, 1.5582f},
        {262.3579f, 144.1570f, 11.8189f, 7.4756f, 1.3912f},
        {274.1768f, 151.6326f, 14.4733f, 6.6284f, 1.2600f},
        {288.6502f, 158.2610f, 11.3498f, 1.7390f, 1.2600f},
        {165.1671f, 115.3337f, -14.8705f, 0.6988f, 2.3605f},
        {150.2966f, 116.0325f, -2.2435f, 0.6256f, 2.3605f},
        {262.3579f, 144.1570f, -15.8792f, 4.6801f, 1.3912f},
        {246.4787f, 148.8371f, 5.3483f, -4.4718f, 1.3912f},
    };
    ASSERT_EQ(bolt.segments.size(), std::size(golden));
    for (size_t i = 0; i < std::size(golden); ++i) {
        const path_segment& s = bolt.segments[i];
        EXPECT_NEAR(s.x, golden[i].x, 1e-3) << i;
        EXPECT_NEAR(s.y, golden[i].y, 1e-3) << i;
        EXPECT_NEAR(s.dx, golden[i].dx, 1e-3) << i;
        EXPECT_NEAR(s.dy, golden[i].dy, 1e-3) << i;
        EXPECT_NEAR(s.scale, golden[i].scale, 1e-3) << i;
        EXPECT_NEAR(s.length, std::hypot(s.dx, s.dy), 1e-3) << i;
    }
    game_random().Seed(kSeed);
    lightning_bolt again;
    again.setup(Bolt());
    ASSERT_EQ(again.segments.size(), bolt.segments.size());
    for (size_t i = 0; i < bolt.segments.size(); ++i) {
        EXPECT_EQ(again.segments[i].dx, bolt.segments[i].dx) << i;
    }
}

TEST_F(Effects, BranchesGrowFromTheTrunkWithTheirRootsThickness) {
    lightning_bolt::params p = Bolt();
    p.n_branches = 3;
    p.branch_angle = 0;  // along +x or -x
    p.min_radius = p.max_radius = 30;
    p.jag = 0;
    lightning_bolt bolt;
    bolt.setup(p);
    // The trunk ends at the end point; each branch is one step and its closing segment.
    size_t trunk = 0;
    while (trunk < bolt.segments.size()) {
        const path_segment& s = bolt.segments[trunk++];
        if (std::fabs(s.x + s.dx - 300) < 1e-3 && std::fabs(s.y + s.dy - 160) < 1e-3) {
            break;
        }
    }
    ASSERT_EQ(bolt.segments.size(), trunk + 6);
    for (size_t b = trunk; b < bolt.segments.size(); b += 2) {
        const path_segment& step = bolt.segments[b];
        const path_segment& closing = bolt.segments[b + 1];
        size_t root = 0;
        while (root < trunk &&
               (bolt.segments[root].x != step.x || bolt.segments[root].y != step.y)) {
            ++root;
        }
        ASSERT_LT(root, trunk) << b;
        EXPECT_GE(root, 1u) << b;  // never the first segment
        EXPECT_EQ(step.scale, bolt.segments[root].scale) << b;
        EXPECT_EQ(closing.scale, bolt.segments[root].scale) << b;
        EXPECT_NEAR(step.dy + closing.dy, 0, 1e-3) << b;
        EXPECT_NEAR(std::fabs(step.dx + closing.dx), 30, 1e-3) << b;
    }
}

TEST_F(Effects, WithoutJagABoltIsStraight) {
    lightning_bolt::params p = Bolt();
    p.jag = 0;
    p.n_branches = 0;
    lightning_bolt bolt;
    bolt.setup(p);
    ASSERT_GE(bolt.segments.size(), 2u);
    const float ux = 200 / std::hypot(200.0f, 60.0f);
    const float uy = 60 / std::hypot(200.0f, 60.0f);
    for (size_t i = 0; i < bolt.segments.size(); ++i) {
        const path_segment& s = bolt.segments[i];
        EXPECT_NEAR(s.dx * uy - s.dy * ux, 0, 1e-3) << i;  // along the line
        EXPECT_NEAR((s.x - 100) * uy - (s.y - 100) * ux, 0, 1e-2) << i;
        if (i + 1 < bolt.segments.size()) {
            EXPECT_GE(s.length, 10 - 1e-4) << i;
            EXPECT_LT(s.length, 20 + 1e-4) << i;
        } else {
            EXPECT_LE(s.length, 40) << i;  // the rest, at most two steps
        }
    }
    const path_segment& last = bolt.segments.back();
    EXPECT_FLOAT_EQ(last.x + last.dx, 300);
    EXPECT_FLOAT_EQ(last.y + last.dy, 160);
}

TEST_F(Effects, NoStepLengthOrNoPictureMakesNoBolt) {
    const struct {
        const char* what;
        float max_step;
        const char* image;
    } cases[] = {{"no step length", 0, "user:bolt.png"}, {"no picture", 20, ""}};
    for (const auto& c : cases) {
        lightning_bolt::params p = Bolt();
        p.max_step = c.max_step;
        p.image = c.image;
        lightning_bolt bolt;
        bolt.setup(p);
        EXPECT_TRUE(bolt.segments.empty()) << c.what;
        EXPECT_TRUE(Drawn([&] { bolt.draw(); }).empty()) << c.what;
    }
}

TEST_F(Effects, WithoutRecalculationEveryActivationShowsTheSameBolt) {
    for (bool recalculate : {false, true}) {
        lightning_bolt::params p = Bolt();
        p.recalculate = recalculate;
        lightning_bolt bolt;
        bolt.setup(p);
        const std::vector<path_segment> first = bolt.segments;
        bolt.activate();
        bool same = bolt.segments.size() == first.size();
        for (size_t i = 0; same && i < first.size(); ++i) {
            same = bolt.segments[i].dx == first[i].dx && bolt.segments[i].dy == first[i].dy;
        }
        EXPECT_EQ(same, !recalculate) << recalculate;
    }
}

TEST_F(Effects, TheBoltGrowsOverItsTimeToLiveThenTheObjectSwitchesOff) {
    obj_lightning o;
    o.x = 100;
    o.y = 100;
    o.end_point_x = 300;
    o.end_point_y = 160;
    o.jag = 0;
    o.image = "user:bolt.png";
    o.time_to_live = 0.5f;
    o.init();
    // Never activated: switched off (without its hook) at the first update.
    o.active = true;
    Frame(o, 0.1f);
    EXPECT_FALSE(o.active);

    o.active_set(true);
    const size_t n = o.bolt.segments.size();
    ASSERT_GT(n, 4u);
    std::vector<game_test::drawn_quad> drawn = Frame(o, 0.25f);
    // Half the time to live: the first half of the segments, the front one partly.
    EXPECT_NEAR(static_cast<double>(drawn.size()), n / 2.0, 1.0);
    EXPECT_EQ(drawn.front().alpha, 255);
    EXPECT_TRUE(o.active);
    Frame(o, 0.2f);
    EXPECT_TRUE(o.active);
    drawn = Frame(o, 0.1f);
    EXPECT_FALSE(o.active);
    EXPECT_FALSE(o.bolt.visible);
}

// A scene entry asking for a billion bolts and branches, each far longer than a screen: the
// counts are held to their bounds and the bolt to its most segments.
TEST_F(Effects, HugeBoltAndBranchCountsAreHeldToTheirBounds) {
    const struct {
        const char* count;
        int variations;
        int branches;
    } cases[] = {
        {"1e9", lightning_bolt::kMaxVariations, lightning_bolt::kMaxBranches},
        {"2^63", lightning_bolt::kMaxVariations, lightning_bolt::kMaxBranches},
        {"-1", 0, 0},
        {"0/0", 1, 0},  // the declared defaults
    };
    KS50::TScript script;
    for (const auto& c : cases) {
        obj_lightning o;
        game_test::bind_scene_entry(
            script, o,
            std::string("{x_rational = 0, y_rational = 0, end_point_x_rational = 100000,"
                        " end_point_y_rational = 0, max_radius_rational = 100000,"
                        " image = 'user:bolt.png', variations = ") +
                c.count + ", n_branches = " + c.count + "}");
        EXPECT_EQ(o.variations, c.variations) << c.count;
        EXPECT_EQ(o.n_branches, c.branches) << c.count;
        o.init();
        EXPECT_LE(o.bolt.segments.size(), lightning_bolt::kMaxSegments) << c.count;
        if (c.variations > 1) {
            // A hundred thousand pixels in steps of at most 20, 64 times over: the cap is met.
            EXPECT_EQ(o.bolt.segments.size(), lightning_bolt::kMaxSegments) << c.count;
        }
    }
    // A saved game's counts over the scene's own are held alike.
    for (const char* count : {"1e9", "2^63"}) {
        obj_lightning o;
        game_test::bind_saved_entry(
            script, o,
            "{x_rational = 0, y_rational = 0, end_point_x_rational = 100000,"
            " end_point_y_rational = 0, max_radius_rational = 100000,"
            " image = 'user:bolt.png', variations = 2, n_branches = 1}",
            std::string("{variations = ") + count + ", n_branches = " + count + "}");
        EXPECT_EQ(o.variations, lightning_bolt::kMaxVariations) << count;
        EXPECT_EQ(o.n_branches, lightning_bolt::kMaxBranches) << count;
        o.init();
        EXPECT_EQ(o.bolt.segments.size(), lightning_bolt::kMaxSegments) << count;
    }
}

TEST_F(Effects, ThePuzzleKindsMakeTheseObjects) {
    struct Case {
        const char* name;
        int kind;
        const char* kind_name;
        bool (*is_its_class)(ent_2d*);
    } cases[] = {
        {"coded", kKindObjCoded, "obj_coded",
         [](ent_2d* e) { return dynamic_cast<obj_coded*>(e) != nullptr; }},
        {"lightning", kKindObject, "object",
         [](ent_2d* e) { return dynamic_cast<obj_lightning*>(e) != nullptr; }},
        {"trail", kKindObject, "object",
         [](ent_2d* e) { return dynamic_cast<obj_trail*>(e) != nullptr; }},
        {"telescope", kKindObjTele, "obj_teles",
         [](ent_2d* e) { return dynamic_cast<obj_tele*>(e) != nullptr; }},
    };
    entity_kind_map kinds;
    register_kind_table(kinds, puzzle_kind_table);
    for (const Case& c : cases) {
        std::unique_ptr<ent_2d> first = create_entity_by_kind(kinds, c.name);
        std::unique_ptr<ent_2d> second = create_entity_by_kind(kinds, c.name);
        ASSERT_TRUE(first && second) << c.name;
        EXPECT_NE(first.get(), second.get()) << c.name;
        EXPECT_EQ(first->kind, c.kind) << c.name;
        EXPECT_EQ(first->kind_name, c.kind_name) << c.name;
        EXPECT_TRUE(c.is_its_class(first.get())) << c.name;
    }
}

}  // namespace
