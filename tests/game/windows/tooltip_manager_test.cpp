// The pointer tooltip's timing: the wait, the fades and their reversal, switching entities, a
// zero fade, its settings table, and the hovered entity's text and sound.
#include "game/windows/tooltip_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/script/script.h"
#include "core/sound/ogg_data_source.h"
#include "core/sound/sound_manager.h"
#include "game/model/ent_container.h"
#include "game/model/entity.h"
#include "game/model/frame_time.h"
#include "game/model/game_log.h"
#include "game/model/mouse_state.h"
#include "game/model/path_helper.h"
#include "game/model/screen_metrics.h"
#include "platform/sound_manager_data.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/services/support/running_platform.h"
#include "tools/vorbis_writer.h"

namespace {

using KS50::TString;

// Frames of 1/16 s: the timings below add up without rounding.
constexpr float kFrame = 1.0f / 16;

// A tooltip whose text the test sets, counting the fade-ins it starts.
class scripted_tip : public tooltip_manager {
public:
    // Read afresh on each update, so a test moves the pointer simply by assigning text: an empty
    // string stands for no entity, and a different string for another entity.
    TString tip_text() override { return text; }
    void tip_anchor(float& x, float& y) override { x = y = 0; }
    // Runs when the fade-in starts, not when kShown is reached, so fade_ins goes up while the
    // alpha may still be 0.
    void on_tip_shown() override { ++fade_ins; }

    TString text;
    int fade_ins = 0;
};

// Drives one scripted_tip by hand, one update() per frame of kFrame seconds. The frame time and
// the log console are global, so the constructor sets them and the destructor puts them back for
// the tests that follow.
struct Tooltip : ::testing::Test {
    Tooltip() {
        screen_metrics_set(1024, 768);
        game_frame_time_set(kFrame);
        // The callback captures this fixture, so it must be removed before the fixture dies; the
        // destructor does that while log still exists.
        game_log_console_set([this](const TString& line, int) { log.emplace_back(line.CStr()); });
    }
    ~Tooltip() override {
        game_frame_time_set(0);
        game_log_console_set(nullptr);
    }
    // Loads "tooltip_settings" as the Lua table text given ("" for none).
    void Load(tooltip_manager& tip, const std::string& table) {
        // With no table text the global stays undefined in this test's own script, which is how
        // the missing-table case is made.
        if (!table.empty()) {
            script.DoLuaString(("tooltip_settings = " + table).c_str());
        }
        tip.settings_load(script);
    }
    // Steps only the fixture's tip; a test with a tip of its own has to call update() on that one.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            tip.update();
        }
    }
    // The alpha after each of n steps.
    std::vector<float> Alphas(int n) {
        // Callers compare the whole vector with ==, without a tolerance. That works because the
        // frame and the fade are powers of two: 0.0625 / 0.25 gives exact quarters.
        std::vector<float> alphas;
        for (int i = 0; i < n; ++i) {
            tip.update();
            alphas.push_back(tip.alpha());
        }
        return alphas;
    }

    KS50::TScript script;
    scripted_tip tip;
    std::vector<std::string> log;
};

// A half-second wait and a quarter-second fade: 8 and 4 frames.
constexpr const char* kTimings = "{ waiting_time = 0.5, in_out_time = 0.25 }";

