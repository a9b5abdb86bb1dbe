// The title screen on the real OpenGL device, headless: while the introduction plays over the
// menu its frames cover the Play button, which stays disabled; from the first frame after the
// introduction has stopped the button shows and takes presses.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/files/file_index.h"
#include "core/image/image_files.h"
#include "game/windows/game_button.h"
#include "game/windows/win_main_menu.h"
#include "game/windows/win_theora_plus.h"
#include "tests/core/window/theora_clips.h"
#include "tests/game/windows/screen_gl.h"
#include "tests/platform/textures/texture_fixture.h"

namespace {

constexpr const char* kMenu =
    "win_main_menu{ name = 'menu_window', x = 0, y = 0, w = 64, h = 48,\n"
    "  GameButton{ name = 'main_menu_play', x = 22, y = 19, w = 20, h = 10,\n"
    "    graphics = { 'user:play.png', 'user:play.png', 'user:play.png' } } }()\n"
    "win_theora_plus{ name = 'video_front', x = 0, y = 0, w = 64, h = 48,\n"
    "  video_file = 'videos/intro.ogv' }()\n";

class MainMenuGl : public screen_gl::ScreenGl<64, 48> {
protected:
    void SetUp() override {
        ScreenGl::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        KS50::testing_images::TImage red = KS50::testing_images::Plain(20, 10, 0);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 20; ++x) {
                red.At(x, y) = KS50::testing_images::Bgra(0, 0, 255, 255);
            }
        }
        ASSERT_TRUE(
            KS50::SavePngImage("user:play.png", red.width, red.height, red.width * 4, red.Bytes()));
        clip_ = KS50::test::MakeTheoraClip(KS50::test::Flat(KS50::test::kBlue, 4));
        KS50::RegisterMemoryFile("videos/intro.ogv", clip_.data(), clip_.size());
        OpenScreen({{win_main_menu::kTypeName, win_main_menu::ClassId()},
                    {GameButton::kTypeName, GameButton::ClassId()},
                    {win_theora_plus::kTypeName, win_theora_plus::ClassId()}});
        scripted_->script->DoLuaString(kMenu);
        menu_ = static_cast<win_main_menu*>(scripted_->screen->FindChild("menu_window", -1));
        front_ = static_cast<win_theora_plus*>(scripted_->screen->FindChild("video_front", -1));
    }
    // One frame: the windows' tasks after a movie frame's time, then the screen drawn and read
    // back at the middle of the Play button.
    std::uint32_t Frame() {
        Step(45);
        return DrawFrame()[24 * kWidth + 32];
    }
    bool PlayEnabled() {
        return menu_->FindChild("main_menu_play", -1)->HasFlags(KS50::kWindowEnabled);
    }

    std::string clip_;
    win_main_menu* menu_ = nullptr;
    win_theora_plus* front_ = nullptr;
};

int Red(std::uint32_t pixel) {
    return static_cast<int>((pixel >> 16) & 0xFF);
}
int Blue(std::uint32_t pixel) {
    return static_cast<int>(pixel & 0xFF);
}

TEST_F(MainMenuGl, ThePlayButtonShowsAndWorksOnceTheIntroductionHasStopped) {
    ASSERT_NE(menu_, nullptr);
    ASSERT_NE(front_, nullptr);
    const std::uint32_t playing = Frame();
    EXPECT_FALSE(front_->IsMovieEnded());
    EXPECT_GT(Blue(playing), 200);  // the introduction's frame over the button
    EXPECT_LT(Red(playing), 60);
    EXPECT_FALSE(PlayEnabled());
    for (int i = 0; i < 20 && !front_->IsMovieEnded(); ++i) {
        Frame();
        if (!front_->IsMovieEnded()) {
            EXPECT_FALSE(PlayEnabled()) << i;
        }
    }
    ASSERT_TRUE(front_->IsMovieEnded());
    const std::uint32_t after = Frame();
    EXPECT_GT(Red(after), 200);  // the button itself
    EXPECT_LT(Blue(after), 60);
    EXPECT_TRUE(PlayEnabled());
}

}  // namespace
