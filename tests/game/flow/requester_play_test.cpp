// A requester closed with its OK, then at once one click on the game screen's pause button, in
// the real program headless (tests/game/flow/play_requester.txt): the pause screen opens. The
// button of the click that opened the requester came up over the requester, and the game
// window, which had held the mouse since that press, took the next click for itself.
//
// A notice over the hall's tutorial hint (tests/game/flow/play_notice_over_hint.txt): a first
// start with the disk refusing a write as the game begins, whose notice must show over the hint
// that opens after it, and the pause screen's Main menu under the hint going to the menu at
// once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/game/support/play_harness.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

// The pause screen's panel (tools/make_demo_pictures --list).
constexpr rgb kPausePanel{48, 40, 88};

TEST(RequesterPlay, TheFirstClickAfterARequestersOkReachesThePauseButton) {
    port_test::TempFolder scratch;
    play_options options;
    options.script = "tests/game/flow/play_requester.txt";
    options.first_scene = "garden";
    const play_run run = Play(scratch.Path(), options);
    // The script waits for the pause screen and fails the run when it never comes.
    ExpectCleanExit(run);
    const picture paused(run.folder / "paused.png");
    ASSERT_TRUE(paused.read());
    EXPECT_TRUE(near(paused.at(330, 250), kPausePanel, 4)) << text(paused.at(330, 250));
}

// The script presses the notice's Try again by its place and waits for the notice to go, then
// for the hint to go at Main menu: a notice under the hint, or a menu waiting for the hint's OK,
// stops the run. The write refused is the first start's 40th, the game's first value stored as
// the hall is entered.
TEST(RequesterPlay, ANoticeShowsOverTheHintAndMainMenuUnderTheHintGoesAtOnce) {
    port_test::TempFolder scratch;
    play_options options;
    options.script = "tests/game/flow/play_notice_over_hint.txt";
    options.player.clear();
    options.storage_fault = "refuse:40";
    const play_run run = Play(scratch.Path(), options);
    ExpectCleanExit(run);
    const std::string log = ReadAll(run.log);
    EXPECT_NE(log.find("A save was refused"), std::string::npos) << log;
}

}  // namespace
