// Sprite objects and their 2-D sprite list: geometry reaching the current sprite only, the
// sprite messages, the random pick, an empty list, and the cross-fade as drawn on the real
// OpenGL device.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/image/image_files.h"
#include "core/math/random.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/flow/board.h"
#include "game/model/frame_time.h"
#include "game/model/path_helper.h"
#include "game/model/random_helpers.h"
#include "game/model/var_bind_callback_table.h"
#include "game/objects/message_mngr_realm.h"
#include "game/objects/msg_registry.h"
#include "game/objects/object_kinds_2d.h"
#include "game/objects/sprite_manager_2d.h"
#include "tests/platform/render/renderer_fixture.h"
#include "tests/platform/textures/texture_fixture.h"

namespace {

using KS50::TString;

// The cast is unchecked, so it holds only while the object's list really is a sprite_manager_2d;
// each object passed in here is an obj_sprite_2d.
sprite_manager_2d& list_of(obj_sprite& o) {
    return static_cast<sprite_manager_2d&>(o.sprite_list());
}

// A sprite object with `count` sprites, sprite i at (10 i, 100 + i).
void fill(obj_sprite& o, int count) {
    for (int i = 0; i < count; ++i) {
        auto sprite = std::make_unique<ent_masked_sprite>();
        sprite->pos_set(10.0f * i, 100.0f + i);
        sprite->size_set(8, 8);
        // The list takes over the sprite, so tests reach it afterwards through sprite_get or
        // current_sprite, not through this pointer.
        list_of(o).sprite_add(std::move(sprite));
    }
}

// Builds one named 2-D sprite object on a board and a message manager that can reach it, so a test
// can call the object directly or send to it as a script would. The sprite list starts empty; each
// test fills it and then calls init itself.
struct SpriteObjects : ::testing::Test {
    SpriteObjects() {
        messages.register_messages(manager);
        manager.add(&cur_sprite);
        manager.add(&blend_mode_set);
        register_entity_kind_parents(manager);
        register_object_kind_parents(manager);
        // Has to match the target name that Send passes to the manager.
        sprite.name = "sprite";
        sprite.owner_board = &game;
        game.registry.add(nullptr, &sprite);
        game_frame_time_set(0);
    }
    // The frame time is global, so it is zeroed on the way in and out to keep one test's value
    // from reaching the next.
    ~SpriteObjects() override { game_frame_time_set(0); }

    // Takes the arguments as the text of a Lua table, assigns it to the global "args", reads that
    // table back and returns the manager's reply as a string. Replies are therefore compared as
    // text, such as "3".
    TString Send(const char* message_name, const char* arguments = "{}") {
        script.DoLuaString((std::string("args = ") + arguments).c_str());
        std::unique_ptr<KS50::TLuaTable> table = script.GetGlobalTable("args");
        return manager.send(message_name, "sprite", *table);
    }

    KS50::TScript script;
    board_2d game;
    // Keeps the address of the board's registry, so the board must be declared before it.
    message_mngr_realm manager{&game.registry};
    msg_registry messages;
    msg_cur_sprite cur_sprite;
    msg_blend_mode_set blend_mode_set;
    obj_sprite_2d sprite;
};

TEST_F(SpriteObjects, GeometryReachesTheCurrentSpriteOnly) {
    fill(sprite, 2);
    sprite.init();
    sprite.pos_set(300, 200);
    // Position and alpha set on the object go to sprite 0, the current one after init.
    sprite.alpha_set(0.5f);
    float x = 0, y = 0;
    sprite.pos_get(x, y);
    EXPECT_EQ(x, 300);
    sprite.sprite_select(1);
    // The new sprite keeps its own place until the next setter.
    sprite.pos_get(x, y);
    // These are the values fill gave sprite 1, (10 * 1, 100 + 1), not the 300 and 200 set while
    // sprite 0 was current.
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 101);
    EXPECT_EQ(list_of(sprite).sprite_get(0)->x, 300);
    sprite.pos_set(7, 8);
    EXPECT_EQ(list_of(sprite).sprite_get(1)->x, 7);
    EXPECT_EQ(list_of(sprite).sprite_get(0)->x, 300);
}

