// The tooltip drawn on the real OpenGL device and read back: beside the pointer on either half
// of a 1024-pixel screen, white over its black shadow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/script/script.h"
#include "core/text/mini_vec_draw.h"
#include "game/model/frame_time.h"
#include "game/model/screen_metrics.h"
#include "game/windows/tooltip_manager.h"
#include "tests/platform/render/renderer_fixture.h"
#include "tests/platform/textures/texture_fixture.h"

namespace {

using KS50::test::RendererOnDeviceTest;

class fixed_tip : public tooltip_manager {
public:
    KS50::TString tip_text() override { return "Open the door"; }
    void tip_anchor(float& x, float& y) override { x = y = 0; }
};

// The pixels brighter (or darker) than the grey background.
struct pixel_box {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1, count = 0;
    void add(int x, int y) {
        ++count;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
};

constexpr uint32_t kGrey = 0xFF808080u;

class TooltipGl
    : public RendererOnDeviceTest<KS50::testing_textures::TTextureTestOfSize<1024, 96>> {
protected:
    void SetUp() override {
        RendererOnDeviceTest::SetUp();
        ASSERT_NE(KS50::TLhMiniVecDraw::Instance(), nullptr);
        screen_metrics_set(1024, 768);
        game_frame_time_set(0.1f);
    }
    void TearDown() override {
        game_frame_time_set(0);
        KS50::TLhMiniVecDraw::DestroyInstance();
        RendererOnDeviceTest::TearDown();
    }

    // A tip with no wait and no fade, shown.
    void Show(fixed_tip& tip, int shadow) {
        script.DoLuaString(("tooltip_settings = { dx_from_mouse_r = 10, dx_from_mouse_l = 10, "
                            "dy_from_mouse = 8, dy = 40, font_size = 24, sombra_diff = " +
                            std::to_string(shadow) + " }")
                               .c_str());
        tip.settings_load(script);
        for (int i = 0; i < 3; ++i) {
            tip.update();
        }
        ASSERT_EQ(tip.state(), tooltip_manager::kShown);
    }

    // Draws the tip at the pointer on grey; the white and the black pixels.
    void Draw(fixed_tip& tip, float x, float y, pixel_box& white, pixel_box& black) {
        EXPECT_TRUE(renderer_->LockAndBeginDraw());
        device_->Clear(0, nullptr, port::gfx::clear::Target, kGrey, 1.0f, 0);
        EXPECT_TRUE(renderer_->Begin2d());
        tip.draw(x, y);
        renderer_->End2d();
        const std::vector<uint32_t> pixels =
            port::gfx::test::ReadRenderTarget(*device_, nullptr, kWidth, kHeight);
        renderer_->EndDraw();
        for (int py = 0; py < kHeight; ++py) {
            for (int px = 0; px < kWidth; ++px) {
                const uint32_t green = (pixels[py * kWidth + px] >> 8) & 0xFF;
                if (green > 0xE0) {
                    white.add(px, py);
                } else if (green < 0x20) {
                    black.add(px, py);
                }
            }
        }
    }

    KS50::TScript script;
};

TEST_F(TooltipGl, OnTheRightHalfTheTextEndsLeftOfThePointer) {
    fixed_tip tip;
    Show(tip, 2);
    pixel_box white;
    pixel_box black;
    Draw(tip, 700, 20, white, black);
    ASSERT_GT(white.count, 50);
    // The box is half the screen wide, centred on 700 - 10 - 256 = 434, the text at its right
    // end: it ends at 690 (the white copy 2 pixels further up and left).
    EXPECT_LE(white.right, 688);
    EXPECT_GE(white.right, 672);
    EXPECT_GT(white.left, 434);
    // 20 + 8 + 40 / 2 = 48 is the box's middle: the text lies in the 40-pixel box.
    EXPECT_GE(white.top, 28 - 2);
    EXPECT_LE(white.bottom, 68);
    // The shadow, down and right of the white text by the offset.
    ASSERT_GT(black.count, 10);
    EXPECT_EQ(black.right - white.right, 2);
    EXPECT_EQ(black.bottom - white.bottom, 2);
}

TEST_F(TooltipGl, ATipGoesBelowAButtonItWouldCover) {
    fixed_tip tip;
    Show(tip, 2);
    // A button where the text would end (as the pause button stands left of the hint button),
    // and one far from it.
    tip.keep_clear_set({KS50::TRect(660, 10, 700, 50), KS50::TRect(100, 0, 140, 90)});
    pixel_box white;
    pixel_box black;
    Draw(tip, 700, 20, white, black);
    ASSERT_GT(white.count, 50);
    EXPECT_GE(white.top, 50);
    EXPECT_GE(black.top, 50);
    EXPECT_LE(white.right, 688);  // still beside the pointer
    EXPECT_GT(white.left, 140);
}

// An item in the bar at the bottom of the screen: its tip would go below the screen's edge.
// It moves up to lie whole on the screen, the same letters as beside a pointer higher up, and
// stays beside the pointer.
TEST_F(TooltipGl, ATipAtTheBottomEdgeStaysWholeOnTheScreen) {
    // The screen is the 96 rows drawn here.
    screen_metrics_set(1024, kHeight);
    for (const float x : {300.0f, 700.0f}) {
        SCOPED_TRACE(x);
        fixed_tip tip;
        Show(tip, 2);
        pixel_box high_white;
        pixel_box high_black;
        Draw(tip, x, 20, high_white, high_black);
        pixel_box white;
        pixel_box black;
        Draw(tip, x, float(kHeight - 4), white, black);
        ASSERT_GT(high_white.count, 50);
        // Nothing cut: every pixel of both copies is drawn.
        EXPECT_EQ(white.count, high_white.count);
        EXPECT_EQ(black.count, high_black.count);
        EXPECT_EQ(white.left, high_white.left);
        EXPECT_EQ(white.right, high_white.right);
    }
}

TEST_F(TooltipGl, OnTheLeftHalfTheTextStartsRightOfThePointer) {
    fixed_tip tip;
    Show(tip, 2);
    pixel_box white;
    pixel_box black;
    Draw(tip, 300, 20, white, black);
    ASSERT_GT(white.count, 50);
    // Centred on 300 + 10 + 256 = 566: the box starts at 310, the white copy at 308.
    EXPECT_GE(white.left, 308);
    EXPECT_LE(white.left, 320);
    EXPECT_LT(white.right, 566);
    EXPECT_EQ(black.left - white.left, 2);
}

TEST_F(TooltipGl, AShadowOffsetOfZeroHidesTheShadowUnderTheText) {
    fixed_tip tip;
    Show(tip, 0);
    pixel_box white;
    pixel_box black;
    Draw(tip, 300, 20, white, black);
    EXPECT_GT(white.count, 50);
    EXPECT_EQ(black.count, 0);
}

TEST_F(TooltipGl, AHiddenTipDrawsNothing) {
    fixed_tip tip;
    Show(tip, 2);
    tip.reset();
    pixel_box white;
    pixel_box black;
    Draw(tip, 300, 20, white, black);
    EXPECT_EQ(white.count, 0);
    EXPECT_EQ(black.count, 0);
}

}  // namespace
