// Frame entities on a recording device: numbered frames and what each collection or animation
// draws (which frame, by its width, and at which alpha) for selection, sparse entries, counter
// positions, custom sequences and the cross-fade of two frames.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/script/script.h"
#include "game/model/ent_animation.h"
#include "game/model/ent_texture.h"
#include "game/model/frame_time.h"
#include "tests/game/model/recorded_frame.h"

namespace {

using game_test::drawn_quad;

// Frames are told apart by their widths: door frame n is 10 + n wide, the custom pictures a,
// b, c are 20, 21, 22 wide.
constexpr drawn_quad kDoor[] = {{10, 255, true}, {11, 255, true}, {12, 255, true}};
constexpr drawn_quad kA{20, 255, true};
constexpr drawn_quad kC{22, 255, true};

// The quad is taken by value, so the shared constants keep their full alpha of 255.
drawn_quad At(drawn_quad q, int alpha) {
    q.alpha = alpha;
    return q;
}

// SetUp makes pictures for door0000 to door0002 and none for door0003, which is what ends the
// loading at three frames. The base class is set up first and torn down last, since the pictures
// and the recording rely on it.
class FrameEntities : public game_test::recorded_frame {
protected:
    void SetUp() override {
        recorded_frame::SetUp();
        for (int n = 0; n < 3; ++n) {
            Picture("door000" + std::to_string(n) + ".png", 10 + n, 8);
        }
        Picture("a.png", 20, 8);
        Picture("b.png", 21, 8);
        Picture("c.png", 22, 8);
        // With no time passing, drawing does not advance a counter; a test that wants steps sets
        // its own frame time.
        game_frame_time_set(0);
    }
    void TearDown() override {
        game_frame_time_set(0);
        recorded_frame::TearDown();
    }

    // An animation of the three door frames standing at the position.
    std::unique_ptr<ent_animation> Doors(float position, float mix = 0) {
        auto e = std::make_unique<ent_animation>();
        // The loader adds a four-digit number and the extension to the prefix, so the first name
        // tried is user:door0000.png.
        e->load_frames("user:door", "png");
        e->mix = mix;
        e->anim.position = position;
        // Stopped, so the counter keeps the position the case gives it.
        e->anim.playing = false;
        return e;
    }

    // An animation of the custom table, standing at the step.
    std::unique_ptr<ent_animation> Custom(const std::string& table, float position) {
        // Each entry of the table is a picture name and the number of steps it stays. The file
        // only assigns the global custom_anim, which load_custom_anim then reads through the
        // script.
        WriteUserFile("anim.lua", "custom_anim = " + table);
        auto e = std::make_unique<ent_animation>();
        EXPECT_TRUE(e->load_custom_anim(script, "user:anim.lua", "user:", "png"));
        e->anim.position = position;
        e->anim.playing = false;
        return e;
    }

