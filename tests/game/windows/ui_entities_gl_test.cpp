// The user-interface entities and the animated window button drawn on the real OpenGL device,
// headless, and read back: a button's state pictures (one of them missing), the frame an
// animated button shows while hovered and after it is left, and the text entry's background
// and caret.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/image/image_files.h"
#include "core/script/script.h"
#include "core/text/mini_vec_draw.h"
#include "core/window/window_style.h"
#include "game/model/button.h"
#include "game/model/frame_time.h"
#include "game/model/path_helper.h"
#include "game/windows/button_animated.h"
#include "game/windows/edit.h"
#include "game/windows/key_state.h"
#include "tests/platform/render/renderer_fixture.h"
#include "tests/platform/textures/texture_fixture.h"

extern "C" {
#include <lua.h>
}

namespace {

using KS50::test::RendererOnDeviceTest;
using KS50::testing_images::Bgra;
using KS50::testing_images::Plain;
using KS50::testing_images::TImage;

constexpr uint32_t kBlack = 0xFF000000u;

// A frame of a collection is tinted with the packed white, 255/256 of each channel.
uint32_t Tinted(uint8_t r, uint8_t g, uint8_t b) {
    const auto tint = [](uint8_t c) { return static_cast<uint32_t>(c * 255 / 256); };
    return 0xFF000000u | tint(r) << 16 | tint(g) << 8 | tint(b);
}

// An opaque colour as read back.
uint32_t Drawn(uint8_t r, uint8_t g, uint8_t b) {
    return 0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
}

class UiEntitiesGl
    : public RendererOnDeviceTest<KS50::testing_textures::TTextureTestOfSize<200, 120>> {
protected:
    void SetUp() override {
        RendererOnDeviceTest::SetUp();
        path_helper::reset();
        game_frame_time_set(0);
        // The text drawer calibrates outside a frame, as start-up makes it.
        ASSERT_NE(KS50::TLhMiniVecDraw::Instance(), nullptr);
    }
    void TearDown() override {
        KS50::TLhMiniVecDraw::DestroyInstance();
        game_frame_time_set(0);
        path_helper::reset();
        RendererOnDeviceTest::TearDown();
    }

    void Save(const std::string& name, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
        const TImage image = Plain(w, h, Bgra(b, g, r, 255));
        ASSERT_TRUE(KS50::SavePngImage(("user:" + name).c_str(), image.width, image.height,
                                       image.width * 4, image.Bytes()));
    }

    // Loads the button's pictures "user:<base>_<state>.png" (or frame folders) and puts it at
    // the middle of the screen.
    static void Place(button& b, const char* base, bool animated) {
        b.gfx_base = base;
        b.ext_base = "png";
        b.animated = animated;
        b.init();
        b.pos_set(100, 60);
    }
    // The colour at the middle of the screen after a frame drawing the entity.
    uint32_t Centre(ent_2d& e) {
        return At(DrawFrame([&] { e.draw(); }), 100, 60);
    }

    template <typename F>
    std::vector<uint32_t> DrawFrame(F draw) {
        EXPECT_TRUE(renderer_->LockAndBeginDraw());
        device_->Clear(0, nullptr, port::gfx::clear::Target, kBlack, 1.0f, 0);
        EXPECT_TRUE(renderer_->Begin2d());
        draw();
        renderer_->End2d();
        renderer_->EndDraw();
        return port::gfx::test::ReadRenderTarget(*device_, nullptr, kWidth, kHeight);
    }
    static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) {
        return pixels[y * kWidth + x] | 0xFF000000u;
    }
};

TEST_F(UiEntitiesGl, AButtonShowsThePictureOfItsStateAndNothingForAMissingOne) {
    Save("b_normal.png", 40, 20, 255, 0, 0);
    Save("b_press.png", 40, 20, 0, 0, 255);
    Save("b_press_normal.png", 40, 20, 0, 255, 0);
    button b;
    Place(b, "user:b", false);
    EXPECT_EQ(b.width, 40);
    EXPECT_EQ(b.height, 20);
    EXPECT_EQ(b.pictures[button::kStateHover - 1], nullptr);
    EXPECT_EQ(Centre(b), Drawn(255, 0, 0));
    std::vector<uint32_t> pixels = DrawFrame([&] { b.draw(); });
    EXPECT_EQ(At(pixels, 80, 50), Drawn(255, 0, 0));  // the picture's corners
    EXPECT_EQ(At(pixels, 119, 69), Drawn(255, 0, 0));
    EXPECT_EQ(At(pixels, 120, 60), kBlack);
    b.mouse_over();
    EXPECT_EQ(Centre(b), kBlack);  // no "hi" picture: nothing for that state
    b.click(0, 0);
    EXPECT_EQ(Centre(b), Drawn(0, 0, 255));
    b.mouse_out();
    EXPECT_EQ(Centre(b), Drawn(255, 0, 0));
}

TEST_F(UiEntitiesGl, AnAnimatedButtonPlaysItsStateFromTheStartAtEachHover) {
    // Two frames a state: the hovered state's first frame is green, its second white.
    Save("a_normal/0000.png", 20, 20, 255, 0, 0);
    Save("a_hi/0000.png", 20, 20, 0, 255, 0);
    Save("a_hi/0001.png", 20, 20, 255, 255, 255);
    button b;
    Place(b, "user:a", true);
    EXPECT_EQ(b.width, 20);
    EXPECT_EQ(Centre(b), Tinted(255, 0, 0));
    b.mouse_over();
    game_frame_time_set(0.04f);  // one frame at 25 frames a second
    EXPECT_EQ(Centre(b), Tinted(255, 255, 255));
    b.mouse_out();
    b.mouse_over();  // rewound
    game_frame_time_set(0);
    EXPECT_EQ(Centre(b), Tinted(0, 255, 0));
}

