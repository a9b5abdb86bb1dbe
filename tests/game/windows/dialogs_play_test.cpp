// The dialogs played headless by the real program (tests/game/support/play_harness.h) with the
// input script tools/play_dialogs.txt: a player made in the players' window, a game paused and
// resumed through the focus, the diary opened from its button and closed, and the game left
// through the pause screen. The script checks its own
// pixels and ends the program with code 3 when a line fails; this test checks the exit, the
// frames of the game, the player and the saved game in the preferences database, and the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/files/file_index.h"
#include "core/settings/settings.h"
#include "game/flow/game_profiles.h"
#include "game/flow/pers_manager.h"
#include "game/windows/game_entry.h"
#include "tests/game/support/play_harness.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

// The hall's colour, where the demo game starts, and the garden's behind its door
// (tools/make_demo_pictures.cpp).
constexpr rgb kHall{196, 148, 92};
constexpr rgb kGarden{84, 156, 76};

TEST(DialogsPlay, APlayerIsMadeThenTheGameIsPausedResumedAndLeft) {
    port_test::TempFolder scratch;
    play_options options;
    options.script = "tools/play_dialogs.txt";
    options.limit = std::chrono::seconds(100);
    // The demo's scenes leave the diary off; a developer run shows its button from the start.
    options.settings = {"show_book=1"};
    // The player is made in the players' window.
    options.player.clear();
    const play_run run = Play(scratch.Path(), options);
    ExpectCleanExit(run);
    if (HasFatalFailure()) {
        return;
    }
    const fs::path& folder = run.folder;
    for (const char* name : {"menu", "users_empty", "users_named", "menu_named", "paused",
                             "resumed", "diary", "diary_places"}) {
        EXPECT_TRUE(picture(folder / (std::string(name) + ".png")).read()) << name;
    }
    EXPECT_TRUE(near(picture(folder / "game.png").at(100, 100), kHall, 2))
        << "the game does not show the hall: " << text(picture(folder / "game.png").at(100, 100));
    // Play went on after the pause: the garden shows again.
    EXPECT_TRUE(near(picture(folder / "garden.png").at(100, 100), kGarden, 2))
        << text(picture(folder / "garden.png").at(100, 100));
    EXPECT_TRUE(near(picture(folder / "resumed.png").at(100, 100), kGarden, 2))
        << text(picture(folder / "resumed.png").at(100, 100));
    // The diary's device covered the scene (its body's left edge), and once closed the garden
    // shows again.
    EXPECT_FALSE(near(picture(folder / "diary.png").at(118, 300), kGarden, 2))
        << text(picture(folder / "diary.png").at(118, 300));
    EXPECT_TRUE(near(picture(folder / "diary_closed.png").at(100, 100), kGarden, 2))
        << text(picture(folder / "diary_closed.png").at(100, 100));

    // The player, read back from the preferences database as the game reads it.
    KS50::TFileSystemRoots roots;
    roots.user = folder.c_str();
    KS50::SetFileSystemRoots(roots);
    set_framework_context();
    // The database keeps each installation's players apart; the program names its own by its
    // folder.
    KS50::TSettings::Set("installkey", KS50_TEST_BINARY_DIR "/");
    {
        game_profiles players;
        players.init(1, nullptr);
        profiles::install(&players);
        EXPECT_EQ(profiles::num_users(), 1);
        EXPECT_STREQ(profiles::user_name(0).CStr(), "Robin");
        // The saved game is the player's: the board's set "game" stored in the database.
        players.select_user(0);
        const KS50::TString set = "game_";
        EXPECT_EQ(profiles::get_user_int(set + pers_manager::kSavedGameKey, 0), 1);
        profiles::install(nullptr);
    }
    KS50::TSettings::Clear();
    KS50::SetFileSystemRoots(KS50::TFileSystemRoots());

    // No error, and none of the dialogs' files missing (the demo lacks a few pictures of its
    // own, which the log names).
    for (const fs::path& file : {run.log, folder / "logfile.txt"}) {
        const std::string log = ReadAll(file);
        EXPECT_EQ(log.find("rror"), std::string::npos) << log;
        for (const char* ours : {"windows/", "particles/", "sounds/ui/"}) {
            EXPECT_EQ(log.find(std::string("File not found: ") + ours), std::string::npos) << log;
        }
    }
}

}  // namespace