TEST_F(SpriteObjects, SpriteMessagesCountFromOneAndTheCurrentIndexFromZero) {
    fill(sprite, 3);
    sprite.init();
    EXPECT_EQ(Send("num_sprites?"), "3");
    // n = 3 selects the last of three sprites, which cur_sprite? reports as index 2.
    Send("set_sprite", "{n = 3}");
    EXPECT_EQ(Send("cur_sprite?"), "2");
    Send("set_sprite", "{n = 1}");
    EXPECT_EQ(Send("cur_sprite?"), "0");
    EXPECT_EQ(sprite.current_sprite(), list_of(sprite).sprite_get(0));
    // Sprite 0 is current again, so it alone takes the mode; sprite 2, selected earlier, keeps 0.
    Send("blend_mode_set", "{mode = 2}");
    EXPECT_EQ(list_of(sprite).sprite_get(0)->blend_mode, 2);
    EXPECT_EQ(list_of(sprite).sprite_get(2)->blend_mode, 0);
    // A slot outside the list is ignored.
    Send("load_spr", "{file = 'nothing.png', slot = 4}");
    EXPECT_EQ(Send("num_sprites?"), "3");
}

TEST_F(SpriteObjects, ReselectingTheCurrentSpriteStartsNoCrossFade) {
    fill(sprite, 2);
    sprite.init();
    // Sprite 0 is already current after init, so the fade must stay completed; only the change to
    // sprite 1 below starts one and records sprite 0 as the previous sprite.
    sprite.sprite_select(0);
    EXPECT_TRUE(list_of(sprite).sprite_fade_out.completed);
    sprite.sprite_select(1);
    EXPECT_FALSE(list_of(sprite).sprite_fade_out.completed);
    EXPECT_EQ(list_of(sprite).previous_get(), list_of(sprite).sprite_get(0));
}

TEST_F(SpriteObjects, RandomSpriteIsPickedOnceAndKept) {
    game.flags.random_sprites = true;
    game_random().Seed(7);
    fill(sprite, 5);
    sprite.init();
    EXPECT_TRUE(sprite.sprite_selected);
    const int picked = list_of(sprite).current_index();
    // Seeding again replays the sequence, so one draw below 5 gives the index init should have
    // picked. This works only while nothing between the first seeding and the pick draws from the
    // shared generator.
    game_random().Seed(7);
    const int expected = random_below(5);
    EXPECT_EQ(picked, expected);
    // Loaded again with the choice saved: the saved index stands.
    for (int again = 0; again < 4; ++again) {
        // The generator has moved on by now, so a fresh pick would probably give another index in
        // at least one of the four passes.
        sprite.init();
        EXPECT_EQ(list_of(sprite).current_index(), picked);
    }
    // Without the board's wish the saved index is shown.
    obj_sprite_2d plain;
    plain.owner_board = &game;
    game.flags.random_sprites = false;
    fill(plain, 3);
    // current_index() gives access to the stored index itself, so assigning to it stands for a
    // value loaded from a save.
    list_of(plain).current_index() = 2;
    plain.init();
    EXPECT_FALSE(plain.sprite_selected);
    EXPECT_EQ(plain.current_sprite(), list_of(plain).sprite_get(2));
}

TEST_F(SpriteObjects, WithoutSpritesNothingIsHitDrawnOrForwarded) {
    game.flags.random_sprites = true;
    sprite.active = true;
    sprite.init();
    EXPECT_FALSE(sprite.sprite_selected);  // nothing to pick from
    EXPECT_EQ(sprite.current_sprite(), nullptr);
    sprite.pos_set(40, 50);
    sprite.size_set(10, 10);
    // Active, clickable and placed right at the tested point, the object can miss the hit only for
    // want of a sprite.
    sprite.clickable = true;
    EXPECT_FALSE(sprite.hit_test(40, 50));
    float x = 0, y = 0;
    sprite.pos_get(x, y);
    // With no sprite to ask, the object answers with the position it was given itself.
    EXPECT_EQ(x, 40);
    sprite.draw();
    sprite.set_crop(1, 2, 3, 4);
    Send("blend_mode_set", "{mode = 2}");
    // Index 0 is also the reply for an empty list, so it does not prove that a sprite exists.
    EXPECT_EQ(Send("cur_sprite?"), "0");
    EXPECT_EQ(list_of(sprite).current_mask_get(), nullptr);
}

