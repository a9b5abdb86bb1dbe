// The options of the current player: defaults, storage per mille, the Flash volume file and
// the labels it gives the string table.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "core/files/storage_faults.h"
#include "core/prefs/prefs_db.h"
#include "core/render/texture.h"
#include "core/render/texture_data.h"
#include "core/settings/settings.h"
#include "core/sound/sound_manager.h"
#include "core/text/string_table.h"
#include "game/flow/game_options.h"
#include "game/flow/pers_io_refusals.h"
#include "game/model/debug_mode.h"
#include "platform/device_host.h"
#include "platform/display_modes.h"
#include "platform/platform.h"
#include "platform/platform_data.h"
#include "platform/texture_device.h"
#include "tests/game/flow/profile_world.h"
#include "port/window/display_modes.h"
#include "tests/port/window/headless.h"

namespace {

// Builds one spreadsheet row, a label cell then a value cell. The result is compared character for
// character, so the style ids and line breaks are part of what the tests require.
std::string row(const char* label, int value) {
    return std::string("<Row>\n<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">") + label +
           "</Data></Cell>\n<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">" +
           std::to_string(value) + "</Data></Cell>\n</Row>";
}

// Fixes the order of the rows as music, effects, voice, with a newline after every row including
// the last.
std::string flash_file(int music, int sfx, int vox) {
    return row("FLASH_musicvolume", music) + "\n" + row("FLASH_sfxvolume", sfx) + "\n" +
           row("FLASH_voxvolume", vox) + "\n";
}

struct GameOptionsTest : ::testing::Test {
    // Adding Ann also makes her the current player. The assignment goes through the reference to
    // the one shared record, so values left by an earlier test are gone before load() runs.
    GameOptionsTest() {
        world.players->add_user("Ann");
        options = game_options();
    }
    // The debug flag and the options record outlive the fixture, so both are put back for the
    // tests that follow.
    ~GameOptionsTest() override {
        debug_mode_set(false);
        game_options::get() = game_options();
    }
    std::string written() {
        // Binary mode keeps the line ends as they are on disk. A file that cannot be opened reads
        // as an empty string, which fails the comparison with flash_file.
        std::ifstream in(world.path("flashvolume.xml"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Declared first, so the players exist before the constructor body uses them and the world is
    // destroyed after the other members.
    test_flow::profile_world world;
    game_options& options = game_options::get();
    KS50::TStringTable strings;
};

TEST_F(GameOptionsTest, ANewPlayerGetsTheDefaultsAndTheirFlashVolumes) {
    options.load();
    EXPECT_TRUE(options.full_screen);
    EXPECT_TRUE(options.custom_cursor);
    EXPECT_FALSE(options.mute);
    EXPECT_FALSE(options.preserve_aspect);
    EXPECT_FLOAT_EQ(options.sfx_level, 0.8f);
    EXPECT_FLOAT_EQ(options.voice_level, 0.95f);
    EXPECT_FLOAT_EQ(options.music_level, 0.8f);
    EXPECT_EQ(options.player_name, "Ann");
    options.write_flash_volume(&strings);
    // The file does not hold level times 100. The expected numbers match the cube of the level in
    // percent, cut down: 0.8 gives 51.2 and so 51, 0.95 gives 85.7 and so 85.
    EXPECT_EQ(written(), flash_file(51, 51, 85));
    EXPECT_EQ(strings.GetString("FLASH_musicvolume"), "51");
    EXPECT_EQ(strings.GetString("FLASH_voxvolume"), "85");
}

TEST_F(GameOptionsTest, MuteSilencesTheEffectiveLevelsAndKeepsTheStoredOnes) {
    profiles::set_user_int("mute", 1);
    // load() works out the effective levels itself: no compute_effective_levels() call is needed
    // after it.
    options.load();
    EXPECT_FLOAT_EQ(options.sfx_effective, 0);
    EXPECT_FLOAT_EQ(options.voice_effective, 0);
    EXPECT_FLOAT_EQ(options.music_effective, 0);
    EXPECT_FLOAT_EQ(options.voice_level, 0.95f);
    options.write_flash_volume(&strings);
    EXPECT_EQ(written(), flash_file(0, 0, 0));
    options.save();
    // The stored level is saved, not the effective 0. The float nearest 0.95 lies just below it:
    // multiplied by 1000 as a float it rounds to 950, while a product in double would be cut to
    // 949.
    EXPECT_EQ(profiles::get_user_int("voicelevel", 0), 950);
}

TEST_F(GameOptionsTest, LevelsAreStoredPerMilleTruncatedAndClampedOnLoad) {
    options.load();
    // 0.7999 times 1000 is 799.9, which tells truncation (799) from rounding (800).
    options.sfx_level = 0.7999f;
    options.music_level = 1.0f;
    options.full_screen = false;
    // A record read while another player was current never names this one.
    options.player_name = "Bob";
    options.save();
    EXPECT_EQ(profiles::get_user_int("sfxlevel", 0), 799);
    EXPECT_EQ(profiles::get_user_int("musiclevel", 0), 1000);
    EXPECT_EQ(profiles::get_user_int("fullscreen", 1), 0);
    EXPECT_EQ(profiles::get_user_str("name", ""), "Ann");

    // Both values lie outside 0 to 1000: 5000 would load as 5.0 and is held to 1, -20 would load
    // as -0.02 and is held to 0.
    profiles::set_user_int("sfxlevel", 5000);
    profiles::set_user_int("voicelevel", -20);
    options.load();
    EXPECT_FLOAT_EQ(options.sfx_level, 1.0f);
    EXPECT_FLOAT_EQ(options.voice_level, 0.0f);
    EXPECT_FALSE(options.full_screen);
}

TEST_F(GameOptionsTest, WithoutVoiceOverTheFlashVoiceIsSilent) {
    KS50::TSettings::Set("voiceoveractive", "0");
    options.load();
    options.write_flash_volume(&strings);
    EXPECT_EQ(written(), flash_file(51, 51, 0));
}

TEST_F(GameOptionsTest, InDebugModeTheScriptChoosesTheDefaultDisplay) {
    debug_mode_set(true);
    world.script->DoLuaString("def_full_screen = 0");
    // Nobody current, as at a first start: the script's default, which a new player keeps.
    world.players->select_user(profiles::kNoUser);
    options.load(world.script.get());
    EXPECT_FALSE(options.full_screen);
    world.players->add_user("Bea");
    // The fallback of -1 tells a stored 0 from a missing key, so this proves that adding Bea wrote
    // the script's default into her record.
    EXPECT_EQ(profiles::get_user_int("fullscreen", -1), 0);
    // The script still says 0 and debug mode is still on, yet the player's own stored value wins
    // over the default.
    profiles::set_user_int("fullscreen", 1);
    options.load(world.script.get());
    EXPECT_TRUE(options.full_screen);
}

TEST_F(GameOptionsTest, ApplyingSetsTheGroupVolumesAndMuteTheMaster) {
    // apply() is not handed a sound manager, so this one must exist before the call for the group
    // volumes to reach it.
    KS50::TSoundManager sound(nullptr, false);
    options.load();
    options.music_level = 0.5f;
    // The level was changed after load(), so the effective levels are worked out again before
    // apply() uses them.
    options.compute_effective_levels();
    options.apply();
    EXPECT_FLOAT_EQ(sound.GetVolume(game_options::kEffectsGroup), 0.8f);
    EXPECT_FLOAT_EQ(sound.GetVolume(game_options::kMusicGroup), 0.5f);
    EXPECT_FLOAT_EQ(sound.GetVolume(game_options::kVoiceGroup), 0.95f);
    options.mute = true;
    options.compute_effective_levels();
    options.apply();
    EXPECT_FLOAT_EQ(sound.GetVolume(KS50::TSoundManager::kAllGroups), 0.0f);
    EXPECT_FLOAT_EQ(sound.GetVolume(game_options::kMusicGroup), 0.0f);
}

// A refused save of the options is tried again for the player whose options they were, found
// by name: a player current by then keeps their own, and once the refused player has gone
// nobody gets them.
TEST(GameOptionsRefused, TryAgainSavesTheRefusedOptionsForTheirOwnPlayerOnly) {
    // One thing that can happen between the refused save and its retry, with the players expected
    // in the database afterwards, in index order.
    struct afterwards {
        const char* what;
        std::function<void(profiles&)> run;
        // Each stored player's name and mute.
        const char* stored;
    };
    const afterwards cases[] = {
        {"Bob chosen", [](profiles& players) { players.select_user(1); }, "Ann 1, Bob 0, "},
        {"Ann deleted", [](profiles& players) { players.delete_user(0); }, "Bob 0, "},
    };
    for (const afterwards& c : cases) {
        SCOPED_TRACE(c.what);
        KS50::SetStorageFault("full:1000000000");  // armed before the players' file opens
        test_flow::profile_world world;
        world.players->add_user("Ann");
        world.players->add_user("Bob");
        // Bob was added last and is current, so Ann at index 0 is chosen again before her options
        // are loaded and changed.
        world.players->select_user(0);
        game_options& options = game_options::get();
        options.load();
        options.mute = true;
        refused_saves_clear();
        // Armed only now, so that setting up the players is not refused. It is not disarmed before
        // the retry, which is still expected to succeed.
        KS50::SetStorageFault("refuse:1");
        EXPECT_FALSE(options.save());
        // As the players' window does: the record follows the current player.
        c.run(*world.players);
        // With Bob current the shared record now holds his mute of 0, so the retry has to bring
        // Ann's values with it rather than read them here.
        options.load();
        ASSERT_TRUE(refused_save_waiting()) << "not told";
        refused_save_take().retry();
        EXPECT_FALSE(refused_save_waiting());
        // Reads the players by index from the database, since the profile getters answer for the
        // current player only. A mute that was never stored would show as -1.
        KS50::TPrefsDB database(true);
        std::string stored;
        for (int i = 0; i < database.GetNumUsers(); ++i) {
            stored += std::string(database.GetString(profiles::kNameKey, "", i).CStr()) + " " +
                      std::to_string(database.GetInt("mute", -1, i)) + ", ";
        }
        EXPECT_EQ(stored, c.stored);
        refused_saves_clear();
        KS50::SetStorageFault("");
    }
    game_options::get() = game_options();
}

// The display and the pointer through the real application object on the offscreen video
// driver.
struct GameOptionsDisplayTest : GameOptionsTest {
    void SetUp() override {
        // The order matters: the video driver is chosen before the platform is created, and the
        // device host and texture factory are in place before the display mode is set.
        port_test::UseHeadlessVideo();
        platform = std::make_unique<KS50::TPlatform>(
            KS50::CreatePlatformData(nullptr, nullptr, "game", 0, /*allowMultiple=*/true));
        platform->GetPlatformData()->deviceHost = std::make_unique<KS50::TDeviceHost>();
        KS50::InstallDeviceTextureData();
        platform->SetDisplayMode(640, 480, false, false, 0);
        if (!platform->IsDeviceReady()) {
            // A skip here leaves out the test body, but TearDown still runs and releases the
            // platform.
            GTEST_SKIP() << "no graphics device on this machine";
        }
    }
    void TearDown() override {
        // The platform goes first, while the texture factory and the fixture's world still exist.
        platform.reset();
        KS50::SetTextureDataFactory(nullptr);
    }

    // Gives the name of the pointer's picture, or an empty string when no picture is set.
    std::string pointer() const {
        const auto& image = platform->GetPlatformData()->cursorImage;
        return image ? image->GetName().CStr() : "";
    }

    std::unique_ptr<KS50::TPlatform> platform;
};

TEST_F(GameOptionsDisplayTest, ApplyingSwitchesTheDisplayModeBothWays) {
    options.full_screen = true;
    options.apply();
    EXPECT_TRUE(platform->IsFullScreen());
    options.full_screen = false;
    options.apply();
    // Going windowed needs a desktop larger than the window.
    EXPECT_EQ(platform->IsFullScreen(), !KS50::CanFitWindow(640, 480));
}

TEST_F(GameOptionsDisplayTest, TheKeptAspectIsAppliedAndTheOptionsTellTheRealScreen) {
    options.full_screen = true;
    options.preserve_aspect = true;
    options.apply();
    bool full = false;
    bool letterbox = false;
    platform->GetDisplayMode(nullptr, nullptr, &full, &letterbox, nullptr);
    EXPECT_TRUE(full);
    EXPECT_TRUE(letterbox);
    // A window larger than the desktop cannot be had: the display stays full screen, and so
    // do the options.
    port::DisplayMode desktop;
    ASSERT_TRUE(port::GetDesktopMode(&desktop));
    // A window as large as the desktop does not fit, so the request below to leave full screen
    // cannot be met and apply() writes true back into the options.
    platform->SetDisplayMode(desktop.width, desktop.height, true, true, 0);
    options.full_screen = false;
    options.apply();
    EXPECT_TRUE(platform->IsFullScreen());
    EXPECT_TRUE(options.full_screen);
    // full_screen was set back to true above, so this apply() changes the letterbox alone.
    options.preserve_aspect = false;
    options.apply();
    platform->GetDisplayMode(nullptr, nullptr, nullptr, &letterbox, nullptr);
    EXPECT_FALSE(letterbox);
}

TEST_F(GameOptionsDisplayTest, ThePointerIsTheGamesOwnOrTheSystemsAndFallsBackToTheArrow) {
    options.custom_cursor = true;
    options.apply();
    EXPECT_EQ(pointer(), game_options::kCustomPointer);
    options.custom_cursor = false;
    options.apply_pointer();
    EXPECT_EQ(pointer(), game_options::kSystemPointer);

    // Without its picture the pointer is the system's arrow (no texture), and the log says so.
    KS50::TFileSystemRoots roots;
    roots.working = world.folder.Path().c_str();
    roots.user = world.folder.Path().c_str();
    // The roots now lead to the test's folder, which has no pointer pictures. The index is cleared
    // too, so that a file found under the earlier roots does not still turn up.
    KS50::ClearFileIndex();
    KS50::SetFileSystemRoots(roots);
    options.apply_pointer();
    EXPECT_EQ(pointer(), "");
    EXPECT_TRUE(world.logged("No pointer picture misc/pointers/windows.png"));
}

}  // namespace
