// A symbolic link to nothing where SQLite keeps a companion of the players' file (its journal,
// its write-ahead log or that log's index), or at the players' file itself, played headless by
// the real program as a player plays it. SQLite's open failed on it: the start told the player
// that the data folder cannot be written and nothing will be saved, a fresh home's first player
// was never stored, and the link stayed for the next start; a link at the players' file whose
// target's folder was there had the file made wherever it pointed. The link is set aside and
// told by its cause, and the run is saved: a fresh home's first player, or the stored player's
// game; the next start greets the player named in the run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/game/support/play_harness.h"
#include "tests/game/windows/welcome_line.h"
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
// The players' file set aside is told in the game too: its notice's OK, then Play and "Ann";
// in the hall the first game's hint answered, then from the pause screen back to the menu, which
// saves the game and greets Ann, and the desktop closes the program. The next start greets the
// player it finds.
constexpr const char* kNamedAfterTheNotice =
    "pace 30\n1 wait exists notice_window 900\n4 click button1\n5 wait gone notice_window 300\n"
    "6 wait enabled main_menu_play 900\n9 click main_menu_play\n10 wait exists name_edit 300\n"
    "13 text Ann\n15 key press Return\n16 wait gone name_req_window 300\n"
    "17 wait exists game_req_tutorial_window 900\n20 click button1\n"
    "21 wait gone game_req_tutorial_window 120\n22 wait colour 100 100 196 148 92 900\n"
    "24 motion 920 30\n26 down left 920 30\n27 up left 920 30\n"
    "28 wait exists pause_window 120\n30 click pause_menu\n31 wait gone game_window 900\n"
    "32 wait enabled main_menu_play 900\n72 capture menu_named\n73 quit\n";
constexpr const char* kNextStart =
    "pace 30\n1 wait enabled main_menu_play 900\n40 capture menu_next\n41 quit\n";

play_run PlayScript(const fs::path& scratch, const char* steps, const char* name) {
    const fs::path script = scratch / name;
    std::ofstream(script) << steps;
    play_options options;
    options.script = script.string();
    options.player.clear();
    return Play(scratch, options);
}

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
            const play_run run =
                PlayScript(scratch.Path(), fresh ? kFreshHome : kPlayersHome, "play.txt");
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

// At the players' file itself the link is set aside as the damaged file it stands for: told on
// standard error by its cause and in the game, and a new players' file keeps the run. In a fresh
// home, and in one where Tester has played, whose data files stay as they were.
TEST(CompanionLinkPlay, ALinkToNothingAtThePlayersFileIsSetAsideToldAndTheNextStartGreets) {
    ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/quennary"));
    for (const bool fresh : {true, false}) {
        SCOPED_TRACE(fresh ? "in a fresh home" : "beside Tester's data files");
        port_test::TempFolder scratch;
        const fs::path folder = fs::path(scratch.Path()) / "data" / "Fenwright" / "Quennary";
        fs::create_directories(folder);
        const fs::path file = folder / "prefsdb.dat";
        std::map<fs::path, std::string> others;
        if (!fresh) {
            ASSERT_TRUE(MakePlayer(scratch.Path(), "Tester"));
            ExpectCleanExit(PlayScript(scratch.Path(), kPlayersHome, "tester.txt"));
            // Tester's players' file is gone from where the link leads: a drive not there.
            ASSERT_TRUE(fs::remove(file));
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
                if (entry.is_regular_file() && entry.path().filename() != "logfile.txt") {
                    others[entry.path()] = ReadAll(entry.path());
                }
            }
            ASSERT_FALSE(others.empty());
        }
        const fs::path nowhere = fs::path(scratch.Path()) / "gone" / "prefsdb.dat";
        ASSERT_EQ(symlink(nowhere.c_str(), file.c_str()), 0);
        const play_run run = PlayScript(scratch.Path(), kNamedAfterTheNotice, "named.txt");
        ExpectCleanExit(run);
        const std::string told = file.string() +
                                 " is a link to nothing, not a file: it was set aside as " +
                                 file.string() + ".damaged and a new players' file was started";
        EXPECT_NE(run.output.find("quennary: " + told + "\n"), std::string::npos) << run.output;
        const std::string log = ReadAll(run.log);
        EXPECT_NE(log.find("Told the player: the players' file was damaged (kept as " +
                           file.string() + ".damaged)"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("Nothing of this run is stored"), std::string::npos) << log;
        EXPECT_TRUE(fs::is_symlink(fs::path(file.string() + ".damaged")));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        EXPECT_FALSE(fs::exists(nowhere.parent_path()));
        for (const auto& [path, content] : others) {
            EXPECT_EQ(ReadAll(path), content) << path;
        }
        EXPECT_EQ(StoredPlayers(scratch.Path(), {"game_saved_data"}),
                  "Ann / Ann, game_saved_data 1");
        const play_run next = PlayScript(scratch.Path(), kNextStart, "next.txt");
        ExpectCleanExit(next);
        EXPECT_EQ(ReadAll(next.log).find("Told the player"), std::string::npos);
        ExpectSameWelcome(run.folder / "menu_named.png", next.folder / "menu_next.png");
    }
}

}  // namespace