// An animated window button made from a description table, as a window script makes it.
struct AnimatedButton {
    explicit AnimatedButton(const char* description) {
        script.DoLuaString(description);
        lua_getglobal(script.GetState(), "d");
        {
            KS50::TWindowStyle style(script.GetState(), -1);
            button.Init(style);
            button.PostChildrenInit(style);
        }
        lua_pop(script.GetState(), 1);
    }
    KS50::TScript script;
    button_animated button;
};

TEST_F(UiEntitiesGl, TheAnimatedWindowButtonPlaysForwardWhileHoveredAndBackWhenLeft) {
    // Ten frames, frame n with red 20 x n + 10.
    for (int n = 0; n < 10; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "anim/f%04d.png", n);
        Save(name, 30, 30, static_cast<uint8_t>(20 * n + 10), 0, 0);
    }
    const auto red = [](int frame) { return Drawn(static_cast<uint8_t>(20 * frame + 10), 0, 0); };
    AnimatedButton made(
        "d = { x = 0, y = 0, w = 200, h = 120, animfile = 'user:anim/f', animext = 'png' }");
    button_animated& b = made.button;
    EXPECT_STREQ(b.GetClassName(), "button_animated");
    EXPECT_TRUE(b.IsKindOf(KS50::TButton::ClassId()));
    ASSERT_EQ(b.animation.count_get(), 10);
    game_frame_time_set(0.04f);
    const auto centre = [&] { return At(DrawFrame([&] { b.Draw(); }), 100, 60); };
    EXPECT_EQ(centre(), red(0));  // at rest until hovered
    EXPECT_EQ(centre(), red(0));
    b.SetState(KS50::TButton::kRollover);
    for (int i = 0; i < 4; ++i) {
        centre();
    }
    EXPECT_EQ(centre(), red(5));  // 0.2 s at 25 frames a second
    b.SetState(KS50::TButton::kNormal);
    EXPECT_EQ(centre(), red(4));
    for (int i = 0; i < 4; ++i) {
        centre();
    }
    EXPECT_EQ(centre(), red(0));
    EXPECT_EQ(centre(), red(0));  // and stays there
    EXPECT_FALSE(b.animation.anim.playing);
}

TEST_F(UiEntitiesGl, TheClickMaskIsCopiedFromAGamePicture) {
    // Left half dark, right half bright.
    TImage mask = Plain(20, 10, Bgra(0, 0, 0, 255));
    for (int y = 0; y < 10; ++y) {
        for (int x = 10; x < 20; ++x) {
            mask.At(x, y) = Bgra(255, 255, 255, 255);
        }
    }
    ASSERT_TRUE(
        KS50::SavePngImage("user:mask.png", mask.width, mask.height, mask.width * 4, mask.Bytes()));
    AnimatedButton masked("d = { w = 20, h = 10, click_mask = 'user:mask.png' }");
    EXPECT_TRUE(masked.button.HasMask());
    EXPECT_TRUE(masked.button.IsOutside({5, 5}));
    EXPECT_FALSE(masked.button.IsOutside({15, 5}));
    AnimatedButton missing("d = { w = 20, h = 10, click_mask = 'user:none.png' }");
    EXPECT_FALSE(missing.button.HasMask());
}

TEST_F(UiEntitiesGl, TheEntryDrawsItsBackgroundAndTheCaretAfterTheText) {
    Save("entry_bg.png", 100, 20, 0, 0, 255);
    TImage caret = Plain(2, 16, Bgra(0, 255, 0, 255));
    ASSERT_TRUE(KS50::SavePngImage("user:caret.png", 2, 16, 8, caret.Bytes()));
    edit entry;
    entry.setup("user:entry_bg.png");
    entry.caret.load_image("user:caret.png");
    EXPECT_EQ(entry.width, 100);
    EXPECT_EQ(entry.height, 20);
    entry.pos_set(50, 60);  // the left end
    entry.active_set(true);
    std::vector<uint32_t> pixels = DrawFrame([&] { entry.draw(); });
    EXPECT_EQ(At(pixels, 50, 60), Drawn(0, 0, 255));
    EXPECT_EQ(At(pixels, 149, 60), Drawn(0, 0, 255));
    EXPECT_EQ(At(pixels, 49, 60), kBlack);
    // With no text the caret stands 3 pixels past the left end, its 2 columns at 52 and 53.
    EXPECT_EQ(At(pixels, 52, 60), Drawn(0, 255, 0));
    EXPECT_EQ(At(pixels, 54, 60), Drawn(0, 0, 255));

    key_state::get().reset();
    key_state::get().text_capture_set(true);
    key_state::get().text_add("WWW");
    pixels = DrawFrame([&] { entry.draw(); });
    const float offset = static_cast<float>(entry.text_entity.extents_get().Width());
    EXPECT_GT(offset, 10);
    const int caret_x = static_cast<int>(50 + offset + 3 - 1);
    EXPECT_EQ(At(pixels, caret_x, 60), Drawn(0, 255, 0));
    key_state::get().reset();
}

}  // namespace
