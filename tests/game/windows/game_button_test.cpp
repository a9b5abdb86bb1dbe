// The game's buttons from window scripts: the hover hook, the pointer state kept in screen
// coordinates, and the sliding picture of the slide button.
#include <gtest/gtest.h>

#include "core/window/modal_window.h"
#include "game/model/frame_time.h"
#include "game/model/mouse_state.h"
#include "game/windows/game_button.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/core/window/fake_platform_services.h"
#include "tests/core/window/scripted_screen.h"

namespace {

struct GameButtons : ::testing::Test {
    GameButtons() {
        scripted.manager.RegisterWindowType(GameButton::kTypeName, GameButton::ClassId());
        scripted.manager.RegisterWindowType(GameButtonSlide::kTypeName, GameButtonSlide::ClassId());
        mouse_state::get().reset();
    }
    ~GameButtons() override {
        scripted.manager.Shutdown();
        mouse_state::get().reset();
        game_frame_time_set(0);
    }
    // Runs the description inside a window placed at (300, 200) and returns the named child.
    template <class T>
    T* Make(const std::string& description, const char* name) {
        assets.Write("windows/b.lua",
                     "Window{ name = 'holder', x = 300, y = 200, w = 400, h = 300,\n" +
                         description + "}()\n");
        auto* modal = new KS50::TModalWindow;
        scripted.manager.PushModal(modal);
        scripted.manager.CreateWindowsFromFile(modal, "windows/b.lua");
        return static_cast<T*>(modal->FindChild(name, -1));
    }
    void Frames(GameButtonSlide* button, int count, float seconds) {
        game_frame_time_set(seconds);
        for (int i = 0; i < count; ++i) {
            button->PostDraw();
        }
    }

    KS50::FakePlatformServices platform;
    KS50::test::TScratchAssets assets;
    KS50::test::TScriptedScreen scripted;
};

TEST_F(GameButtons, TheHoverHookRunsOnEveryHoverAndTakesIt) {
    auto* hooked = Make<GameButton>(
        "GameButton{ name = 'hooked', x = 10, y = 20, w = 50, h = 20,"
        " command_hover = function() hovers = (hovers or 0) + 1 end },\n"
        "GameButton{ name = 'plain', x = 100, y = 20, w = 50, h = 20 },\n",
        "hooked");
    ASSERT_NE(hooked, nullptr);
    EXPECT_TRUE(hooked->OnMouseHover({1, 1}));
    EXPECT_TRUE(hooked->OnMouseHover({2, 2}));
    EXPECT_EQ(scripted.script->GetGlobalNumber("hovers"), 2);
    auto* plain = static_cast<GameButton*>(scripted.manager.GetTopModal()->FindChild("plain", -1));
    EXPECT_FALSE(plain->OnMouseHover({1, 1}));
    // A move over a button placed away from the origin lands in screen coordinates.
    EXPECT_TRUE(hooked->OnMouseMove({5, 6}));
    EXPECT_EQ(mouse_state::get().x, 300 + 10 + 5);
    EXPECT_EQ(mouse_state::get().y, 200 + 20 + 6);
}

TEST_F(GameButtons, TheSlidePictureRestsByTheToggleStateAndSlidesOnEachPress) {
    const std::string slide =
        "GameButtonSlide{ name = 'slide', x = 10, y = 10, w = 60, h = 30, type = kToggle,"
        " on_position = {100, 40}, off_position = {200, 80}, slide_time = 1";
    auto* on = Make<GameButtonSlide>(slide + ", on = true },\n", "slide");
    ASSERT_NE(on, nullptr);
    EXPECT_TRUE(on->at_off);
    EXPECT_EQ(on->picture.x, 200);  // an "on" button shows its picture at the off position
    EXPECT_EQ(on->picture.y, 80);
    scripted.manager.PopModal();

    auto* button = Make<GameButtonSlide>(slide + " },\n", "slide");
    EXPECT_EQ(button->picture.x, 100);
    button->OnMouseDown({5, 5});
    Frames(button, 5, 0.1f);
    EXPECT_NEAR(button->picture.x, 150, 0.01);  // midway half a second in
    EXPECT_NEAR(button->picture.y, 60, 0.01);
    Frames(button, 6, 0.1f);
    EXPECT_FLOAT_EQ(button->picture.x, 200);  // at rest exactly at the other side
    EXPECT_FLOAT_EQ(button->picture.y, 80);
    button->picture.pos_set(0, 0);
    Frames(button, 1, 0.1f);
    EXPECT_EQ(button->picture.x, 0);  // at rest nothing moves it
}

TEST_F(GameButtons, APressReleasedOutsideStillSlidesButLeavesTheToggleState) {
    auto* button = Make<GameButtonSlide>(
        "GameButtonSlide{ name = 'slide', x = 10, y = 10, w = 60, h = 30, type = kToggle,"
        " on_position = {0, 0}, off_position = {50, 0}, slide_time = 0.5 },\n",
        "slide");
    button->OnMouseDown({5, 5});
    button->OnMouseUp({500, 500});  // outside the button
    EXPECT_FALSE(button->IsOn());
    Frames(button, 6, 0.1f);
    EXPECT_FLOAT_EQ(button->picture.x, 50);
}

}  // namespace
