// The diary button on a real game board: its polygon, the pointer's notices turned into one
// animation run and one sound, the attention effect, the messages (skipped on hard, the delay
// after which the diary opens by itself) and the diary opened over the game.
#include "game/windows/diary_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/assets/asset_manager.h"
#include "core/script/script.h"
#include "core/settings/settings.h"
#include "core/sound/ogg_data_source.h"
#include "core/sound/sound_manager.h"
#include "core/window/modal_window.h"
#include "game/flow/game_board.h"
#include "game/flow/game_vars.h"
#include "game/flow/profiles.h"
#include "game/model/ent_container.h"
#include "game/model/frame_time.h"
#include "game/model/mouse_state.h"
#include "game/model/path_helper.h"
#include "services/game_state/game_state.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/core/window/scripted_screen.h"
#include "tests/services/support/running_platform.h"
#include "tools/vorbis_writer.h"

namespace {

using KS50::TString;

// Each edge of the square belongs to one side only: x and y both run from 0 up to but not
// including 100. So (0, 50) and (50, 0) hit while (100, 50) and (50, 100) miss, and two areas
// sharing an edge would never both take a point on it.
TEST(DiaryButton, ThePolygonTakesItsInsideAndItsLowerAndLeftEdges) {
    diary_button button;
    EXPECT_TRUE(button.clickable);
    EXPECT_FALSE(button.hit_test(0, 0)) << "no polygon, nothing inside";
    button.area = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    struct Case {
        float x, y;
        bool inside;
    } cases[] = {
        {50, 50, true},   {50, 0, true},   {0, 50, true},      {50, 100, false},
        {100, 50, false}, {-1, 50, false}, {50, -0.5f, false}, {99.9f, 99.9f, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(button.hit_test(c.x, c.y), c.inside) << c.x << ", " << c.y;
    }
    // A concave outline: the notch between its two arms is outside.
    button.area = {{0, 0}, {30, 0}, {30, 60}, {70, 60}, {70, 0}, {100, 0}, {100, 100}, {0, 100}};
    // A test against the bounding box would take all three points. (15, 30) is in the left arm,
    // (50, 30) in the notch, which spans x 30 to 70 above y 60, and (50, 80) in the base that
    // joins the arms.
    EXPECT_TRUE(button.hit_test(15, 30));
    EXPECT_FALSE(button.hit_test(50, 30));
    EXPECT_TRUE(button.hit_test(50, 80));
}

// The board made by the game (with the diary manager installed) over a window manager, its
// script holding "diary_button", and a sound manager whose voices count the sounds played.
struct DiaryWorld : ::testing::Test {
    DiaryWorld() {
        // This must come before a board is made: Build casts the board's diary to diary_manager,
        // which works only when the board was given that type.
        diary_manager::install();
        // The game's own folder before the scenes' ones, as start-up makes it.
        path_helper::reset();
        path_helper::init();
        const std::string tone =
            vorbis_writer::Encode(vorbis_writer::Tone(0.2, 1, 22050, 440.0, 0.5), 1, 22050);
        // One tone serves under all four names, because the tests count voices and do not compare
        // what is heard. The names must match those in the diary_button table below.
        for (const char* name : {"hover", "click", "beep", "fx"}) {
            assets.Write(std::string("sounds/diary_") + name + ".ogg", tone);
        }
        // A single named window stands for the diary; DiaryShown looks it up by this name, so the
        // two must change together.
        assets.Write(diary_manager::kScript,
                     "Window{ name = 'diary_device', x = 0, y = 0, w = 1024, h = 768 }()\n");
        KS50::RegisterOggDataSourceBuilder();
        loader.FlushReleaseList();
        // The tests' arithmetic rests on these values: a message waits 1 s with a beep every 0.25
        // s, and the effect takes 0.5 s each way. The area spans x 0 to 120 and y 650 to 760, so
        // (60, 700) and (10, 755) are on the button and (500, 300) is off it.
        scripted.script->DoLuaString(
            "diary_button = { x = 60, y = 700, anim_speed = 10,"
            " hover_sound = 'diary_hover.ogg', click_sound = 'diary_click.ogg',"
            " area = { {0, 650}, {120, 650}, {120, 760}, {0, 760} },"
            " fx_sound = 'diary_fx.ogg', fx_rise_time = 0.5, fx_fall_time = 0.5,"
            " message_ipad_time = 1, message_bip_snd = 'diary_beep.ogg',"
            " message_bip_time = 0.25 }");
    }
    ~DiaryWorld() override {
        // Some tests end with the diary still open, so every modal window above the screen is
        // popped and destroyed before the board goes.
        while (scripted.manager.GetTopModal() != scripted.screen) {
            scripted.manager.PopModal();
        }
        scripted.manager.FlushPendingDestroys();
        game.reset();
        sounds.KillGroup(KS50::TSoundManager::kAllGroups);
        loader.StopLoader();
        diary_manager::uninstall();
        path_helper::reset();
        // The frame time, pointer, profiles and game variables are shared by the whole process;
        // left as they are, they would leak into the next test.
        game_frame_time_set(0);
        mouse_state::get().reset();
        profiles::clear();
        game_vars::get().clear();
    }

    // The enabled setting and the layer are put in place before setup, so the diary starts in the
    // wanted state and its button has a layer to join. A second call replaces the board, and
    // `diary` then points to the new one's manager.
    void Build(bool enabled) {
        profiles::set_user_int("diary_enabled", enabled ? 1 : 0);
        game = std::make_unique<game_board>();
        game->ui_layer = &layer;
        game->setup("game", "lv");
        diary = dynamic_cast<diary_manager*>(&game->diary());
        ASSERT_NE(diary, nullptr);
    }
    // One frame of `seconds`: the pointer's pick, then the manager's step.
    void Frame(float seconds = 0.1f) {
        // The order matters: the time is set for both steps, and the layer's pick gives the button
        // its notices before the manager acts on them, so a move shows its effect within the same
        // frame.
        game_frame_time_set(seconds);
        layer.update();
        diary->update();
    }
    void Point(float x, float y) { mouse_state::get().move(x, y); }
    // The press is held through exactly one frame so that the layer can see it. That frame's 0.1 s
    // counts towards any delay that is running.
    void Click(int x, int y) {
        Point(float(x), float(y));
        mouse_state::get().left_press(x, y);
        Frame();
        mouse_state::get().left_release();
    }
    // Tests take this count first and compare the difference, so sounds started earlier do not
    // matter.
    size_t Voices() { return sounds.GetInstanceCount(); }
    // The modal window's name alone is not enough: the device window inside it proves that the
    // diary's script ran.
    bool DiaryShown() {
        KS50::TModalWindow* top = scripted.manager.GetTopModal();
        return top != scripted.screen && top->GetName() == game_board::kDiaryModal &&
               top->FindChild("diary_device", -1) != nullptr;
    }
    // The count is kept as text and is empty, not "0", until the first visit.
    TString Visits() { return KS50::TGameState::Get()->GetValue("DiaryVisits"); }

    KS50::test::TRunningPlatform platform;
    KS50::test::TScratchAssets assets;
    KS50::test::TScriptedScreen scripted;
    KS50::TSoundManager sounds{nullptr, false};
    KS50::TAssetManager loader;
    ent_container layer;
    std::unique_ptr<game_board> game;
    diary_manager* diary = nullptr;
};

TEST_F(DiaryWorld, HoveringForSeveralFramesPlaysOnceAndLeavingPlaysBack) {
    Build(true);
    EXPECT_EQ(diary->button.area.size(), 4u);
    const size_t quiet = Voices();
    Point(60, 700);
    for (int i = 0; i < 5; ++i) {
        Frame();
    }
    EXPECT_EQ(Voices(), quiet + 1);
    // Five frames make 0.5 s, in which the animation may already have reached its end, so either
    // state is right.
    EXPECT_TRUE(diary->animation.anim.playing || diary->animation.anim.completed);
    EXPECT_FALSE(diary->animation.anim.backward);
    Point(500, 300);
    Frame();
    Frame();
    EXPECT_EQ(Voices(), quiet + 2);
    EXPECT_TRUE(diary->animation.anim.backward);
}

TEST_F(DiaryWorld, EnteringAndLeavingBetweenTwoFramesPlaysNothing) {
    Build(true);
    Frame();
    const size_t quiet = Voices();
    // The notices are given directly because the layer picks only once a frame and could not
    // deliver both in between. They take effect in the manager's update, where the pair cancels
    // out.
    diary->hover_on();
    diary->hover_off();
    Frame();
    EXPECT_EQ(Voices(), quiet);
    EXPECT_FALSE(diary->animation.anim.playing);
}

TEST_F(DiaryWorld, TheEffectRisesThenFallsAndPlaysTheButtonBothWays) {
    Build(true);
    const size_t quiet = Voices();
    game->script_get()->DoLuaString("diary_effect()");
    EXPECT_TRUE(diary->effect_running);
    EXPECT_TRUE(diary->particles.active);
    // With steps of 0.3 s the checks fall at 0.3 (rising), 0.6 (rise over), 0.9 (falling) and 1.2
    // s (fall over), clear of the limits at 0.5 and 1.0 s.
    Frame(0.3f);
    EXPECT_FALSE(diary->animation.anim.backward);
    EXPECT_EQ(Voices(), quiet + 2) << "the effect's sound and the hover's";
    Frame(0.3f);  // the rise is over
    EXPECT_FALSE(diary->particles.active);
    EXPECT_TRUE(diary->effect_running);
    Frame(0.3f);
    EXPECT_TRUE(diary->animation.anim.backward);
    Frame(0.3f);  // and the fall
    EXPECT_FALSE(diary->effect_running);
}

TEST_F(DiaryWorld, AMessageSkippedOnHardIsStoredOtherwise) {
    struct Case {
        int diff_hard;
        bool skip_on_hard, stored;
    } cases[] = {{0, true, true}, {1, true, false}, {1, false, true}, {2, false, true}};
    // Only the second case, diff_hard 1 with skipping asked for, drops the message. A stored
    // message also starts the delay; a dropped one must not.
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.diff_hard) + (c.skip_on_hard ? " skip" : "");
        profiles::set_user_int("diff_hard", c.diff_hard);
        Build(true);
        // The variables outlive the board, so without this the first case's "t_lamp" would make
        // the second look stored.
        game_vars::get().incoming_message = TString();
        diary->message_set("t_lamp", c.skip_on_hard);
        EXPECT_EQ(game_vars::get().incoming_message == "t_lamp", c.stored) << what;
        EXPECT_EQ(diary->message_delay.running(), c.stored) << what;
    }
}