TEST_F(Tooltip, WaitsThenFadesInWithTheSoundAtTheFadeStart) {
    Load(tip, kTimings);
    tip.text = "Door";
    tip.update();  // the pointer arrives
    EXPECT_EQ(tip.state(), tooltip_manager::kWaiting);
    Steps(8);  // half a second
    EXPECT_EQ(tip.state(), tooltip_manager::kWaiting);
    EXPECT_EQ(tip.fade_ins, 0);
    tip.update();  // the step that finds the wait spent
    EXPECT_EQ(tip.state(), tooltip_manager::kFadingIn);
    EXPECT_EQ(tip.fade_ins, 1);
    EXPECT_FLOAT_EQ(tip.alpha(), 0);
    EXPECT_EQ(Alphas(4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
    tip.update();
    EXPECT_EQ(tip.state(), tooltip_manager::kShown);
    Steps(30);
    EXPECT_EQ(tip.state(), tooltip_manager::kShown);
    EXPECT_EQ(tip.fade_ins, 1);
    EXPECT_EQ(tip.shown_text(), "Door");
}

// A reversed fade must not jump to full alpha first: it returns from the alpha reached, so a short
// fade-in has an equally short fade-out.
TEST_F(Tooltip, LeavingMidFadeFadesOutFromTheAlphaReached) {
    Load(tip, kTimings);
    tip.text = "Door";
    // 1 step to start waiting, 8 to spend the wait, 1 to enter the fade at alpha 0 and 2 of
    // fading: 2 x 0.0625 / 0.25 = 0.5.
    Steps(12);  // two frames into the fade-in
    ASSERT_EQ(tip.state(), tooltip_manager::kFadingIn);
    EXPECT_FLOAT_EQ(tip.alpha(), 0.5f);
    tip.text = "";
    // The step goes on from where the fade-in would have been, then back down over the three
    // frames the fade-in took.
    EXPECT_EQ(Alphas(4), (std::vector<float>{0.75f, 0.5f, 0.25f, 0}));
    EXPECT_EQ(tip.state(), tooltip_manager::kFadingOut);
    tip.update();
    EXPECT_EQ(tip.state(), tooltip_manager::kHidden);
    EXPECT_EQ(tip.fade_ins, 1);
}

TEST_F(Tooltip, LeavingAShownTipFadesItOutOverTheWholeFade) {
    Load(tip, kTimings);
    tip.text = "Door";
    // The fewest steps to kShown with kTimings: 1 to start waiting, 8 of wait, 1 to enter the
    // fade, 4 of fading and 1 that finds the fade done.
    Steps(15);
    ASSERT_EQ(tip.state(), tooltip_manager::kShown);
    tip.text = "";
    // Five values for a four-frame fade: the step that notices the empty text still gives alpha 1,
    // and only the next four bring it down. One more update then finds the fade spent and hides
    // the tip.
    EXPECT_EQ(Alphas(5), (std::vector<float>{1, 0.75f, 0.5f, 0.25f, 0}));
    tip.update();
    EXPECT_EQ(tip.state(), tooltip_manager::kHidden);
}

// An empty text during the wait hides the tip in a single step, with no fade-out state between.
// Changing to another text takes a different path, through kFadingOut.
TEST_F(Tooltip, LeavingWhileWaitingShowsNothing) {
    Load(tip, kTimings);
    tip.text = "Door";
    Steps(5);
    tip.text = "";
    tip.update();
    EXPECT_EQ(tip.state(), tooltip_manager::kHidden);
    Steps(20);
    EXPECT_EQ(tip.state(), tooltip_manager::kHidden);
    EXPECT_EQ(tip.fade_ins, 0);
    EXPECT_TRUE(tip.shown_text().IsEmpty());
}

TEST_F(Tooltip, ASecondEntityWaitsUntilTheFirstTipHasFadedOut) {
    Load(tip, kTimings);
    tip.text = "Door";
    Steps(15);
    ASSERT_EQ(tip.state(), tooltip_manager::kShown);
    tip.text = "Lamp";
    EXPECT_EQ(Alphas(5), (std::vector<float>{1, 0.75f, 0.5f, 0.25f, 0}));
    EXPECT_EQ(tip.shown_text(), "Door");  // the old text fades, never the new one
    tip.update();
    EXPECT_EQ(tip.state(), tooltip_manager::kHidden);
    // Hiding and starting the next wait are separate steps, so there is one fully hidden frame
    // between two tips; the new text is taken up only here.
    tip.update();
    EXPECT_EQ(tip.state(), tooltip_manager::kWaiting);
    EXPECT_EQ(tip.shown_text(), "Lamp");
    // 8 steps spend the new wait and the ninth starts the fade-in, which counts as a second one.
    Steps(9);
    EXPECT_EQ(tip.state(), tooltip_manager::kFadingIn);
    EXPECT_EQ(tip.fade_ins, 2);
}

TEST_F(Tooltip, ASwitchDuringTheWaitRunsOutTheWaitUnseen) {
    Load(tip, kTimings);
    tip.text = "Door";
    Steps(5);  // 0.25 s of the wait left
    tip.text = "Lamp";
    tip.update();
    EXPECT_EQ(tip.state(), tooltip_manager::kFadingOut);
    // The switching step also uses up a frame: 0.25 - 0.0625 = 0.1875. What is left of the wait
    // becomes the length of the fade-out state.
    EXPECT_FLOAT_EQ(tip.timer(), 0.1875f);
    // The waiting tip never faded in: its fade-out is not drawn, however long the wait left.
    EXPECT_FLOAT_EQ(tip.alpha(), 0);
    // Three steps bring 0.1875 down to 0 and the fourth finds it spent and hides the tip.
    Steps(4);
    EXPECT_EQ(tip.state(), tooltip_manager::kHidden);
    tip.update();
    EXPECT_EQ(tip.shown_text(), "Lamp");
    EXPECT_EQ(tip.fade_ins, 0);
}

// With no fade length to divide by, the alpha has to be 1 in both fading states. The states are
// still passed through, each for one step, so the fade-in hook runs as usual; a negative length
// behaves like zero.
TEST_F(Tooltip, AFadeOfZeroOrLessShowsAndHidesAtFullAlpha) {
    for (const char* fade : {"0", "-1"}) {
        scripted_tip zero;
        Load(zero, std::string("{ waiting_time = 0, in_out_time = ") + fade + " }");
        zero.text = "Door";
        zero.update();
        zero.update();
        EXPECT_EQ(zero.state(), tooltip_manager::kFadingIn) << fade;
        EXPECT_EQ(zero.alpha(), 1) << fade;
        EXPECT_EQ(zero.fade_ins, 1) << fade;
        zero.update();
        EXPECT_EQ(zero.state(), tooltip_manager::kShown) << fade;
        zero.text = "";
        zero.update();
        EXPECT_EQ(zero.state(), tooltip_manager::kFadingOut) << fade;
        EXPECT_EQ(zero.alpha(), 1) << fade;
        zero.update();
        EXPECT_EQ(zero.state(), tooltip_manager::kHidden) << fade;
    }
}

TEST_F(Tooltip, ResetHidesAtOnce) {
    Load(tip, kTimings);
    tip.text = "Door";
    Steps(15);
    tip.reset();
    EXPECT_EQ(tip.state(), tooltip_manager::kHidden);
    EXPECT_TRUE(tip.shown_text().IsEmpty());
    tip.update();  // the pointer still rests there: a new wait
    EXPECT_EQ(tip.state(), tooltip_manager::kWaiting);
}

TEST_F(Tooltip, SettingsAreTruncatedAndMissingOnesKeepTheirDefaults) {
    // Truncation goes toward zero, so -3.5 becomes -3 and not -4. The times stay fractional.
    Load(tip, "{ dx_from_mouse_r = 12.9, dx_from_mouse_l = -3.5, dy = 40.7, waiting_time = 0.75 }");
    const tooltip_manager::settings& s = tip.settings_get();
    EXPECT_EQ(s.dx_from_mouse_r, 12);
    EXPECT_EQ(s.dx_from_mouse_l, -3);
    EXPECT_EQ(s.dy, 40);
    EXPECT_EQ(s.dy_from_mouse, 0);
    EXPECT_EQ(s.sombra_diff, 1);
    EXPECT_EQ(s.font_size, 20);
    EXPECT_FLOAT_EQ(s.in_out_time, 0);
    // Loading also primes the timer with the wait, before any update.
    EXPECT_FLOAT_EQ(tip.timer(), 0.75f);
    // Keys absent from a table that exists are not reported; only a missing table is.
    EXPECT_TRUE(log.empty());
}

TEST_F(Tooltip, WithoutTheTableTheDefaultsHoldAndOneLineIsLogged) {
    Load(tip, "");
    EXPECT_EQ(tip.settings_get().sombra_diff, 1);
    EXPECT_EQ(tip.settings_get().font_size, 20);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "tooltips: No table tooltip_settings: the tooltips keep their defaults"}));
    tip.text = "Door";
    // Each state still takes a step: waiting, fading in, shown.
    Steps(3);  // no wait, no fade: shown at once
    EXPECT_EQ(tip.state(), tooltip_manager::kShown);
    EXPECT_EQ(log.size(), 1u);
}

