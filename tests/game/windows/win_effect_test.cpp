// Window effects as window scripts list them, driven by the effect window's own draw steps
// under a stand-in clock: the array read in order, the fade, the move, the particles' layer
// and the pause that freezes them all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script/lua_table.h"
#include "core/time/app_time.h"
#include "core/window/modal_window.h"
#include "core/window/text_control.h"
#include "game/model/frame_time.h"
#include "game/model/game_log.h"
#include "game/windows/win_base_fx.h"
#include "game/windows/win_effect.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/core/window/fake_platform_services.h"
#include "tests/core/window/scripted_screen.h"

namespace {

using KS50::TString;

// Runs effects inside a scripted window by advancing a hand-set clock and calling the window's two
// draw steps, then reads the results from the window's position, its label's alpha or the effect
// object itself. The fixture installs the clock, the log sink and the effect dispenser, all of
// them global, and takes them down again after each test. Opening a window writes its description
// to a scratch file and loads it, so the effect entries pass through the real script reader. The
// last test does without the fixture and feeds one effect its frame time directly.
int gNow = 0;
int Now() {
    return gNow;
}

struct WindowEffects : ::testing::Test {
    WindowEffects() {
        // The earlier time source is kept so that the destructor can put it back for tests that
        // run later in the same process.
        previous_ = KS50::SetAppTimeSource(&Now);
        gNow = 1000;
        game_log_console_set([this](const TString& line, int) { lines.emplace_back(line.CStr()); });
        // It has to be in place before a window is opened, as the effects are made while the
        // description is read.
        win_fx_dispenser_set(std::make_unique<somnar_win_effects>());
        scripted.manager.RegisterWindowType(win_base_fx::kTypeName, win_base_fx::ClassId());
    }
    ~WindowEffects() override {
        scripted.manager.Shutdown();
        win_fx_dispenser_set(nullptr);
        game_log_console_set(nullptr);
        KS50::SetAppTimeSource(previous_);
        // The frame times are globals that outlive the window, so they are zeroed to keep the last
        // step of one test out of the next.
        game_frame_time_set(0);
        game_raw_frame_time_set(0);
    }

    // A 300 x 200 effect window placed at (200, 100) with a text child, the given effects.
    win_base_fx* Open(const std::string& effects) {
        // The text given is pasted inside the effects array, so callers pass bare entries
        // separated by commas. Another call in the same test overwrites the file and pushes a
        // further modal on top.
        assets.Write("windows/fx.lua",
                     "win_fx{ name = 'fx', x = 200, y = 100, w = 300, h = 200, effects = {" +
                         effects +
                         "}, Text{ name = 'label', x = 0, y = 0, w = 100, h = 20 } }()\n");
        auto* modal = new KS50::TModalWindow;
        scripted.manager.PushModal(modal);
        scripted.manager.CreateWindowsFromFile(modal, "windows/fx.lua");
        return static_cast<win_base_fx*>(modal->FindChild("fx", -1));
    }
    // One frame `ms` milliseconds after the previous one.
    void Frame(win_base_fx* window, int ms) {
        // The clock moves before the draw, so this frame already counts the new milliseconds.
        gNow += ms;
        window->Draw();
        window->PostDraw();
    }
    float LabelAlpha(win_base_fx* window) {
        return static_cast<KS50::TText*>(window->FindChild("label", -1))->GetAlpha();
    }