    KS50::TScript script;
};

// Each case builds its entity, checks its state on the way and hands it over; the loop then draws
// it and compares the recorded quads in drawing order. An empty list means nothing may be drawn.
TEST_F(FrameEntities, WhatEachCollectionDraws) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<ent_collection>()> make;
        std::vector<drawn_quad> drawn;
    };
    const Case cases[] = {
        {"numbered frames load up to the first missing one",
         [&] {
             auto e = std::make_unique<ent_collection>();
             EXPECT_EQ(e->load_frames("user:door", "png"), 3);
             EXPECT_EQ(e->count_get(), 3);
             EXPECT_EQ(e->width, 10);  // the first frame's size
             EXPECT_EQ(e->height, 8);
             EXPECT_EQ(Logged("path_helper: File not found: user:door0003.png"), 1);
             // Selection counts from 1, so 2 is the frame of width 11, kDoor[1].
             e->select(2);
             EXPECT_EQ(e->current_index, 2);
             return e;
         },
         {kDoor[1]}},
        {"select(0) shows nothing",
         [&] {
             auto e = std::make_unique<ent_collection>();
             e->load_frames("user:door", "png");
             // A frame is shown first, so that select(0) has something to hide.
             e->select(1);
             e->select(0);
             EXPECT_EQ(e->current_index, 0);
             return e;
         },
         {}},
        {"an index past the frames shows nothing",
         [&] {
             auto e = std::make_unique<ent_collection>();
             e->load_frames("user:door", "png");
             e->select(4);
             return e;
         },
         {}},
        {"item_set at 5 of 2 leaves 3 and 4 empty",
         [&] {
             auto e = std::make_unique<ent_collection>();
             e->add_frame(std::make_unique<ent_2d>());
             e->add_frame(std::make_unique<ent_2d>());
             auto picture = std::make_unique<ent_texture>();
             picture->load_image("user:c.png");
             // Placing at 5 grows the list from two frames to five and leaves null in the slots
             // between.
             e->item_set(std::move(picture), 5);
             EXPECT_EQ(e->count_get(), 5);
             EXPECT_EQ(e->frame_at(3), nullptr);
             EXPECT_EQ(e->frame_at(4), nullptr);
             // Selecting an empty slot leaves the index at 0 rather than at 4.
             e->select(4);
             EXPECT_EQ(e->current_index, 0);
             // A frame it holds already is refused, and kept once.
             e->item_set(std::unique_ptr<ent_2d>(e->frame_at(1)), 3);
             EXPECT_EQ(e->frame_at(3), nullptr);
             EXPECT_EQ(Logged("collection: Frame 1 is already held; not put at 3"), 1);
             e->select(5);
             return e;
         },
         {kC}},
        {"item_set over a shown frame replaces it and shows nothing",
         [&] {
             auto e = std::make_unique<ent_collection>();
             e->load_frames("user:door", "png");
             e->select(2);
             // The frame replaced is the selected one and the collection owns it, so the selection
             // must go with it. Slot 2 existed, so the count stays at 3.
             e->item_set(std::make_unique<ent_2d>(), 2);
             EXPECT_EQ(e->count_get(), 3);
             return e;
         },
         {}},
        {"position 2.7 of 3 steps shows frame 3", [&] { return Doors(2.7f); }, {kDoor[2]}},
        {"position 3.0 of 3 steps shows nothing", [&] { return Doors(3.0f); }, {}},
        // A saved frame can be any number.
        {"a frame past the int range shows nothing", [&] { return Doors(1e30f, 1); }, {}},
        {"a frame below the int range shows nothing", [&] { return Doors(-1e30f, 1); }, {}},
        {"a frame of NaN shows the first", [&] { return Doors(NAN, 1); }, {kDoor[0]}},
        {"custom a, a, c: step 1 is a",
         [&] {
             // The sequence holds one frame index from 0 for each step: a twice, b not at all, c
             // once. Position 1.5 is step 1, and sequence[1] is 0, the picture a.
             auto e = Custom("{{'a', 2}, {'b', 0}, {'c', 1}}", 1.5f);
             EXPECT_EQ(e->steps_get(), 3);
             EXPECT_EQ(e->count_get(), 3);  // b is loaded but never shown
             EXPECT_EQ(e->sequence, (std::vector<int>{0, 0, 2}));
             return e;
         },
         {kA}},
        {"custom a, a, c: step 2 is c",
         [&] { return Custom("{{'a', 2}, {'b', 0}, {'c', 1}}", 2.0f); },
         {kC}},
        {"a missing picture's step shows the frame that holds its index",
         [&] {
             // Steps keep the index of their table entry, but only a and c are loaded, as frames 0
             // and 1. Step 1 was meant for 'gone' and holds index 1, which is now c.
             auto e = Custom("{{'a', 1}, {'gone', 1}, {'c', 1}}", 1.0f);
             EXPECT_EQ(e->count_get(), 2);
             EXPECT_EQ(e->steps_get(), 3);
             return e;
         },
         {kC}},
        {"the step after it points past the frames: nothing",
         [&] { return Custom("{{'a', 1}, {'gone', 1}, {'c', 1}}", 2.0f); },
         {}},
        {"mix 1 at f = 0.25: the previous frame fades out under the current",
         [&] { return Doors(1.25f, 1); },
         {At(kDoor[0], 63), kDoor[1]}},
        {"mix 1 at f = 0.75: the next frame rises over the current",
         [&] { return Doors(1.75f, 1); },
         {kDoor[1], At(kDoor[2], 63)}},
        {"mix at the first step has no previous frame",
         [&] { return Doors(0.25f, 1); },
         {kDoor[0]}},
        {"mix at the last step has no next frame", [&] { return Doors(2.75f, 1); }, {kDoor[2]}},
        {"a repeated picture of a custom sequence is not mixed with itself",
         [&] {
             // Steps 0 and 1 both show a. At 0.75 the next step would be blended in, but it is the
             // same picture, so a single quad at full alpha remains.
             auto e = Custom("{{'a', 2}, {'c', 1}}", 0.75f);
             e->mix = 1;
             return e;
         },
         {kA}},
    };
    for (const Case& c : cases) {
        // Logged counts lines over the whole log, so each case needs to start from an empty one.
        log_lines.clear();
        std::unique_ptr<ent_collection> e = c.make();
        e->pos_set(100, 100);
        EXPECT_EQ(Drawn([&] { e->draw_at(e->x, e->y); }), c.drawn) << c.what;
        // The cross-fade leaves the entity's own alpha as it was.
        EXPECT_EQ(e->alpha, 1.0f) << c.what;
    }
}

