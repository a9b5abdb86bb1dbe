// A symbolic link to nothing where SQLite keeps a companion of the players' file (its journal,
// its write-ahead log or that log's index), played headless by the real program as a player
// plays it. SQLite's open of the companion failed on it: the start told the player that the data
// folder cannot be written and nothing will be saved, a fresh home's first player was never
// stored, and the link stayed for the next start. The link is set aside and told by its cause,
// and the run is saved: a fresh home's first player, or the stored player's game.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/game/support/play_harness.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

// Play; in a fresh home the name "Ann" and Return; the game starts, and the desktop closes the
// program, which saves the game as it goes.
constexpr const char* kFreshHome =
    "pace 30\n1 wait enabled main_menu_play 900\n4 click main_menu_play\n"
    "5 wait exists name_edit 300\n8 text Ann\n10 key press Return\n"
    "11 wait gone name_req_window 300\n12 wait exists game_window 900\n16 quit\n";
constexpr const char* kPlayersHome =
    "pace 30\n1 wait enabled main_menu_play 900\n4 click main_menu_play\n"
    "12 wait exists game_window 900\n16 quit\n";

TEST(CompanionLinkPlay, ALinkToNothingBesideThePlayersFileIsSetAsideToldAndTheRunSaved) {
    ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/quennary"));
    for (const char* companion : {"prefsdb.dat-journal", "prefsdb.dat-wal", "prefsdb.dat-shm"}) {
        for (const bool fresh : {true, false}) {
            SCOPED_TRACE(std::string(companion) + (fresh ? " in a fresh home" : " beside Tester"));
            port_test::TempFolder scratch;
            const fs::path folder = fs::path(scratch.Path()) / "data" / "Fenwright" / "Quennary";
            fs::create_directories(folder);
            if (!fresh) {
                ASSERT_TRUE(MakePlayer(scratch.Path(), "Tester"));
            }
            const fs::path link = folder / companion;
            const fs::path nowhere = fs::path(scratch.Path()) / "gone" / "nowhere";
            ASSERT_EQ(symlink(nowhere.c_str(), link.c_str()), 0);
            const fs::path script = fs::path(scratch.Path()) / "play.txt";
            std::ofstream(script) << (fresh ? kFreshHome : kPlayersHome);
            play_options options;
            options.script = script.string();
            options.player.clear();
            const play_run run = Play(scratch.Path(), options);
            ExpectCleanExit(run);
            const std::string told =
                link.string() + " is a link to nothing, not a file: it was set aside as " +
                link.string() + ".damaged, and the players' file was opened without it";
            EXPECT_NE(run.output.find("quennary: " + told + "\n"), std::string::npos) << run.output;
            const std::string log = ReadAll(run.log);
            EXPECT_EQ(log.find("Told the player"), std::string::npos) << log;
            EXPECT_EQ(log.find("Nothing of this run is stored"), std::string::npos) << log;
            EXPECT_TRUE(fs::is_symlink(fs::path(link.string() + ".damaged")));
            EXPECT_FALSE(fs::is_symlink(link));
            EXPECT_FALSE(fs::exists(nowhere));
            EXPECT_EQ(
                StoredPlayers(scratch.Path(), {"game_saved_data"}),
                fresh ? "Ann / Ann, game_saved_data 1" : "Tester / Tester, game_saved_data 1");
        }
    }
}

}  // namespace