    std::vector<std::string> lines;
    KS50::FakePlatformServices platform;
    KS50::test::TScratchAssets assets;
    // Declared after the platform services and the assets, so it is built when both exist and
    // destroyed before either.
    KS50::test::TScriptedScreen scripted;

private:
    KS50::TAppTimeSource previous_ = nullptr;
};

TEST_F(WindowEffects, EntriesAreMadeInOrderAndAnUnknownTypeIsLoggedAndSkipped) {
    win_base_fx* window = Open(
        "{ type = 'fade_in' }, { type = 'sparkle' }, { type = 'move' }, 'not a table', "
        "{ type = 'background' }");
    ASSERT_NE(window, nullptr);
    // Of the five entries, "sparkle" is skipped and reading goes on to the move, while the string
    // stops it, so the background is not made.
    ASSERT_EQ(window->effects().size(), 2u);  // the array ends at its first non-table
    EXPECT_NE(dynamic_cast<win_fx_fade_in*>(window->effects()[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<win_fx_move*>(window->effects()[1].get()), nullptr);
    // One line only: the unknown type is logged, but the end of the array at the string is not.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("sparkle"), std::string::npos);
    EXPECT_NE(lines[0].find("windows/fx.lua"), std::string::npos);
    EXPECT_EQ(window->refresh_time_get(), win_base_fx::kDefaultRefreshTime);
}

TEST_F(WindowEffects, ATwoSecondFadeIsHalfWayAfterOneSecondAndHoldsOpaqueAfterwards) {
    win_base_fx* window = Open("{ type = 'fade_in', fading_time = 2 }");
    // A frame of no length shows the starting alpha. Four of 250 ms then make one second of two,
    // 0.5, and five more reach 2.25 seconds, where the alpha stays at 1 instead of 1.125.
    Frame(window, 0);
    EXPECT_FLOAT_EQ(LabelAlpha(window), 0);
    for (int i = 0; i < 4; ++i) {
        Frame(window, 250);
    }
    EXPECT_FLOAT_EQ(LabelAlpha(window), 0.5f);
    for (int i = 0; i < 5; ++i) {
        Frame(window, 250);
    }
    EXPECT_FLOAT_EQ(LabelAlpha(window), 1);
    // The finished fade still writes the alpha on each frame, so a value set from outside lasts
    // only until the next draw.
    static_cast<KS50::TText*>(window->FindChild("label", -1))->SetAlpha(0.2f);
    Frame(window, 16);
    EXPECT_FLOAT_EQ(LabelAlpha(window), 1);  // held there
}

TEST_F(WindowEffects, TheMoveEasesInAndEndsExactlyInItsPlace) {
    win_base_fx* window = Open("{ type = 'move', moving_time = 1 }");
    Frame(window, 250);
    Frame(window, 250);
    // Half-way in time, 1 - (1 - 0.5)^2 = three quarters of the way from (0, 0) to (200, 100).
    EXPECT_EQ(window->GetRect().left, 150);
    EXPECT_EQ(window->GetRect().top, 75);
    // These bring the time to 1.06 seconds. Without a stop at the end the easing would turn back:
    // 1 - (1 - 1.06)^2 = 0.9964, or 199.28 across instead of 200.
    Frame(window, 280);
    Frame(window, 280);  // past the end
    EXPECT_EQ(window->GetRect().left, 200);
    EXPECT_EQ(window->GetRect().top, 100);
    window->SetPosition(10, 10);
    Frame(window, 16);  // a finished move stays idle
    EXPECT_EQ(window->GetRect().left, 10);
}

TEST_F(WindowEffects, ParticlesRunInTheLayerTheirEntryNames) {
    for (const bool over : {false, true}) {
        // Equal wait limits and a single position leave one possible outcome, so the values below
        // can be exact.
        win_base_fx* window =
            Open(std::string("{ type = 'particles', min_wait = 0.2, max_wait = 0.2, positions = "
                             "{ {5, 6} }, post_draw = ") +
                 (over ? "true" : "false") + " }");
        auto* burst = dynamic_cast<win_fx_particles*>(window->effects()[0].get());
        ASSERT_NE(burst, nullptr);
        EXPECT_EQ(burst->post_draw, over);
        // 300 ms is more than the wait of 0.2 seconds, so the burst is due in whichever step runs
        // the effect. Until then its x stays at -100.
        gNow += 300;
        window->Draw();  // only this step may run the effect under the children
        EXPECT_EQ(burst->spots.x, over ? -100 : 5) << over;
        window->PostDraw();
        EXPECT_EQ(burst->spots.x, 5) << over;
        EXPECT_EQ(burst->spots.y, 6) << over;
        // The new wait starts in full; the 0.1 seconds by which the old one was overrun are not
        // taken off.
        EXPECT_FLOAT_EQ(burst->wait_left, 0.2f) << over;
    }
}

TEST_F(WindowEffects, APausedWindowFreezesItsEffects) {
    win_base_fx* window = Open("{ type = 'fade_in', fading_time = 2 }, { type = 'move' }");
    Frame(window, 250);
    Frame(window, 250);
    const float alpha = LabelAlpha(window);
    const int left = window->GetRect().left;
    window->pause_set(true);
    Frame(window, 300);
    Frame(window, 300);
    EXPECT_FLOAT_EQ(LabelAlpha(window), alpha);
    EXPECT_EQ(window->GetRect().left, left);
    window->pause_set(false);
    // Half a second ran before the pause and half a second runs after it. The 600 ms spent paused
    // are left out, which gives 1 of 2 seconds, or 0.5.
    Frame(window, 250);  // counts from the last paused draw
    Frame(window, 250);
    EXPECT_FLOAT_EQ(LabelAlpha(window), 0.5f);
}

TEST(WindowEffectsAlone, ABackgroundFadesToItsDefaultAlpha) {
    KS50::test::TScratchAssets assets;
    assets.Write("fx.lua", "entry = { type = 'background', fading_time = 1 }");
    KS50::test::TScriptedScreen scripted;
    scripted.script->DoFile("fx.lua");
    KS50::TWindow window;
    win_fx_background background;
    background.fx_init(*scripted.script->GetGlobalTable("entry"), window);
    // No window draws here to set the frame time, so each fx_draw call counts as a quarter of a
    // second.
    game_frame_time_set(0.25f);
    background.fx_draw();
    // A quarter of the one-second fade gives 0.25 * 0.7 = 0.175. The four draws after it bring the
    // time to 1.25 seconds, and the alpha holds at 0.7.
    EXPECT_FLOAT_EQ(background.alpha_now(), 0.25f * 0.7f);
    for (int i = 0; i < 4; ++i) {
        background.fx_draw();
    }
    EXPECT_FLOAT_EQ(background.alpha_now(), 0.7f);
    game_frame_time_set(0);
}

}  // namespace
