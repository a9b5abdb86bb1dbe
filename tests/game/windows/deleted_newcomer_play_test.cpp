// A newcomer refused on a really full disk and deleted once it has room again, played headless
// by the real program as a player plays it (tests/data/play/deleted_newcomer.txt). The data
// folder lives on a small file system of its own (a tmpfs mounted in a mount namespace of the
// program's own, which needs no superuser), which the test fills through the program's view of
// it once the menu and the players' window are up, and empties again after the notice was
// answered Play on. Then Dan is deleted and the window closed. Robin is stored alone, or as the
// last of three. The store must name a player it holds as current: the next start greets Robin
// as the first did, and Play plays as Robin at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/prefs/prefs_db.h"
#include "game/flow/profiles.h"
#include "tests/game/support/confined_run.h"
#include "tests/game/support/play_harness.h"
#include "tests/game/windows/small_disk.h"
#include "tests/game/windows/welcome_line.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

TEST(DeletedNewcomerPlay, ANewcomerDeletedAfterARefusalLeavesTheStoreNamingAPlayerItHolds) {
    ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/quennary"));
    // The full disk is a real one: a green run must have filled it, so a machine that cannot make
    // the namespace fails here rather than passing unseen.
    ASSERT_TRUE(NamespacesWork()) << kNamespacesNeeded;
    // Robin alone, and Robin the last of three: the newcomer's index past them all either way.
    const std::vector<std::vector<std::string>> stores = {{"Robin"}, {"Ann", "Bob", "Robin"}};
    for (const std::vector<std::string>& made : stores) {
        std::string names;
        for (const std::string& name : made) {
            names += name + " ";
        }
        SCOPED_TRACE(names);
        port_test::TempFolder scratch_folder;
        const fs::path scratch = scratch_folder.Path();
        for (const std::string& name : made) {
            ASSERT_TRUE(MakePlayer(scratch, name));
        }
        play_options options;
        options.player.clear();
        const small_disk_road road{
            ReadAll(fs::path(KS50_TEST_DATA) / "play" / "deleted_newcomer.txt"), "players_up",
            "played_on"};
        std::string trouble;
        const play_run first = PlayOnSmallDisk(scratch, road, options, trouble);
        ASSERT_EQ(trouble, "");
        ExpectCleanExit(first);
        const std::string log = ReadAll(first.log);
        EXPECT_TRUE(HasLine(log,
                            "profiles: Nothing of this run is stored: the refused new player was "
                            "given up; its players live in memory until the game ends"))
            << log;
        EXPECT_EQ(StoredPlayers(scratch, {"game_saved_data"}),
                  names + "/ Robin, game_saved_data -1");

        // The next start, on a disk with room: the menu greets Robin, and Play starts Robin's
        // game at once (a name asked for would keep the game from coming, and fail the script).
        const fs::path next_script = scratch / "next_start.txt";
        std::ofstream(next_script) << "pace 30\n1 wait enabled main_menu_play 900\n"
                                      "40 capture menu_next\n41 click main_menu_play\n"
                                      "42 wait exists game_window 900\n46 quit\n";
        play_options next;
        next.script = next_script.string();
        next.player.clear();
        const play_run second = Play(scratch, next);
        ExpectCleanExit(second);
        ExpectSameWelcome(first.folder / "menu_before.png", second.folder / "menu_next.png");
        EXPECT_EQ(StoredPlayers(scratch, {"game_saved_data"}),
                  names + "/ Robin, game_saved_data 1");
    }
}

// A store left naming as current a player it does not hold (by a build before this one): the
// start takes it for no current player, and Play asks for a name, as at a first start, instead
// of starting a game saved for nobody.
TEST(DeletedNewcomerPlay, AStartWhoseCurrentPlayerIsNotThereAsksForAName) {
    ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/quennary"));
    port_test::TempFolder scratch_folder;
    const fs::path scratch = scratch_folder.Path();
    ASSERT_TRUE(MakePlayer(scratch, "Robin"));
    ASSERT_TRUE(WithPlayers(scratch, [](profiles& players) {
        players.database()->SetInt(profiles::kCurrentUserKey, 1, KS50::TPrefsDB::kGlobals, true);
        return players.database()->Commit();
    }));
    const fs::path script = scratch / "play.txt";
    std::ofstream(script) << "pace 30\n1 wait enabled main_menu_play 900\n4 click main_menu_play\n"
                             "5 wait exists name_edit 300\n8 quit\n";
    play_options options;
    options.script = script.string();
    options.player.clear();
    ExpectCleanExit(Play(scratch, options));
}

}  // namespace