TEST_F(DiaryWorld, AClickDuringTheDelayIsIgnoredThenTheDiaryOpensByItselfOnce) {
    Build(true);
    game->script_get()->DoLuaString("diary_message('letter', false)");
    EXPECT_STREQ(game_vars::get().incoming_message.CStr(), "letter");
    const size_t quiet = Voices();
    Click(60, 700);
    EXPECT_FALSE(DiaryShown());
    EXPECT_STREQ(Visits().CStr(), "");
    // At least one, not exactly one, since the click also brings the pointer onto the button,
    // which has a sound of its own.
    EXPECT_GE(Voices(), quiet + 1) << "the beep";
    // 0.25 s a beep: four in the second the delay lasts.
    for (int i = 0; i < 8; ++i) {
        Frame();
    }
    EXPECT_FALSE(DiaryShown());
    // The click's frame and the eight after it make 0.9 s. Ten steps of 0.1 may round to just
    // under 1 s, so two more frames run before the check.
    Frame();
    Frame();
    EXPECT_TRUE(DiaryShown());
    // One visit: the ignored click was not counted.
    EXPECT_STREQ(Visits().CStr(), "1");
    EXPECT_FALSE(diary->message_delay.running());
    // Once open, the board's end of play closes it by its name.
    game->unregister_script();
    EXPECT_EQ(scripted.manager.GetTopModal(), scripted.screen);
}

