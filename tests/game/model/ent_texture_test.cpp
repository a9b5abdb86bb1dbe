// Picture entities without a device: kinds, crop calibration, the sprites' property lists and
// the masked sprite's polygon (its hit test and how its points are read from a layout table).
#include "game/model/ent_masked_sprite.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/model/datatype.h"
#include "game/model/frame_time.h"
#include "game/model/fx.h"
#include "game/model/var_bind_callback_table.h"

namespace {

TEST(EntTexture, ConstructsAsKindSevenAndSpritesKeepIt) {
    ent_texture picture;
    ent_masked_sprite masked;
    for (const ent_texture* e :
         {static_cast<const ent_texture*>(&picture), static_cast<const ent_texture*>(&masked)}) {
        EXPECT_EQ(e->kind, kKindEntTexture);
        EXPECT_EQ(e->kind_name, "ent_texture");
        EXPECT_EQ(e->color, 0xffffff);
        EXPECT_EQ(e->texture, nullptr);
    }
}

TEST(EntTexture, CropCalibMovesByTheScaledOffCentreOfTheCrop) {
    ent_texture e;
    e.size_set(200, 100);
    e.pos_set(300, 200);
    e.crop_calib();  // no crop: stays
    EXPECT_EQ(e.x, 300);
    e.set_crop(50, 0, 150, 100);
    e.crop_calib();  // centred crop: stays
    EXPECT_EQ(e.x, 300);
    EXPECT_EQ(e.y, 200);
    e.set_crop(0, 0, 100, 100);
    e.crop_calib();
    EXPECT_EQ(e.x, 250);
    e.scale_xy_set(2, 2);
    e.set_crop(0, 0, 100, 50);
    e.crop_calib();
    EXPECT_EQ(e.x, 150);
    EXPECT_EQ(e.y, 150);
}

TEST(EntTextureSomnar, DrawTicksEachEffectOnceEvenWithoutAPicture) {
    ent_texture_somnar e;
    for (int i = 0; i < 2; ++i) {
        e.effects.push_back(std::make_unique<fx>());
        e.effects.back()->play_set(true);
    }
    game_frame_time_set(0.1f);
    e.draw_at(0, 0);
    e.draw();
    game_frame_time_set(0);
    for (const auto& effect : e.effects) {
        EXPECT_NEAR(effect->t, 0.2f, 1e-6);
    }
}

// The masked sprite with a 200 x 200 picture's size at (300, 300).
ent_masked_sprite& Shape(ent_masked_sprite& e, std::vector<ent_masked_sprite::point> points) {
    e.size_set(200, 200);
    e.pos_set(300, 300);
    e.poly = std::move(points);
    return e;
}

TEST(MaskedSprite, TriangleHitsOnlyInsideItWithinTheRectangle) {
    ent_masked_sprite e;
    Shape(e, {{0, 0}, {100, 0}, {0, 100}});
    EXPECT_TRUE(e.hit_test(310, 310));
    EXPECT_FALSE(e.hit_test(390, 390));
    EXPECT_TRUE(e.hit_test_bounds(390, 390));  // still inside the rectangle
    EXPECT_FALSE(e.hit_test(290, 310));        // left of the triangle
    e.hit_block = true;
    EXPECT_FALSE(e.hit_test(310, 310));
}

TEST(MaskedSprite, PolygonFollowsTheTurnAndScale) {
    ent_masked_sprite e;
    Shape(e, {{0, 0}, {100, 0}, {0, 100}});
    // A quarter turn carries the triangle's right-pointing leg downwards... and its lower leg
    // to the left.
    e.rotation_set(1.5707964f);
    EXPECT_TRUE(e.hit_test(290, 310));
    EXPECT_FALSE(e.hit_test(310, 310));
    e.rotation_set(0);
    e.scale_set(2);
    EXPECT_TRUE(e.hit_test(450, 340));  // (75, 20) in the unscaled frame
    EXPECT_FALSE(e.hit_test(450, 360));
}

TEST(MaskedSprite, FewerThanThreePointsTestTheRectangle) {
    ent_masked_sprite e;
    Shape(e, {{0, 0}, {100, 0}});
    EXPECT_TRUE(e.hit_test(390, 390));
    EXPECT_FALSE(e.hit_test(401, 300));
    Shape(e, {});
    EXPECT_TRUE(e.hit_test(210, 210));
}

struct Layout : ::testing::Test {
    // Binds the entity from the Lua table `t` of the chunk, reading or writing.
    void Bind(ent_2d& e, const char* chunk, bool writing = false) {
        script.DoLuaString(chunk);
        table = script.GetGlobalTable("t");
        binder.current = table.get();
        binder.node = &root;
        binder.force = writing;
        e.declare_properties(binder);
    }
    KS50::TScript script;
    std::unique_ptr<KS50::TLuaTable> table;
    var_bind_callback_table binder;
    dt_table root;
};

TEST_F(Layout, PolyPointsAreReadUntilAnIndexHasNoTableAndUpdateInPlace) {
    ent_masked_sprite e;
    e.poly = {{1, 1}};
    Bind(e,
         "t = {filename = 'a.png', hflip = true, color = 255, x_rational = 5,"
         " poly = {{x_rational = 10, y_rational = 20}, {x_rational = 30}, nil, {x = 9}}}");
    ASSERT_EQ(e.poly.size(), 2u);
    EXPECT_EQ(e.poly[0].x, 10);
    EXPECT_EQ(e.poly[0].y, 20);
    EXPECT_EQ(e.poly[1].x, 30);
    EXPECT_EQ(e.poly[1].y, 0);
    // A sprite declares a picture's layout properties as its own.
    EXPECT_EQ(e.filename, "a.png");
    EXPECT_TRUE(e.mirror_h);
    EXPECT_EQ(e.color, 255);
    EXPECT_EQ(e.x, 5);
    EXPECT_EQ(e.scale_x, 1);  // default "1"

    // Writing passes through "poly" without points.
    ent_masked_sprite writer;
    Bind(writer, "t = {}", true);
    EXPECT_TRUE(writer.poly.empty());
}

// Points bound one by one into a list that grows would leave the first ones bound to freed
// memory: a later save reads them (the sanitizer build reports it).
TEST_F(Layout, PolyPointsStayBoundWhileTheListGrows) {
    ent_masked_sprite e;
    Bind(e,
         "t = {poly = {{x_rational = 1}, {x_rational = 2}, {x_rational = 3}, {x_rational = 4},"
         " {x_rational = 5}}}");
    ASSERT_EQ(e.poly.size(), 5u);
    e.poly[0].x = 77;
    std::string text;
    root.append(text, 0, true);
    EXPECT_NE(text.find("77"), std::string::npos) << text;
}

}  // namespace