TEST_F(SpriteObjects, SpritesComeFromTheSpritesListAndTheSavedIndex) {
    // sprite_idx counts from zero, so 1 names the second entry, the one with x 6 and a three-point
    // polygon.
    script.DoLuaString(
        "t = {sprite_idx = 1, sprites = {{x_rational = 5, filename = ''},"
        " {x_rational = 6, poly = {{x_rational = 0, y_rational = 0},"
        " {x_rational = 4, y_rational = 0}, {x_rational = 0, y_rational = 4}}}}}");
    std::unique_ptr<KS50::TLuaTable> values = script.GetGlobalTable("t");
    var_bind_callback_table binder;
    // The binder holds a plain pointer to the table, so `values` must stay alive while the
    // properties are declared.
    binder.current = values.get();
    sprite.declare_properties(binder);
    sprite.init();
    ASSERT_EQ(sprite.sprite_count(), 2);
    EXPECT_EQ(sprite.current_sprite(), list_of(sprite).sprite_get(1));
    EXPECT_EQ(sprite.current_sprite()->x, 6);
    ASSERT_NE(list_of(sprite).current_mask_get(), nullptr);
    EXPECT_EQ(list_of(sprite).current_mask_get()->size(), 3u);
    std::vector<sprite_manager_2d::point> points;
    list_of(sprite).current_mask_points(points);
    ASSERT_EQ(points.size(), 3u);
    // Mask points come back moved by the sprite's position: the polygon's x of 4 plus the sprite's
    // 6.
    EXPECT_EQ(points[1].x, 10);
}

TEST_F(SpriteObjects, KindsAcceptTheObjectAndSpriteRealmsWithTheCheckOn) {
    // With the check on, one object must accept both "activate" and "set_sprite", which relies on
    // the kind parents registered by the fixture.
    manager.realm_check = true;
    fill(sprite, 2);
    sprite.init();
    Send("activate", "{activate = true}");
    EXPECT_TRUE(sprite.active);
    Send("set_sprite", "{n = 2}");
    EXPECT_EQ(Send("cur_sprite?"), "1");
}