TEST_F(DiaryWorld, WithABeepTimeOfZeroEveryFrameBeepsAndTheDotIsClear) {
    // The table is changed before Build because the board's setup reads it.
    scripted.script->DoLuaString("diary_button.message_bip_time = 0");
    Build(true);
    diary->message_set("letter", false);
    const size_t quiet = Voices();
    for (int i = 1; i <= 3; ++i) {
        Frame();
        diary->draw();
        // The pointer never moves here, so no hover sound joins the count, and three frames end
        // well before the 1 s delay opens the diary.
        EXPECT_EQ(Voices(), quiet + size_t(i));
        EXPECT_EQ(diary->beep_picture.alpha, 0.0f);
    }
}

TEST_F(DiaryWorld, AClickOpensTheDiaryAndCountsAVisit) {
    Build(true);
    // A point near the area's corner, far from the button's own position, shows that the whole
    // polygon takes the click. With no message waiting, the diary opens in that same frame.
    Click(10, 755);
    EXPECT_TRUE(DiaryShown());
    EXPECT_STREQ(Visits().CStr(), "1");
}

TEST_F(DiaryWorld, InactiveItIgnoresThePointerTheClickAndItsMessage) {
    Build(false);
    EXPECT_FALSE(diary->active);
    const size_t quiet = Voices();
    diary->message_set("letter", false);
    Point(60, 700);
    Frame();
    Click(60, 700);
    // With the two frames before, this makes 1.4 s, longer than the 1 s delay, so a delay still
    // running shows that its time stood still.
    for (int i = 0; i < 12; ++i) {
        Frame();
    }
    EXPECT_EQ(Voices(), quiet);
    EXPECT_FALSE(diary->animation.anim.playing);
    EXPECT_TRUE(diary->message_delay.running()) << "its time does not pass either";
    EXPECT_FALSE(DiaryShown());
    EXPECT_STREQ(Visits().CStr(), "");
    // Enabled, the pointer already over it plays once, and the waiting message still opens
    // the diary when its delay is over.
    game->script_get()->DoLuaString("diary_enable(true)");
    // The full second starts to pass only now, and twelve frames make 1.2 s.
    for (int i = 0; i < 12; ++i) {
        Frame();
    }
    EXPECT_TRUE(DiaryShown());
}

