// The diary device on the real OpenGL device, headless: the glass is drawn over the device's
// screen at its corner offset, over the children; the message icon beside it is invisible until
// a message is shown, then blinks in from full strength.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/image/image_files.h"
#include "core/window/screen.h"
#include "game/flow/game_vars.h"
#include "game/model/path_helper.h"
#include "game/windows/win_ipad.h"
#include "tests/game/windows/screen_gl.h"
#include "tests/platform/textures/texture_fixture.h"

namespace {

// The device picture fills the 256 x 192 screen; the glass (40 x 30) goes at (12, 13), the icon
// (20 x 20) is centred on (212, 170).
constexpr const char* kDiary =
    "win_ipad{ name = 'ipad_window', x = 0, y = 0, w = 256, h = 192,\n"
    "  Bitmap{ name = 'ipad_ipad', x = 0, y = 0, w = 256, h = 192, image = 'user:device.png' },\n"
    "  Bitmap{ name = 'under_glass', x = 0, y = 0, w = 64, h = 64, image = 'user:blue.png' },\n"
    "  Window{ name = 'ipad_progress', x = 100, y = 100, w = 10, h = 10 },\n"
    "  Window{ name = 'ipad_places', x = 100, y = 110, w = 10, h = 10 },\n"
    "  Window{ name = 'ipad_glyphex', x = 100, y = 120, w = 10, h = 10 },\n"
    "  win_ipad_glyphex{ name = 'ipad_app1', w = 10, h = 10 },\n"
    "  win_ipad_glyphex{ name = 'ipad_app2', w = 10, h = 10 },\n"
    "  win_ipad_glyphex{ name = 'ipad_app3', w = 10, h = 10 },\n"
    "  Text{ name = 'ipad_message', x = 0, y = 150, w = 10, h = 10 } }()\n";

using KS50::testing_images::Channel;

std::uint32_t Colour(int r, int g, int b) {
    return KS50::testing_images::Bgra(b, g, r, 255);
}

class DiaryGl : public screen_gl::ScreenGl<256, 192> {
protected:
    void SetUp() override {
        ScreenGl::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        Picture("device.png", 256, 192, Colour(0, 255, 0));
        Picture("blue.png", 64, 64, Colour(0, 0, 255));
        Picture(win_ipad::kOverlayPicture, 40, 30, Colour(255, 0, 0));
        Picture(win_ipad::kIconPicture, 20, 20, Colour(255, 255, 0));
        // The diary's own pictures are found through the game's folders.
        path_helper::reset();
        path_helper::folder_set(path_helper::folder_add(), "user:");
        game_vars::get().clear();
    }
    void TearDown() override {
        CloseScreen();
        game_vars::get().clear();
        path_helper::reset();
        ScreenGl::TearDown();
    }
    void Picture(const std::string& name, int width, int height, std::uint32_t colour) {
        const KS50::testing_images::TImage image =
            KS50::testing_images::Plain(width, height, colour);
        ASSERT_TRUE(
            KS50::SavePngImage(("user:" + name).c_str(), width, height, width * 4, image.Bytes()));
    }
    void OpenDiary() {
        OpenScreen();
        scripted_->script->DoLuaString(kDiary);
    }
    // One frame drawn and read back.
    std::vector<std::uint32_t> Frame() {
        Step(16);
        return DrawFrame();
    }
    static std::uint32_t At(const std::vector<std::uint32_t>& pixels, int x, int y) {
        return pixels[static_cast<size_t>(y) * kWidth + x] | 0xFF000000u;
    }
};

TEST_F(DiaryGl, TheGlassCoversTheScreenCornerAndTheIconWaitsForAMessage) {
    OpenDiary();
    const std::vector<std::uint32_t> pixels = Frame();
    EXPECT_EQ(At(pixels, 30, 25), Colour(255, 0, 0));    // the glass, over a child
    EXPECT_EQ(At(pixels, 8, 8), Colour(0, 0, 255));      // the child beside the glass
    EXPECT_EQ(At(pixels, 56, 48), Colour(0, 0, 255));    // just past the glass' corner
    EXPECT_EQ(At(pixels, 212, 170), Colour(0, 255, 0));  // no message: no icon
}

TEST_F(DiaryGl, APendingMessageLightsTheIcon) {
    game_vars::get().incoming_message = "diary_message";
    OpenDiary();
    const std::vector<std::uint32_t> pixels = Frame();
    // One frame into the blink the icon is all but opaque.
    const std::uint32_t icon = At(pixels, 212, 170);
    EXPECT_GT(Channel(icon, 2), 240);
    EXPECT_GT(Channel(icon, 1), 240);
    EXPECT_LT(Channel(icon, 0), 10);
    EXPECT_EQ(At(pixels, 225, 170), Colour(0, 255, 0));  // past the icon's edge
}

}  // namespace