// The cross-fade as the device draws it: two plain 20 x 20 sprites in the same place.
class SpriteCrossFadeGl
    : public KS50::test::RendererOnDeviceTest<KS50::testing_textures::TTextureTestOfSize<64, 48>> {
protected:
    void SetUp() override {
        // Goes first, since the drawing below needs the base fixture's device and renderer.
        RendererOnDeviceTest::SetUp();
        path_helper::reset();
        using KS50::testing_images::Bgra;
        // Bgra takes blue first, so the 255 in third place makes this picture red.
        Save("red.png", KS50::testing_images::Plain(20, 20, Bgra(0, 0, 255, 255)));
        Save("blue.png", KS50::testing_images::Plain(20, 20, Bgra(255, 0, 0, 255)));
    }
    void TearDown() override {
        game_frame_time_set(0);
        path_helper::reset();
        RendererOnDeviceTest::TearDown();
    }
    void Save(const std::string& name, const KS50::testing_images::TImage& image) {
        // The row length is width * 4, four bytes to a pixel. A failed ASSERT returns from Save
        // only; SetUp carries on.
        ASSERT_TRUE(KS50::SavePngImage(("user:" + name).c_str(), image.width, image.height,
                                       image.width * 4, image.Bytes()));
    }
    // The pixel at the middle of the sprites after one frame of the given length.
    uint32_t Frame(obj_sprite& o, float seconds) {
        // Set before update, so that the fade advances by this frame's length.
        game_frame_time_set(seconds);
        EXPECT_TRUE(renderer_->LockAndBeginDraw());
        device_->Clear(0, nullptr, port::gfx::clear::Target, 0xFF000000u, 1.0f, 0);
        EXPECT_TRUE(renderer_->Begin2d());
        o.update();
        o.draw();
        renderer_->End2d();
        renderer_->EndDraw();
        // Row 24, column 32 is the middle of the 64 x 48 target.
        return port::gfx::test::ReadRenderTarget(*device_, nullptr, kWidth,
                                                 kHeight)[24 * kWidth + 32];
    }
    static int Red(uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
    static int Blue(uint32_t p) { return static_cast<int>(p & 0xFF); }
};

TEST_F(SpriteCrossFadeGl, OldSpriteFadesOutOverTheNewOneIn) {
    obj_sprite_2d o;
    o.active = true;
    for (const char* file : {"user:red.png", "user:blue.png"}) {
        auto sprite = std::make_unique<ent_masked_sprite>();
        sprite->filename = file;
        list_of(o).sprite_add(std::move(sprite));
    }
    o.init();
    // Centred here, the 20 x 20 sprite spans x 22 to 42 and y 14 to 34, covering the pixel Frame
    // reads.
    o.pos_set(32, 24);
    uint32_t p = Frame(o, 0.05f);
    EXPECT_EQ(Red(p), 254);
    EXPECT_EQ(Blue(p), 0);
    o.sprite_select(1);
    // Needed again because the earlier call moved only the red sprite; the blue one still has its
    // own place.
    o.pos_set(32, 24);
    // Halfway: blue at half alpha over black, then red at half alpha over that. The other
    // order would give the blue the larger share.
    p = Frame(o, 0.1f);
    // At 0.1 s of 0.2 s both alphas are one half. Blue over black gives about 127; red over that
    // gives red 127 and halves the blue to 63.
    EXPECT_NEAR(Red(p), 127, 2);
    EXPECT_NEAR(Blue(p), 63, 2);
    // Over after 0.2 s: the new sprite alone.
    p = Frame(o, 0.15f);
    // Frame lengths add up: 0.1 + 0.15 = 0.25 s, past the end of the fade.
    EXPECT_EQ(Red(p), 0);
    EXPECT_EQ(Blue(p), 254);
}

}  // namespace

namespace {

// Debug outlines: the current sprite's rectangle in yellow when highlighted, orange otherwise.
TEST_F(SpriteCrossFadeGl, DebugOutlineFollowsTheCurrentSpritesRectangle) {
    obj_sprite_2d o;
    o.active = true;
    auto sprite = std::make_unique<ent_masked_sprite>();
    sprite->filename = "user:red.png";
    list_of(o).sprite_add(std::move(sprite));
    o.init();
    o.pos_set(32, 24);
    for (bool highlighted : {true, false}) {
        EXPECT_TRUE(renderer_->LockAndBeginDraw());
        device_->Clear(0, nullptr, port::gfx::clear::Target, 0xFF000000u, 1.0f, 0);
        EXPECT_TRUE(renderer_->Begin2d());
        o.debug_draw(true, false, highlighted);
        renderer_->End2d();
        renderer_->EndDraw();
        const std::vector<uint32_t> pixels =
            port::gfx::test::ReadRenderTarget(*device_, nullptr, kWidth, kHeight);
        // The left edge lies at x 22 (32 less half of 20); look either side for the line.
        uint32_t edge = 0;
        for (int x = 21; x <= 23; ++x) {
            // The background is black, so OR-ing the three pixels yields the line's colour
            // whichever column it falls on; the mask drops alpha.
            edge |= pixels[24 * kWidth + x] & 0xFFFFFFu;
        }
        const int green = static_cast<int>((edge >> 8) & 0xFF);
        EXPECT_EQ(Red(edge), 255) << highlighted;
        // Red is full and blue is zero in both colours, so green alone tells yellow (255) from
        // orange (about 127).
        EXPECT_NEAR(green, highlighted ? 255 : 127, 2);
        EXPECT_EQ(Blue(edge), 0);
        // Inside the rectangle nothing is drawn.
        EXPECT_EQ(pixels[24 * kWidth + 32] & 0xFFFFFFu, 0u);
    }
}

}  // namespace
