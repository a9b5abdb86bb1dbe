// The button entity's states and click callback, the sliding button's knob, and the layout
// kinds that make them.
#include "game/model/button.h"

#include <gtest/gtest.h>

#include <typeinfo>
#include <vector>

#include "core/assets/asset_manager.h"
#include "game/model/entity_kinds.h"
#include "game/model/frame_time.h"
#include "game/model/object_sound.h"
#include "game/model/path_helper.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/game/support/sound_world.h"

namespace {

class recording_click : public ent_2d_generic_on_click {
public:
    void on_click(float x, float y) override { clicks.push_back({x, y}); }
    struct point {
        float x;
        float y;
    };
    std::vector<point> clicks;
};

TEST(Button, StatesFollowThePointerAndTheClickReachesTheCallback) {
    button b;
    recording_click owner;
    b.click_handler = &owner;
    EXPECT_EQ(b.kind, kKindButton);
    EXPECT_TRUE(b.active);
    EXPECT_EQ(b.state_get(), button::kStateNormal);
    b.mouse_over();
    EXPECT_EQ(b.state_get(), button::kStateHover);
    b.click(3, -4);
    EXPECT_EQ(b.state_get(), button::kStatePress);
    b.mouse_over();  // still hovered since the last mouse_out: nothing changes
    EXPECT_EQ(b.state_get(), button::kStatePress);
    b.mouse_out();
    EXPECT_EQ(b.state_get(), button::kStateNormal);
    b.mouse_over();
    EXPECT_EQ(b.state_get(), button::kStateHover);
    ASSERT_EQ(owner.clicks.size(), 1u);
    EXPECT_FLOAT_EQ(owner.clicks[0].x, 3);
    EXPECT_FLOAT_EQ(owner.clicks[0].y, -4);

    button lone;  // no callback: the click only shows the pressed state
    lone.click(0, 0);
    EXPECT_EQ(lone.state_get(), button::kStatePress);
}

TEST(Button, TheSlidingKnobGlidesToTheOtherEndAtEachClick) {
    button_slide b;
    b.on_pos_x = 10;
    b.off_pos_x = 50;
    b.slide_time = 1;
    b.init();
    EXPECT_FLOAT_EQ(b.knob.x, 10);
    b.click(0, 0);
    EXPECT_FALSE(b.on);
    game_frame_time_set(0.25f);
    b.slide_step();
    EXPECT_FLOAT_EQ(b.knob.x, 50 - 0.75f * 40);
    for (int i = 0; i < 3; ++i) {
        b.slide_step();
    }
    EXPECT_FLOAT_EQ(b.knob.x, 50);
    b.slide_step();  // run out: the knob stays
    EXPECT_FLOAT_EQ(b.knob.x, 50);
    game_frame_time_set(0);

    button_slide instant;  // no glide time: the knob jumps
    instant.off_pos_y = 7;
    instant.init();
    instant.click(0, 0);
    EXPECT_FLOAT_EQ(instant.knob.y, 7);
}

TEST(Button, AClickInTheMiddleOfASlideJumpsToItsEndAndSlidesBack) {
    button_slide b;
    b.on_pos_x = 10;
    b.on_pos_y = 20;
    b.off_pos_x = 90;
    b.off_pos_y = 20;
    b.slide_time = 0.5f;
    b.init();
    b.click(0, 0);  // towards off
    game_frame_time_set(0.125f);
    b.slide_step();
    b.slide_step();
    EXPECT_FLOAT_EQ(b.knob.x, 50);  // half way after 0.25 s
    b.click(0, 0);                  // back towards on: from the end it was heading for
    EXPECT_TRUE(b.on);
    b.slide_step();
    EXPECT_FLOAT_EQ(b.knob.x, 90 - 0.25f * 80);
    b.slide_step();
    b.slide_step();
    b.slide_step();  // 0.5 s: at the target, not a step short of it
    EXPECT_FLOAT_EQ(b.knob.x, 10);
    EXPECT_FLOAT_EQ(b.knob.y, 20);
    game_frame_time_set(0);
}

// The game's two default button sounds as start-up makes them, and one of a button's own.
struct ButtonSounds : ::testing::Test {
    ButtonSounds() {
        path_helper::reset();  // names looked up as they are
        for (const char* name : {"sounds/general/button_click.ogg",
                                 "sounds/general/button_hover.ogg", "sounds/own_hover.ogg"}) {
            assets.Write(name, game_test::sound_world::tone());
        }
        audio.loader = &loader;
        click.load("sounds/general/button_click.ogg", false);
        hover.load("sounds/general/button_hover.ogg", false);
        button_default_sounds_set(&click, &hover);
    }
    ~ButtonSounds() override {
        button_default_sounds_set(nullptr, nullptr);
        path_helper::reset();
    }

    KS50::test::TScratchAssets assets;
    KS50::TAssetManager loader;
    game_test::sound_world audio;
    object_sound click;
    object_sound hover;
};

TEST_F(ButtonSounds, OneHoverSoundWhileHoveredAndTheDefaultClick) {
    button b;
    b.init();
    for (int frame = 0; frame < 5; ++frame) {
        b.mouse_over();  // the pointer dispatch tells it every frame
    }
    ASSERT_EQ(click.variant_count(), 1u);
    EXPECT_EQ(audio.voices(), 1u);
    EXPECT_NE(hover.current(), nullptr);
    EXPECT_EQ(click.current(), nullptr);
    b.click(0, 0);
    EXPECT_EQ(audio.voices(), 2u);
    EXPECT_NE(click.current(), nullptr);
    b.mouse_out();
    b.mouse_over();  // a new hover sounds again
    EXPECT_EQ(audio.voices(), 3u);

    // A button with a hover sound of its own plays that one instead.
    button own;
    own.hover_snd = "sounds/own_hover.ogg";
    own.init();
    own.mouse_over();
    ASSERT_NE(own.hover_sound, nullptr);
    EXPECT_NE(own.hover_sound->current(), nullptr);
    EXPECT_EQ(audio.voices(), 4u);
}

TEST(Button, LayoutKindsMakeButtons) {
    entity_kind_map kinds;
    register_entity_kinds(kinds, kEntityKinds);
    std::unique_ptr<ent_2d> plain = create_entity_by_kind(kinds, "button");
    std::unique_ptr<ent_2d> sliding = create_entity_by_kind(kinds, "button_slide");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(sliding, nullptr);
    EXPECT_EQ(typeid(*plain), typeid(button));
    EXPECT_EQ(typeid(*sliding), typeid(button_slide));
    EXPECT_EQ(sliding->kind, kKindButton);
}

}  // namespace