// A 20 x 20 entity with a tooltip, picked by the container under the pointer.
struct tipped_entity : ent_2d {
    // The position is the middle of the box: the lamp at (300, 100) reaches about 10 to each side,
    // which is why a pointer at (305, 95) hits it.
    tipped_entity(float px, float py, const char* text) {
        pos_set(px, py);
        size_set(20, 20);
        clickable = true;
        tooltip = text;
    }
};

// Runs the entity tooltip against a real container, a scratch assets folder and a sound manager.
// PointAt sets what is hovered, and the tip reads it back from the container.
struct EntityTooltip : ::testing::Test {
    EntityTooltip() {
        KS50::TFileSystemRoots roots;
        roots.working = roots.assets = roots.user = files.Path().c_str();
        KS50::SetFileSystemRoots(roots);
        path_helper::reset();
        // The decoder and the data factory are registered before the sound manager is made and
        // before settings load a sound.
        KS50::RegisterOggDataSourceBuilder();
        KS50::TSoundManager::SetDataFactory(&KS50::TAudioSoundManagerData::Create);
        sounds = std::make_unique<KS50::TSoundManager>();
        files.Write(
            "sounds/tip.ogg",
            vorbis_writer::Encode(vorbis_writer::Tone(0.2, 1, 8000, 440.0, 0.1), 1, 8000, 0.0f));
        game_frame_time_set(kFrame);
        mouse_state::get().reset();
        // The container is given the addresses of fixture members. The lamp joins the same layer,
        // the first one, by its index 0.
        container.entity_add(container.layer_add(nullptr), &door);
        container.entity_add(0, &lamp);
    }
    ~EntityTooltip() override {
        // Order matters: the entities leave the container first, then the tip lets go of its
        // sounds while the sound manager still exists. The tip is a member and outlives
        // sounds.reset().
        container.layer_clear(0);
        tip.reset();
        tip.sound().clear();
        sounds.reset();
        KS50::TSoundManager::SetDataFactory(nullptr);
        game_frame_time_set(0);
        mouse_state::get().reset();
        path_helper::reset();
    }
    void PointAt(float x, float y) {
        // The pointer moves before the container updates; the other way round the hover would
        // still be that of the old position.
        mouse_state::get().move(x, y);
        container.update();
    }