// The look is set before a frame is selected, so select itself must copy it onto the frame; the
// later alpha change checks that a setter also reaches a frame already shown.
TEST_F(FrameEntities, SelectedFrameTakesTheCollectionsLook) {
    ent_collection e;
    e.load_frames("user:door", "png");
    e.pos_set(40, 50);
    e.scale_xy_set(2, 3);
    e.alpha_set(0.5f);
    e.rotation_set(1);
    e.color_set(0x102030);
    e.mirror_h = true;
    e.select(3);
    const ent_2d* shown = e.frame_at(3);
    ASSERT_EQ(e.current, shown);
    EXPECT_EQ(shown->x, 40);
    EXPECT_EQ(shown->y, 50);
    EXPECT_EQ(shown->scale_y, 3);
    EXPECT_EQ(shown->alpha, 0.5f);
    EXPECT_EQ(shown->rotation, 1);
    EXPECT_EQ(shown->color, 0x102030);
    EXPECT_TRUE(shown->mirror_h);
    int w = 0, h = 0;
    e.size_get(w, h);
    // The size is that of the selected frame, 12, not the first frame's 10, and the scale of 2 is
    // not counted in.
    EXPECT_EQ(w, 12);
    // Alpha reaches the shown frame at once.
    e.alpha_set(0.25f);
    EXPECT_EQ(shown->alpha, 0.25f);
}

// Ten steps a second times 0.1 seconds is one step for each draw. The counter moves before the
// frame is chosen, so the first draw shows frame 2, of width 11.
TEST_F(FrameEntities, PlayingAnimationStepsByTheFrameTime) {
    ent_animation e;
    e.load_frames("user:door", "png");
    e.anim.loop = true;
    e.anim.speed_set(10);
    game_frame_time_set(0.1f);  // a step a frame
    std::vector<int> widths;
    for (int i = 0; i < 3; ++i) {
        for (const drawn_quad& q : Drawn([&] { e.draw_at(0, 0); })) {
            widths.push_back(q.width);
        }
    }
    EXPECT_EQ(widths, (std::vector<int>{11, 12, 10}));  // the third step loops to the first
}

// All entries share one limit of 1048576 steps. The negative and the NaN count add nothing, 1e300
// fills the whole limit with index 2, and the final entry gets no step.
TEST_F(FrameEntities, CustomStepCountsFromTheFileAreBounded) {
    auto e = Custom("{{'a', -3}, {'c', 0/0}, {'a', 1e300}, {'c', 5}}", 0);
    EXPECT_EQ(e->steps_get(), 1 << 20);
    EXPECT_EQ(e->sequence.front(), 2);  // the first two add no steps
    EXPECT_EQ(e->sequence.back(), 2);   // the last one found no room left
}

TEST_F(FrameEntities, CustomFileWithoutTableLeavesNoSteps) {
    ent_animation e;
    e.load_frames("user:door", "png");
    // The file runs without error but does not set custom_anim. The fixture's script is new for
    // this test, so no table from another file can stand in for it.
    WriteUserFile("broken.lua", "other = {}");
    EXPECT_FALSE(e.load_custom_anim(script, "user:broken.lua", "user:", "png"));
    EXPECT_FALSE(e.custom);
    EXPECT_EQ(e.steps_get(), 0);
    EXPECT_FALSE(e.load_custom_anim(script, "user:nowhere.lua", "user:", "png"));
    // The door frames were loaded at the start, yet a failed custom load must not fall back to
    // showing them.
    EXPECT_TRUE(Drawn([&] { e.draw_at(0, 0); }).empty());
}

}  // namespace
