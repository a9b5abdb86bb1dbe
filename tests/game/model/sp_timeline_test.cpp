// Presentation timelines read from Lua descriptions: show windows, key-framed channels, the
// spin channel, looping, and the bounded answers for times before the first key, equal key
// times and keys out of order.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/model/sp_timeline.h"

namespace {

constexpr float kTurn = 6.2831855f;

// Remembers what each draw was given.
class drawn_entity : public ent_2d {
public:
    struct frame {
        float x, y, sx, sy, rotation, alpha;
    };
    void draw_at(float px, float py) override {
        frames.push_back({px, py, scale_x, scale_y, rotation, alpha});
    }
    std::vector<frame> frames;
};

struct Timeline : ::testing::Test {
    // Loads the description (a Lua expression) and gives every track a recording entity.
    void Load(const std::string& description) {
        script.DoLuaString(("d = " + description).c_str());
        std::unique_ptr<KS50::TLuaTable> table = script.GetGlobalTable("d");
        ASSERT_TRUE(table);
        timeline.load(*table);
        drawn.clear();
        for (const std::unique_ptr<sp_track>& track : timeline.tracks) {
            auto entity = std::make_unique<drawn_entity>();
            drawn.push_back(entity.get());
            track->entity = std::move(entity);
        }
    }
    // Moves to time t from the start and draws; the frame drawn by track 0, or null.
    const drawn_entity::frame* At(float t) {
        timeline.rewind();
        timeline.advance(t);
        const size_t before = drawn[0]->frames.size();
        timeline.draw();
        return drawn[0]->frames.size() > before ? &drawn[0]->frames.back() : nullptr;
    }

    KS50::TScript script;
    sp_timeline timeline;
    std::vector<drawn_entity*> drawn;
};

TEST_F(Timeline, ATrackIsDrawnOnlyInsideItsFirstShowWindow) {
    Load(
        "{{show = {{1, 3}, {4, 6}}, params = {{t = 0, x = 0, a = 1, sx = 1, sy = 1},"
        "                                     {t = 4, x = 40, a = 1, sx = 1, sy = 1}}},"
        " {params = {{t = 0, a = 1}}}}");
    EXPECT_FLOAT_EQ(timeline.length, 6);
    for (float t : {0.5f, 3.5f, 5.0f}) {
        EXPECT_EQ(At(t), nullptr) << t;
    }
    for (float t : {1.0f, 2.0f, 3.0f}) {
        const drawn_entity::frame* f = At(t);
        ASSERT_NE(f, nullptr) << t;
        EXPECT_FLOAT_EQ(f->x, 10 * t);
    }
    // The track without show windows never shows.
    EXPECT_FALSE(timeline.tracks[1]->active);
    EXPECT_TRUE(drawn[1]->frames.empty());
}

TEST_F(Timeline, ChannelsBlendBetweenKeysAndTheOffsetMovesTheDrawing) {
    Load(
        "{{show = {{0, 2}}, params = {{t = 0, a = 0, x = 100, y = 50, sx = 1, sy = 2},"
        "                             {t = 2, a = 1, x = 100, y = 50, sx = 3, sy = 2}}}}");
    timeline.offset_set(7, -5);
    const drawn_entity::frame* f = At(1);
    ASSERT_NE(f, nullptr);
    EXPECT_FLOAT_EQ(f->alpha, 0.5f);
    EXPECT_FLOAT_EQ(f->x, 107);
    EXPECT_FLOAT_EQ(f->y, 45);
    EXPECT_FLOAT_EQ(f->sx, 2);
    EXPECT_FLOAT_EQ(f->sy, 2);
}

TEST_F(Timeline, ASpinKeyTurnsOnceOverItsSegmentAndEndsAtTheRotationKey) {
    Load("{{show = {{0, 3}}, params = {{t = 0, r = 0.5, rn = 1, a = 1}, {t = 1, rn = 0}}}}");
    struct Case {
        float t;
        float rotation;
    } cases[] = {{0, 0.5f},
                 {0.25f, 0.5f + kTurn / 4},
                 {0.5f, 0.5f + kTurn / 2},
                 {0.75f, std::fmod(0.5f + kTurn * 0.75f, kTurn)},
                 {2, 0.5f}};
    for (const Case& c : cases) {
        const drawn_entity::frame* f = At(c.t);
        ASSERT_NE(f, nullptr) << c.t;
        EXPECT_NEAR(f->rotation, c.rotation, 1e-4f) << c.t;
    }
}

TEST_F(Timeline, LoopingWrapsPastTheLengthAndAZeroLengthFinishes) {
    Load("{{show = {{0, 5}}, params = {{t = 0, x = 0}, {t = 5, x = 50}}}}");
    timeline.looping = true;
    timeline.advance(4);
    timeline.advance(1.2f);
    EXPECT_NEAR(timeline.time, 0.2f, 1e-5f);
    EXPECT_FALSE(timeline.finished);
    EXPECT_NEAR(timeline.tracks[0]->channels[sp_track::kX]->value, 2, 1e-4f);

    timeline.looping = false;
    timeline.rewind();
    timeline.advance(5);
    EXPECT_FALSE(timeline.finished);
    timeline.advance(0.1f);
    EXPECT_TRUE(timeline.finished);

    for (bool looping : {false, true}) {
        Load("{}");
        EXPECT_EQ(timeline.length, 0);
        timeline.looping = looping;
        timeline.advance(0);
        EXPECT_FALSE(timeline.finished);
        timeline.advance(0.016f);
        EXPECT_TRUE(timeline.finished) << looping;
        EXPECT_TRUE(std::isfinite(timeline.time));
    }
}

TEST(Interpolator, BeforeTheFirstKeyEqualTimesAndKeysOutOfOrderGiveBoundedValues) {
    sp_int_linear linear;
    EXPECT_EQ(linear.eval(1), 0);
    linear.key_add(1, 10);
    linear.key_add(1, 20);
    linear.key_add(2, 30);
    struct Case {
        float t;
        float value;
    } cases[] = {{0.5f, 10}, {1, 20}, {1.5f, 25}, {2, 30}, {9, 30}, {0, 10}, {1.75f, 27.5f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(linear.eval(c.t), c.value) << c.t;
        EXPECT_FLOAT_EQ(linear.value, c.value);
    }
    EXPECT_FALSE(std::isnan(linear.eval(NAN)));

    sp_int_linear shuffled;
    for (float t : {3.0f, 1.0f, 2.0f, 0.0f}) {
        shuffled.key_add(t, t * 10);
    }
    for (float t : {-1.0f, 0.5f, 1.5f, 2.5f, 3.5f}) {
        const float v = shuffled.eval(t);
        EXPECT_TRUE(v >= 0 && v <= 30) << t;
    }
}

}  // namespace