TEST_F(DiaryWorld, WithoutItsScriptOrWithABrokenOneTheDiaryStaysClosed) {
    Build(true);
    assets.Write(diary_manager::kScript, "error('broken')\n");
    Click(60, 700);
    // A failed opening must leave the screen on top; an empty modal window left there would keep
    // input from the game.
    EXPECT_EQ(scripted.manager.GetTopModal(), scripted.screen);
    std::filesystem::remove(assets.File(diary_manager::kScript));
    assets.Write("windows/placeholder.txt", "");
    Click(60, 700);
    EXPECT_EQ(scripted.manager.GetTopModal(), scripted.screen);
    scripted.manager.FlushPendingDestroys();
}

TEST_F(DiaryWorld, TheButtonLeavesTheLayerWithTheBoardAndJoinsItOnceOnly) {
    Build(true);
    // Registering again must not add the button twice: a second entry would stay in the layer
    // after the board took one out.
    game->register_script();
    Point(60, 700);
    layer.update();
    EXPECT_EQ(layer.hovered_get(), &diary->button);
    game.reset();
    // The layer outlives the board, so it must have dropped both the button and its hovered
    // pointer by now, or this update would reach a destroyed object.
    layer.update();
    EXPECT_EQ(layer.hovered_get(), nullptr);
}

}  // namespace
