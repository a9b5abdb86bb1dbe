// The options window from its description over a sound manager on SDL's dummy driver: the
// toggles and sliders bound to the options record, a refused display switch, sliders moved
// while muted, released, and dragged for the first time, and the globals gone with the window.
#include "game/windows/win_options.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/sound/ogg_data_source.h"
#include "core/sound/sound_manager.h"
#include "core/window/button.h"
#include "core/window/image_control.h"
#include "game/flow/game_options.h"
#include "game/flow/profiles.h"
#include "game/model/object_sound.h"
#include "game/model/path_helper.h"
#include "game/windows/game_entry.h"
#include "platform/sound_manager_data.h"
#include "services/game_state/game_state.h"
#include "tests/core/window/controls_fixture.h"
#include "tests/services/support/running_platform.h"
#include "tools/vorbis_writer.h"

namespace {

// A display that records the switches asked of it and refuses full screen when told to.
struct fake_display final : options_display {
    // The request is recorded before it is answered, so refused switches appear in asked too.
    bool set_full_screen(bool on) override {
        asked.push_back(on);
        return accept;
    }
    // Reports one fixed mode, whatever was set before. Letterbox is false here, so an " aspect" in
    // the log can only come from the caller's new flag.
    void display_mode(int* width, int* height, bool* full_screen, bool* letterbox,
                      int* multisample) override {
        *width = 800;
        *height = 600;
        *full_screen = true;
        *letterbox = false;
        *multisample = 2;
    }
    // Keeps each mode as one line of text: 800, 600, true, true, 2 becomes "800x600 full aspect
    // ms2".
    void display_mode_set(int width, int height, bool full_screen, bool letterbox,
                          int multisample) override {
        modes.push_back(std::to_string(width) + "x" + std::to_string(height) +
                        (full_screen ? " full" : " window") + (letterbox ? " aspect" : "") + " ms" +
                        std::to_string(multisample));
    }
    bool accept = true;
    std::vector<bool> asked;
    std::vector<std::string> modes;
};

// Moves and releases are kept apart, because a release is reported even when the value has not
// changed.
struct recording_callback final : slide_callback {
    void value_set(float value) override { values.push_back(value); }
    void released(float value) override { releases.push_back(value); }
    std::vector<float> values;
    std::vector<float> releases;
};

// Only the sound slider carries a scale, so the opening test can show that the window replaces it
// with 1. The rails are 220 wide, which the arithmetic of Drag() depends on.
constexpr const char* kScript =
    "win_options{ name = 'options', w = 600, h = 400,\n"
    "  Button{ name = 'options_fullscreen', type = 1, w = 10, h = 10 },\n"
    "  Button{ name = 'options_mute', type = 1, w = 10, h = 10 },\n"
    "  Button{ name = 'options_custom_cursor', type = 1, w = 10, h = 10 },\n"
    "  Button{ name = 'options_aspect', type = 1, w = 10, h = 10 },\n"
    "  win_slide{ name = 'sound_slide', x = 0, y = 100, w = 220, h = 20,\n"
    "             sliderimage = 'knob.png', scale = 3 },\n"
    "  win_slide{ name = 'music_slide', x = 0, y = 200, w = 220, h = 20,\n"
    "             sliderimage = 'knob.png' } }()\n";

struct Options : ::testing::Test {
    Options() {
        for (const game_window_type& type : game_window_types()) {
            dialog.manager.RegisterWindowType(type.type_name, type.class_id);
        }
        KS50::TFileSystemRoots roots;
        roots.working = roots.assets = roots.user = dialog.files.Path().c_str();
        KS50::SetFileSystemRoots(roots);
        // Registered under the name the script uses, so the sliders get a knob of known width
        // without a picture file.
        KS50::TAssetManager::Get()->RegisterAsset("knob.png", knob, false);
        path_helper::reset();
        KS50::RegisterOggDataSourceBuilder();
        KS50::TSoundManager::SetDataFactory(&KS50::TAudioSoundManagerData::Create);
        // No sound thread: it would drop a feedback voice that played to its end before the
        // test counts it.
        sounds =
            std::make_unique<KS50::TSoundManager>(KS50::TAudioSoundManagerData::Create(), false);
        // Written after the roots point at the scratch folder and before a window opens, so that
        // the effects slider finds a sound to play. The rate of 8000 is given to both the tone and
        // the encoder and must agree.
        dialog.files.Write(
            sound_slide_callback::kFeedbackSound,
            vorbis_writer::Encode(vorbis_writer::Tone(0.2, 1, 8000, 440.0, 0.1), 1, 8000, 0.0f));
        options_display::set(&display);
        // Since options refers to the shared record, this puts the global options back to their
        // defaults. A test then sets its own values before calling OpenOptions().
        options = game_options();
    }
    ~Options() override {
        // The windows go first, because closing the options window saves the options and its
        // sliders work on the sound manager. The display, the sounds and the shared records are
        // cleared only afterwards.
        dialog.manager.Shutdown();
        options_display::set(nullptr);
        sounds.reset();
        KS50::TSoundManager::SetDataFactory(nullptr);
        options = game_options();
        profiles::clear();
    }
    win_options* OpenOptions() {
        dialog.Run(kScript);
        return dialog.Find<win_options>("options");
    }
    win_slide* Slider(const char* name) { return dialog.Find<win_slide>(name); }
    // Drags the knob (20 wide on a 220 rail: 200 pixels of travel) from its place by dx.
    static void Drag(win_slide* slider, int dx) {
        // A failed assertion here leaves only Drag(); the calling test carries on.
        ASSERT_NE(slider->GetKnob(), nullptr);
        ASSERT_NE(slider->GetKnob()->GetTexture(), nullptr);
        const KS50::TRect knob = slider->GetKnob()->GetRect();
        // The press lands five pixels inside the knob, so a drag of 0 holds it without moving it.
        // A dx of 50 changes the value by 50 / 200 = 0.25.
        const KS50::TPoint grab{knob.left + 5, 5};
        slider->OnMouseDown(grab);
        slider->OnMouseMove(KS50::TPoint{grab.x + dx, 5});
        slider->OnMouseUp(KS50::TPoint{grab.x + dx, 5});
    }
    float Group(int group) { return sounds->GetVolume(group); }

