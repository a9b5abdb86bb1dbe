// Play on at a refused save goes on playing with what the player did, and the next commit that
// goes through stores it: the program played as a player plays it, the disk refusing one write
// for a moment.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/support/play_harness.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

// The write of the road's first start that commits the diary as the hall hands it over.
constexpr const char* kDiaryCommit = "refuse:44";

// The player's values the hall and the start write, as stored.
const std::vector<std::string> kHallValues = {"diary_enabled",  "tutorial_on",
                                              "playthrough_on", "difficulty_chosen",
                                              "finished",       "game_pers_saved_game"};

constexpr const char* kFirstStart = "tests/game/flow/play_on_diary_1.txt";
// Its notice's steps, by their frames: a clean run leaves them out.
constexpr int kNoticeFrom = 45;
constexpr int kNoticeTo = 53;

play_options FirstStart(const std::string& script, const std::string& fault) {
    play_options options;
    options.script = script;
    options.player.clear();  // the first start asks for the name, as the road's does
    options.storage_fault = fault;
    return options;
}

// The first start without its notice's steps, written under `scratch`.
std::string CleanFirstStart(const fs::path& scratch) {
    std::istringstream lines(
        ReadAll(fs::path(KS50_TEST_DATA).parent_path().parent_path() / kFirstStart));
    const fs::path clean = scratch / "clean_first_start.txt";
    std::ofstream out(clean);
    for (std::string line; std::getline(lines, line);) {
        const int frame =
            std::isdigit(static_cast<unsigned char>(line[0])) != 0 ? std::stoi(line) : 0;
        if (frame < kNoticeFrom || frame > kNoticeTo) {
            out << line << "\n";
        }
    }
    return clean.string();
}

// The diary handed over in the hall, its commit refused and the notice answered with Play on:
// the board made again by Main menu and Play still has the diary's button, which opens it; the
// save at the quit stores the diary with the rest, so that the store equals a clean run's, and
// the next start has the diary too.
TEST(PlayOn, ARefusedDiaryAnsweredPlayOnStaysForTheRunAndTheNextStart) {
    ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/quennary"));
    std::map<std::string, std::string> clean;
    {
        port_test::TempFolder scratch;
        const play_run run = Play(scratch.Path(), FirstStart(CleanFirstStart(scratch.Path()), ""));
        ExpectCleanExit(run);
        clean = StoredBytes(scratch.Path(), kHallValues);
        ASSERT_EQ(clean["diary_enabled"], "1");
    }
    port_test::TempFolder scratch;
    const play_run first = Play(scratch.Path(), FirstStart(kFirstStart, kDiaryCommit));
    ExpectCleanExit(first);
    const std::string log = ReadAll(first.log);
    ASSERT_TRUE(HasLine(log,
                        "profiles: The value diary_enabled of Robin could not be stored: "
                        "database or disk is full"))
        << kDiaryCommit << " no longer refuses the diary's commit:\n"
        << log;
    EXPECT_TRUE(HasLine(log, "pers: A refused save was given up: the player goes on unsaved"));
    EXPECT_EQ(StoredBytes(scratch.Path(), kHallValues), clean);

    play_options next;
    next.script = "tests/game/flow/play_on_diary_2.txt";
    next.player.clear();
    ExpectCleanExit(Play(scratch.Path(), next));
    EXPECT_EQ(StoredBytes(scratch.Path(), {"diary_enabled"})["diary_enabled"], "1");
}

}  // namespace
