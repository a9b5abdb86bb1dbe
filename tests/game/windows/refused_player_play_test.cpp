// A new player on a full disk, played headless by the real program as a player runs it (no
// cheats, no developer log; tests/data/play/refused_new_player.txt): Ann is current, the
// storage fault switch fills the disk once the program has started, and the
// player asks for a new player "Bob" in the players' window. The notice tells of it (the
// script fails the run without it), the name requester still asks, and the menu's welcome
// line reads as before: Ann stays current and nobody is greeted by an empty name. A restart
// finds Ann alone and current, as the game showed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/game/support/play_harness.h"
#include "tests/game/windows/welcome_line.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

// Ann is made first, in this process, before the switch is set for the program alone.
play_run PlayWithFault(const fs::path& scratch, const char* script, const std::string& fault) {
    if (!MakePlayer(scratch, "Ann")) {
        ADD_FAILURE() << "Ann could not be made";
        return play_run();
    }
    play_options options;
    options.script = script;
    options.player = "Ann";
    options.storage_fault = fault;
    return Play(scratch, options);
}

// Played on, the newcomer plays as themselves for the run, unsaved: the menu greets Bob, and the
// next start finds Ann alone and current, as stored before.
TEST(RefusedPlayerPlay, ANewPlayerOnAFullDiskIsToldAndPlayedOnIsGreetedUnsaved) {
    ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/quennary"));
    // The writes of a start, counted on a disk with room: the disk fills right after them.
    port_test::TempFolder counting;
    const int start = WritesOfAStart(counting.Path(), "Ann");
    ASSERT_GT(start, 0);

    port_test::TempFolder scratch;
    const play_run full = PlayWithFault(scratch.Path(), "tests/data/play/refused_new_player.txt",
                                        "full:" + std::to_string(start + 1));
    ExpectCleanExit(full);
    if (HasFatalFailure()) {
        return;
    }
    ExpectOtherWelcome(full.folder / "menu_before.png", full.folder / "menu_after.png");
    EXPECT_EQ(StoredPlayers(scratch.Path()), "Ann / Ann");
}

}  // namespace
