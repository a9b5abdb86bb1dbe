// A first start whose players cannot be kept, played headless by the real program as a player
// plays it (tests/data/play/first_start_play_on.txt): the disk refuses the players' file's
// making and its notice is answered Play on, or the data folder cannot be written and the
// notice at start says so; then Play, "Ann" and Return. Or the file is made, Play, "Ann" and
// Return are given, and the disk, full from the first player's commit on, refuses it: its
// notice is answered Play on. Either way the game starts for a player of this run only; the
// new game saves and the desktop closes the program, with nothing told after the one notice
// (the script fails the run if the name requester stays or the game never comes, and a notice
// left up would keep the program from closing) and no player stored.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/flow/profiles.h"
#include "tests/game/support/confined_run.h"
#include "tests/game/support/play_harness.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

// The notice's steps of the script: at start, and over the name requester.
constexpr const char* kNoticeAtStart =
    "1 wait exists notice_window 900\n4 click button2\n5 wait gone notice_window 300\n";
constexpr const char* kNoticeOverTheName =
    "15 wait exists notice_window 900\n16 click button2\n17 wait gone notice_window 300\n";

// The play script with the notice's steps of the case (those of the other dropped) and the
// button that goes on unsaved, written beside the run.
fs::path ScriptPressing(const fs::path& scratch, const std::string& button, bool at_start) {
    std::string script = ReadAll(fs::path(KS50_TEST_DATA) / "play" / "first_start_play_on.txt");
    const std::string dropped = at_start ? kNoticeOverTheName : kNoticeAtStart;
    const std::size_t steps = script.find(dropped);
    if (steps != std::string::npos) {
        script.erase(steps, dropped.size());
    }
    const std::string pressed = "click button2";
    const std::size_t at = script.find(pressed);
    if (at != std::string::npos) {
        script.replace(at, pressed.size(), "click " + button);
    }
    const fs::path file = scratch / "first_start_play_on.txt";
    std::ofstream(file) << script;
    return file;
}

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

struct first_start_case {
    const char* what;
    // The notice's button that goes on unsaved.
    const char* button;
    // The storage fault switch of the run; empty: none. "full:first player": the disk full
    // from the first player's commit on.
    std::string storage_fault;
    bool unwritable_folder;
    // Why the log says nothing of the run is stored.
    const char* why;
};

constexpr const char* kFullAtTheFirstPlayer = "full:first player";

TEST(FirstStartPlayOn, PlayAndANameStartTheGameUnsaved) {
    ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/quennary"));
    // The writes of a first start, counted on a disk with room: the disk fills right after.
    port_test::TempFolder counting;
    const int start = WritesBeforeTheFirstPlayer(counting.Path());
    ASSERT_GT(start, 0);
    const first_start_case cases[] = {
        {"the making refused, Play on", "button2", "refuse:1", false,
         "the making of the players' file was given up"},
        {"a data folder that cannot be written", "button1", "", true,
         "the players' file could not be opened"},
        {"the first player refused, the disk full from then on", "button2", kFullAtTheFirstPlayer,
         false, "the refused first player was given up"},
    };
    for (const first_start_case& c : cases) {
        SCOPED_TRACE(c.what);
        port_test::TempFolder scratch;
        const fs::path folder = fs::path(scratch.Path()) / "data" / "Fenwright" / "Quennary";
        play_options options;
        const bool first_player = c.storage_fault == kFullAtTheFirstPlayer;
        options.script = ScriptPressing(scratch.Path(), c.button, !first_player).string();
        options.player.clear();
        options.storage_fault =
            first_player ? "full:" + std::to_string(start + 1) : c.storage_fault;
        play_run run;
        if (c.unwritable_folder) {
            ASSERT_TRUE(fs::create_directories(folder));
            ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
            const started_without_root_powers bound;
            ASSERT_TRUE(bound.Bound()) << "the program would run with the superuser's powers";
            run = Play(scratch.Path(), options);
        } else {
            run = Play(scratch.Path(), options);
        }
        ExpectCleanExit(run);
        const std::string log = ReadAll(run.log);
        EXPECT_TRUE(HasLine(log, std::string("profiles: Nothing of this run is stored: ") + c.why +
                                     "; its players live in memory until the game ends"))
            << log;
        // The one notice, and nothing after it: a write refused later is not told.
        EXPECT_EQ(Count(log, "A save was refused") + Count(log, "Told the player") -
                      Count(log, "Not told"),
                  1)
            << log;
        EXPECT_EQ(Count(log, "could not be stored"), first_player ? 1 : 0) << log;
        EXPECT_TRUE(HasLine(log, "mod_scenes: Saving hall to user data."))
            << "the new game never saved\n"
            << log;
        if (first_player) {
            int players = -1;
            EXPECT_TRUE(WithPlayers(scratch.Path(), [&players](profiles&) {
                players = profiles::num_users();
                return true;
            }));
            EXPECT_EQ(players, 0);
        } else {
            EXPECT_FALSE(fs::exists(folder / "prefsdb.dat"));
        }
        if (c.unwritable_folder) {
            chmod(folder.c_str(), 0755);
        }
    }
}

}  // namespace