    KS50::test::TRunningPlatform running;
    KS50::test::TScratchAssets files;
    KS50::TAssetManager assets;
    std::unique_ptr<KS50::TSoundManager> sounds;
    KS50::TScript script;
    ent_container container;
    tipped_entity door{100, 100, "Door"};
    tipped_entity lamp{300, 100, "Lamp"};
    // Declared after the container it is given, so it is built later and destroyed earlier.
    tooltip_manager_entity tip{&container};
};

TEST_F(EntityTooltip, TheHoveredEntityGivesTheTextAndTheFadeInPlaysTheSound) {
    script.DoLuaString(
        "tooltip_settings = { waiting_time = 0.125, in_out_time = 0.125, "
        "sound = 'tip.ogg' }");
    tip.settings_load(script);
    // The settings name only 'tip.ogg' while the file lies under sounds/, so one variant shows
    // that the folder was supplied by the loading.
    ASSERT_EQ(tip.sound().variant_count(), 1u);
    PointAt(500, 500);
    EXPECT_TRUE(tip.tip_text().IsEmpty());
    PointAt(305, 95);
    EXPECT_EQ(tip.tip_text(), "Lamp");
    float x = 0;
    float y = 0;
    tip.tip_anchor(x, y);
    // The anchor is the entity's own position, 300, and not the pointer's 305.
    EXPECT_FLOAT_EQ(x, 300);
    // A wait of 0.125 s is two frames: one step starts it and two spend it, all silent. The fourth
    // step enters the fade and starts the sound.
    for (int i = 0; i < 3; ++i) {
        tip.update();
        EXPECT_FALSE(tip.sound().current()) << i;
    }
    tip.update();
    EXPECT_EQ(tip.state(), tooltip_manager::kFadingIn);
    EXPECT_TRUE(tip.sound().current());
}

TEST(TooltipWithoutSource, ShowsNothing) {
    tooltip_manager_entity tip;
    tip.update();
    EXPECT_EQ(tip.state(), tooltip_manager::kHidden);
    // Starting from 1 shows that tip_anchor writes zeros when there is no container, rather than
    // leaving its arguments untouched.
    float x = 1;
    float y = 1;
    tip.tip_anchor(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

}  // namespace
