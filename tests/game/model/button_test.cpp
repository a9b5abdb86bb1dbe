// The button entity's states and click callback, the sliding button's knob, and the layout
// kinds that make them.
#include "game/model/button.h"

#include <gtest/gtest.h>

#include <typeinfo>
#include <vector>

#include "game/model/entity_kinds.h"
#include "game/model/frame_time.h"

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
