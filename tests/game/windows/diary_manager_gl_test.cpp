// The diary button drawn on the real OpenGL device, headless, and read back: nothing while
// inactive, the animation's first frame at rest and its last once the pointer has entered,
// and the message dot fading within each beep.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/image/image_files.h"
#include "game/flow/game_vars.h"
#include "game/model/frame_time.h"
#include "game/model/path_helper.h"
#include "game/windows/diary_manager.h"
#include "tests/platform/render/renderer_fixture.h"
#include "tests/platform/textures/texture_fixture.h"

namespace {

using KS50::test::RendererOnDeviceTest;
using KS50::testing_images::Bgra;
using KS50::testing_images::Plain;
using KS50::testing_images::TImage;

class DiaryButtonGl
    : public RendererOnDeviceTest<KS50::testing_textures::TTextureTestOfSize<200, 120>> {
protected:
    void SetUp() override {
        RendererOnDeviceTest::SetUp();
        path_helper::reset();
        // Two frames of the button, 40 x 20: blue at rest, green when lit; the dot, 10 x 10 red.
        Save("button0000.png", Plain(40, 20, Bgra(255, 0, 0, 255)));
        Save("button0001.png", Plain(40, 20, Bgra(0, 255, 0, 255)));
        Save("dot.png", Plain(10, 10, Bgra(0, 0, 255, 255)));
        diary.attach(nullptr);
        ASSERT_EQ(diary.animation.load_frames("user:button", "png"), 2);
        diary.animation.anim.speed_set(10);
        diary.animation.anim.rewind();
        diary.animation.pos_set(60, 40);
        diary.beep_picture.load_image("user:dot.png");
        diary.beep_picture.pos_set(150, 80);
        game_frame_time_set(0);
    }
    void TearDown() override {
        game_frame_time_set(0);
        game_vars::get().clear();
        path_helper::reset();
        RendererOnDeviceTest::TearDown();
    }

    void Save(const std::string& name, const TImage& image) {
        ASSERT_TRUE(KS50::SavePngImage(("user:" + name).c_str(), image.width, image.height,
                                       image.width * 4, image.Bytes()));
    }
    // One frame of `seconds`: the manager's step, then its drawing over black.
    std::vector<uint32_t> Frame(float seconds) {
        game_frame_time_set(seconds);
        diary.update();
        EXPECT_TRUE(renderer_->LockAndBeginDraw());
        device_->Clear(0, nullptr, port::gfx::clear::Target, 0xFF000000u, 1.0f, 0);
        EXPECT_TRUE(renderer_->Begin2d());
        diary.draw();
        renderer_->End2d();
        renderer_->EndDraw();
        return port::gfx::test::ReadRenderTarget(*device_, nullptr, kWidth, kHeight);
    }
    static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) {
        return pixels[y * kWidth + x] & 0x00FFFFFFu;
    }
    static int Red(uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }

    diary_manager diary;
};

TEST_F(DiaryButtonGl, InactiveNothingIsDrawnActiveTheButtonLightsAsThePointerEnters) {
    EXPECT_EQ(At(Frame(0), 60, 40), 0u);
    diary.set_active(true);
    EXPECT_EQ(At(Frame(0), 60, 40), 0x0000FEu) << "the first frame";
    diary.hover_on();
    // Forwards to the last frame, where it stays.
    Frame(0.5f);
    EXPECT_EQ(At(Frame(0.5f), 60, 40), 0x00FE00u);
    EXPECT_EQ(At(Frame(0.5f), 150, 80), 0u) << "no message, no dot";
    diary.hover_off();
    Frame(0.5f);
    EXPECT_EQ(At(Frame(0.5f), 60, 40), 0x0000FEu) << "back to the first";
}

TEST_F(DiaryButtonGl, TheMessageDotFadesWithinEachBeep) {
    diary.set_active(true);
    diary.message_delay.range_set(10, 0);
    diary.beep.range_set(0.5f, 0);
    diary.message_set("letter", false);
    // The first frame starts a beep: the dot at full alpha, then half way through it at half.
    EXPECT_NEAR(Red(At(Frame(0.25f), 150, 80)), 254, 2);
    EXPECT_NEAR(Red(At(Frame(0.25f), 150, 80)), 127, 3);
    EXPECT_EQ(At(Frame(0.25f), 120, 80), 0u) << "beside the dot";
}

}  // namespace
