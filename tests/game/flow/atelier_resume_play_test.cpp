// The atelier's puzzles belong to the player's saved game, played by the real program twice over
// one player folder, without cheats: the first run solves both puzzles and ends with "Save and
// quit" (tests/game/flow/play_atelier_saved_1.txt); the second presses Play and finds the
// picture whole and the door working, then a new player's game finds the atelier unsolved
// (tests/game/flow/play_atelier_saved_2.txt). A jigsaw left half done is finished by drags after
// a resume from a new start and after Main menu and Play in one run
// (tests/game/flow/play_atelier_half_1.txt, play_atelier_half_2.txt).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/game/support/play_harness.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

// The demo's colours (tools/make_demo_pictures.cpp, tools/cut_jigsaw.cpp).
constexpr rgb kSign{90, 170, 90};
constexpr rgb kTray{110, 84, 60};
constexpr rgb kMapTile{60, 110, 170};
// Piece 7's middle, the sky: on the tray at half size (its slot 67, 510) or in its cell
// (360, 250), where the board's dim picture shows while the cell is empty.
constexpr rgb kSky{145, 187, 240};

void ExpectAt(const picture& shot, int x, int y, const rgb& wanted, int tolerance, bool is,
              const std::string& what) {
    ASSERT_TRUE(shot.read()) << what;
    EXPECT_EQ(near(shot.at(x, y), wanted, tolerance), is)
        << what << " at " << x << ", " << y << ": " << text(shot.at(x, y)) << (is ? "" : " not")
        << " wanted " << text(wanted);
}

// The runs of one test play over one player folder, starting in the atelier.
play_run AtelierRun(const port_test::TempFolder& scratch, const char* script) {
    return PlayAsAPlayer(scratch.Path(), script, "atelier");
}

picture Frame(const play_run& played, const char* name) {
    return picture(played.folder / (std::string(name) + ".png"));
}

TEST(AtelierResumePlay, TheSolvedAtelierComesBackAfterSaveAndQuitAndANewPlayerFindsItUnsolved) {
    ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/quennary"));
    port_test::TempFolder scratch;
    const play_run first = AtelierRun(scratch, "tests/game/flow/play_atelier_saved_1.txt");
    ExpectCleanExit(first);
    if (HasFatalFailure()) {
        return;
    }
    ExpectAt(Frame(first, "atelier_new"), 67, 510, kSky, 24, true, "a new game's tray");
    ExpectAt(Frame(first, "solved"), 360, 250, kSky, 24, true, "the solved board");

    const play_run second = AtelierRun(scratch, "tests/game/flow/play_atelier_saved_2.txt");
    ExpectCleanExit(second);
    if (HasFatalFailure()) {
        return;
    }
    const picture resumed = Frame(second, "resumed");
    ExpectAt(resumed, 360, 250, kSky, 24, true, "the resumed board");
    ExpectAt(resumed, 67, 510, kTray, 8, true, "the resumed tray's first slot");
    ExpectAt(resumed, 300, 30, kSign, 6, true, "the resumed jigsaw's sign");
    ExpectAt(Frame(second, "maproom"), 300, 200, kMapTile, 8, true, "the map room");

    const picture dee = Frame(second, "dee_atelier");
    ExpectAt(dee, 67, 510, kSky, 24, true, "the new player's tray");
    ExpectAt(dee, 360, 250, kSky, 24, false, "the new player's board");
    ExpectAt(dee, 300, 30, kSign, 10, false, "the new player's jigsaw sign");
    ExpectAt(dee, 738, 30, kSign, 10, false, "the new player's untangle sign");
}

// The slots of the tray's first row (atelier_tray in the scene's script).
constexpr int kFirstRowX[] = {67, 160, 253, 347, 440, 533};
constexpr int kFirstRowY = 510;

void ExpectFirstRowEmpty(const picture& shot, const std::string& what) {
    for (int x : kFirstRowX) {
        ExpectAt(shot, x, kFirstRowY, kTray, 8, true, what);
    }
}

// The drags come from the scene's own list, which a resumed game has although it shows the scene
// without its on_enter: the second run's waits for the signs and the map room end it with a
// failure when a piece stays on the tray.
TEST(AtelierResumePlay, AJigsawLeftHalfDoneIsFinishedAfterEitherResume) {
    port_test::TempFolder scratch;
    const play_run first = AtelierRun(scratch, "tests/game/flow/play_atelier_half_1.txt");
    ExpectCleanExit(first);
    if (HasFatalFailure()) {
        return;
    }
    const picture one = Frame(first, "one_piece");
    ExpectAt(one, 360, 250, kSky, 24, true, "the first piece in its cell");
    ExpectAt(one, 67, 510, kTray, 8, true, "the first piece's slot");

    const play_run second = AtelierRun(scratch, "tests/game/flow/play_atelier_half_2.txt");
    ExpectCleanExit(second);
    if (HasFatalFailure()) {
        return;
    }
    const picture resumed = Frame(second, "resumed");
    ExpectAt(resumed, 360, 250, kSky, 24, true, "the resumed first piece");
    ExpectAt(resumed, 67, 510, kTray, 8, true, "the resumed first slot");
    ExpectAt(resumed, 300, 30, kSign, 10, false, "the resumed jigsaw's sign");
    ExpectFirstRowEmpty(Frame(second, "resumed_carried"), "carried after Save and quit");
    const picture again = Frame(second, "menu_resumed");
    ExpectFirstRowEmpty(again, "resumed after Main menu");
    ExpectAt(again, 300, 30, kSign, 10, false, "the jigsaw's sign after Main menu");
    // The sign comes on with the last piece (the text saying so covers the tray's second row).
    ExpectAt(Frame(second, "jigsaw_solved"), 300, 30, kSign, 6, true, "the finished jigsaw's sign");
    ExpectAt(Frame(second, "maproom"), 300, 200, kMapTile, 8, true, "the map room");
}

}  // namespace
