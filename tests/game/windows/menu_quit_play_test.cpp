// The menu's quit with a played-on option waiting, on a really full disk, played headless by the
// real program as a player plays it (tests/data/play/menu_quit_refused.txt, then the quit and its
// answers, which the test adds). The data folder lives on a small file system of its own, which
// the test fills once the menu is up. The quit asks Try again or Quit unsaved; Try again on the
// disk still full asks again, by a notice of its own, and never ends the program without a word;
// the window's close over that notice changes nothing but waits on the player's answer. Once the
// test has made room again, Try again stores the option and quits, and Quit unsaved quits with
// the store as last committed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/flow/profiles.h"
#include "tests/game/support/play_harness.h"
#include "tests/game/support/small_disk.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

// The notice's buttons, by their places (the notice names them alike in every dialog).
constexpr const char* kTryAgainAt = "417 524";
constexpr const char* kQuitUnsavedAt = "607 524";
constexpr const char* kAskedAgain =
    "pers: What waited unstored was refused again as the program quits:";

// The steps of a press of the notice's button at `at`, from `frame` on.
std::string PressAt(int frame, const char* at) {
    return std::to_string(frame) + " motion " + at + "\n" + std::to_string(frame + 1) +
           " down left " + at + "\n" + std::to_string(frame + 2) + " up left " + at + "\n";
}

// The current player's mute as stored (-1: never stored).
int StoredMute(const fs::path& scratch) {
    int mute = -2;
    WithPlayers(scratch, [&mute](profiles&) {
        mute = profiles::get_user_int("mute", -1);
        return true;
    });
    return mute;
}

size_t LinesStartingWith(const std::string& log, const std::string& start) {
    size_t n = 0;
    for (size_t at = ("\n" + log).find("\n" + start); at != std::string::npos;
         at = ("\n" + log).find("\n" + start, at + 1)) {
        ++n;
    }
    return n;
}

struct quit_road {
    const char* name;
    // The menu's Quit and the question's Yes; otherwise the window's close.
    bool by_menu;
    // The window's close over the quit's second notice, the disk still full.
    bool close_over_notice;
    // The last answer, with room on the disk again: Try again, or Quit unsaved.
    bool try_again;
};

TEST(MenuQuitPlay, TryAgainRefusedAgainAsksAgainAndTheLastAnswerDecidesWhatIsStored) {
    ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/quennary"));
    // The full disk is a real one: a green run must have filled it.
    ASSERT_TRUE(NamespacesWork()) << kNamespacesNeeded;
    const quit_road roads[] = {
        {"Quit, Try again refused, Try again with room", true, false, true},
        {"the window's close, Try again refused, the close again, Quit unsaved with room", false,
         true, false},
    };
    for (const quit_road& road : roads) {
        SCOPED_TRACE(road.name);
        port_test::TempFolder scratch_folder;
        const fs::path scratch = scratch_folder.Path();
        ASSERT_TRUE(MakePlayer(scratch, "Tester"));
        const int mute_before = StoredMute(scratch);
        ASSERT_NE(mute_before, -2);
        const fs::path filled = scratch / "filled";
        const fs::path freed = scratch / "freed";
        std::string script = ScriptWithPaths(
            fs::path(KS50_TEST_DATA) / "play" / "menu_quit_refused.txt", {{"FILLED", filled}});
        const int at = LastStepFrame(script);
        const auto step = [at](int after, const std::string& what) {
            return std::to_string(at + after) + " " + what + "\n";
        };
        script += road.by_menu ? step(3, "click main_menu_quit") +
                                     step(4, "wait exists quit_verify_window 120") +
                                     step(6, "click quit_verify_yes")
                               : step(3, "quit");
        // The quit's notice, answered Try again on the disk still full: it asks again.
        script += step(10, "wait exists notice_window 300") + PressAt(at + 14, kTryAgainAt) +
                  step(20, "wait exists notice_window 30");
        if (road.close_over_notice) {
            script += step(22, "quit") + step(30, "wait exists notice_window 30");
        }
        script += step(32, "capture asked_again") + step(33, "mark asked_again") +
                  step(34, "wait file " + freed.string() + " 6000") +
                  PressAt(at + 36, road.try_again ? kTryAgainAt : kQuitUnsavedAt) +
                  // The answer ends the program; a menu still up after it fails the run.
                  step(45, "wait gone menu_window 120");
        const fs::path script_file = scratch / "menu_quit.txt";
        std::ofstream(script_file) << script;

        std::string trouble;
        const play_run run = PlayOnASmallDisk(
            scratch, {script_file, "menu_up", filled, "asked_again", freed}, &trouble);
        ASSERT_EQ(trouble, "");
        ExpectCleanExit(run);
        const std::string log = ReadAll(run.log);
        EXPECT_NE(ReadAll(SmallDiskMarks(scratch)).find("asked_again "), std::string::npos)
            << "the program ended before its quit was asked again\n"
            << log;
        EXPECT_EQ(LinesStartingWith(log, kAskedAgain), 2u) << log;
        EXPECT_EQ(
            HasLine(log, "pers: The program quits unsaved: the store stays as last committed"),
            !road.try_again)
            << log;
        EXPECT_EQ(StoredMute(scratch), road.try_again ? (mute_before == 1 ? 0 : 1) : mute_before);
    }
}

}  // namespace