    // An application object first, for the game-state registry; its asset manager is the one
    // that keeps the knob's picture.
    KS50::test::TRunningPlatform running;
    KS50::test::TControlDialog dialog;
    std::shared_ptr<KS50::test::TPicture> knob =
        std::make_shared<KS50::test::TPicture>("knob.png", 20, 16, false);
    std::unique_ptr<KS50::TSoundManager> sounds;
    fake_display display;
    // A reference to the single shared record and not a copy, so the tests see what the window
    // writes.
    game_options& options = game_options::get();
};

TEST_F(Options, OpeningBindsTheTogglesAndSlidersToTheOptions) {
    options.full_screen = false;
    options.mute = true;
    options.custom_cursor = true;
    // The two levels differ, so sliders bound to each other's option would be noticed.
    options.sfx_level = 0.25f;
    options.music_level = 0.75f;
    options.preserve_aspect = true;
    OpenOptions();
    EXPECT_FALSE(dialog.Find<KS50::TButton>("options_fullscreen")->IsOn());
    EXPECT_TRUE(dialog.Find<KS50::TButton>("options_mute")->IsOn());
    EXPECT_TRUE(dialog.Find<KS50::TButton>("options_custom_cursor")->IsOn());
    EXPECT_TRUE(dialog.Find<KS50::TButton>("options_aspect")->IsOn());
    EXPECT_FLOAT_EQ(Slider("sound_slide")->GetValue(), 0.25f);
    EXPECT_FLOAT_EQ(Slider("music_slide")->GetValue(), 0.75f);
    EXPECT_FLOAT_EQ(Slider("sound_slide")->GetScale(), 1.0f);  // the attribute is overridden
    ASSERT_NE(KS50::TGameState::Get(), nullptr);
    // The published state follows the option, not the display, which reports full screen in this
    // fixture.
    EXPECT_EQ(KS50::TGameState::Get()->GetValue("FullScreenMode"), "0");
}

TEST_F(Options, ARefusedFullScreenChangesNothing) {
    options.full_screen = false;
    OpenOptions();
    display.accept = false;
    // A refusal must leave both the option and the game state as they were, and the Lua function
    // returns false.
    dialog.Run("result = switch_fullscreen() and 1 or 0");
    EXPECT_EQ(dialog.script->GetGlobalNumber("result"), 0);
    EXPECT_FALSE(options.full_screen);
    EXPECT_EQ(KS50::TGameState::Get()->GetValue("FullScreenMode"), "0");
    display.accept = true;
    dialog.Run("result = switch_fullscreen() and 1 or 0");
    EXPECT_EQ(dialog.script->GetGlobalNumber("result"), 1);
    EXPECT_TRUE(options.full_screen);
    EXPECT_EQ(KS50::TGameState::Get()->GetValue("FullScreenMode"), "1");
    // Both requests ask for true: the refused one left the option off, so the second switch tries
    // the same change again.
    EXPECT_EQ(display.asked, (std::vector<bool>{true, true}));
    // The aspect switch sets the same mode again with the new flag.
    dialog.Run("switch_aspect()");
    EXPECT_TRUE(options.preserve_aspect);
    // A single entry shows that switching full screen did not go through display_mode_set(). The
    // size and multisampling are those display_mode() reported.
    EXPECT_EQ(display.modes, std::vector<std::string>{"800x600 full aspect ms2"});
}

TEST_F(Options, ASliderMovedWhileMutedStoresTheLevelAndStaysSilent) {
    options.sfx_level = 0.5f;
    options.mute = false;
    OpenOptions();
    dialog.Run("switch_mute()");
    EXPECT_TRUE(options.mute);
    // Muting works through the volume of all groups, so the level chosen for each group can be
    // kept.
    EXPECT_FLOAT_EQ(sounds->GetVolume(KS50::TSoundManager::kAllGroups), 0.0f);
    Drag(Slider("sound_slide"), 50);  // 0.5 + 50 / 200
    EXPECT_FLOAT_EQ(options.sfx_level, 0.75f);
    // The stored level follows the knob while the effective one stays at 0. Switching mute off
    // then applies the new 0.75 to the effects group.
    EXPECT_FLOAT_EQ(options.sfx_effective, 0.0f);
    dialog.Run("switch_mute()");
    EXPECT_FLOAT_EQ(Group(game_options::kEffectsGroup), 0.75f);
    EXPECT_FLOAT_EQ(sounds->GetVolume(KS50::TSoundManager::kAllGroups), 1.0f);
    Drag(Slider("music_slide"), 0);
    // Minus 200 is the whole travel, so the knob reaches the left end and the level 0 from any
    // starting place.
    Drag(Slider("music_slide"), -200);
    EXPECT_FLOAT_EQ(options.music_level, 0.0f);
    EXPECT_FLOAT_EQ(Group(game_options::kMusicGroup), 0.0f);
}

TEST_F(Options, ReleasingTheEffectsSliderPlaysItsFeedbackUnmoved) {
    OpenOptions();
    win_options* window = dialog.Find<win_options>("options");
    // Checked first, since without a loaded feedback sound the count of 1 below could not be
    // reached.
    ASSERT_GT(window->sound_callback().feedback().variant_count(), 0u);
    // Releasing the music slider starts no voice, so the one counted afterwards belongs to the
    // effects slider, whose knob has not moved either.
    Drag(Slider("music_slide"), 0);
    EXPECT_EQ(sounds->GetInstanceCount(), 0u);
    Drag(Slider("sound_slide"), 0);
    EXPECT_EQ(sounds->GetInstanceCount(), 1u);
}

TEST_F(Options, TheFirstDragReportsTheValueUnlessItIsZero) {
    options.sfx_level = 0.5f;
    options.music_level = 0.0f;
    OpenOptions();
    recording_callback sound;
    recording_callback music;
    Slider("sound_slide")->callback_set(&sound);
    Slider("music_slide")->callback_set(&music);
    // The first drag reports 0.5 although nothing moved; the second finds the value unchanged and
    // reports only its release. A slider standing at 0 reports no value even the first time, as if
    // 0 had been reported already.
    Drag(Slider("sound_slide"), 0);
    Drag(Slider("sound_slide"), 0);
    EXPECT_EQ(sound.values, std::vector<float>{0.5f});
    EXPECT_EQ(sound.releases, (std::vector<float>{0.5f, 0.5f}));
    Drag(Slider("music_slide"), 0);
    EXPECT_TRUE(music.values.empty());
    // A slider without a callback reports nothing and keeps working.
    Slider("music_slide")->callback_set(nullptr);
    // From 0, 100 of the 200 pixels of travel give 0.5.
    Drag(Slider("music_slide"), 100);
    EXPECT_FLOAT_EQ(Slider("music_slide")->GetValue(), 0.5f);
}

TEST_F(Options, ClosingSavesTheOptionsAndTakesTheGlobals) {
    profiles::set_user_str("name", "Ann");
    // Differs from the name in the profile on purpose: if closing the window saved this field too,
    // "Ann" would be overwritten.
    options.player_name = "Someone read earlier";
    OpenOptions();
    dialog.Run("switch_custom_cursor()");
    EXPECT_FALSE(options.custom_cursor);
    dialog.Run("DestroyWindow('options')");
    // The options are saved and the Lua functions removed as the window is destroyed, so the
    // pending destruction has to be carried out before the checks.
    dialog.manager.FlushPendingDestroys();
    // The fallback is 1, so a 0 can only be the value saved on closing.
    EXPECT_EQ(profiles::get_user_int("custom_cursor", 1), 0);
    // The player's name is the profiles' alone.
    EXPECT_EQ(profiles::get_user_str("name", ""), "Ann");
    dialog.Run(
        "result = (switch_fullscreen == nil and switch_mute == nil and "
        "switch_custom_cursor == nil and switch_aspect == nil) and 1 or 0");
    EXPECT_EQ(dialog.script->GetGlobalNumber("result"), 1);
}

}  // namespace
