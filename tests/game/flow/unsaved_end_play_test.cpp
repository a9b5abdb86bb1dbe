// A run left unsaved played to the end of the story by the real program, as a player plays it
// (tests/game/flow/play_end_unsaved.txt): Ann is stored, the disk refuses the new player "Dan"
// once, and its notice is answered Play on, so the run goes on unsaved with Dan playing. The
// disk has room for every later write, so whatever the game still wrote would land: the end of
// the story's score row, the volumes, a player's saved files. None may: the data folder after
// the run holds what a start to the menu leaves there, and nothing else but the run's log.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <string>

#include "tests/game/support/play_harness.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

// The files of the data folder but the players' file with SQLite's companions, which are read
// back as players below.
std::map<std::string, std::string> FilesBesideThePlayers(const fs::path& folder) {
    std::map<std::string, std::string> files = FilesOf(folder);
    for (auto file = files.begin(); file != files.end();) {
        file = file->first.rfind("prefsdb.dat", 0) == 0 ? files.erase(file) : std::next(file);
    }
    return files;
}

TEST(UnsavedEnd, AnUnsavedRunPlayedToTheEndWritesNoFile) {
    ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/quennary"));
    // The writes of a start, counted on a disk with room: the one after them is the first of the
    // new player's commit. The files that start leaves are all a start writes (the volumes).
    port_test::TempFolder counting;
    const int start = WritesOfAStart(counting.Path(), "Ann");
    ASSERT_GT(start, 0);
    const std::map<std::string, std::string> started =
        FilesBesideThePlayers(fs::path(counting.Path()) / "data" / "Fenwright" / "Quennary");

    port_test::TempFolder scratch;
    play_options options;
    options.script = "tests/game/flow/play_end_unsaved.txt";
    options.first_scene = "save_a";
    options.player = "Ann";
    options.storage_fault = "refuse:" + std::to_string(start + 1);
    options.limit = std::chrono::seconds(240);
    const play_run run = Play(scratch.Path(), options);
    ExpectCleanExit(run);
    const std::string log = ReadAll(run.log);
    ASSERT_TRUE(HasLine(log,
                        "profiles: Nothing of this run is stored: the refused new player was given "
                        "up; its players live in memory until the game ends"))
        << log;
    const fs::path folder = fs::path(scratch.Path()) / "data" / "Fenwright" / "Quennary";
    EXPECT_EQ(FilesBesideThePlayers(folder), started) << "a file of the unsaved run was written";
    EXPECT_FALSE(fs::exists(folder / "hiscore.dat"));
    EXPECT_EQ(StoredPlayers(scratch.Path()), "Ann / Ann");
}

}  // namespace
