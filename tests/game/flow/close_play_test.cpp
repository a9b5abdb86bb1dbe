// Closing the program while a level loads, played by the real program (tools/
// play_close_loading.txt): the load ends and its scene is entered, the game is saved once
// (three closes do not start it over), the marker of a running save is gone, and the program
// quits cleanly only after the save.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/game/support/play_harness.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

TEST(ClosePlay, ClosingWhileALevelLoadsEntersItSavesItOnceAndThenQuits) {
    ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/quennary"));
    port_test::TempFolder scratch;
    ASSERT_TRUE(MakePlayer(scratch.Path(), "Tester"));
    play_options options;
    options.script = "tools/play_close_loading.txt";
    options.first_scene = "save_a";
    const play_run run = Play(scratch.Path(), options);
    ExpectCleanExit(run);
    if (HasFatalFailure()) {
        return;
    }
    const std::string log = ReadAll(run.log);
    EXPECT_TRUE(HasLine(log, "board: Going to scene saveA1 (executing on_enter)")) << log;
    const std::string saved = StoredBytes(scratch.Path(), {"game_spec"})["game_spec"];
    EXPECT_NE(saved.find("saveA1"), std::string::npos) << "the close did not save\n" << saved;
    EXPECT_FALSE(fs::exists(run.folder / "we_are_saving")) << "a save never ended";
    EXPECT_EQ(Count(log, "mod_scenes: Saving saveA1 to user data."), 1u)
        << "the save ran more than once\n"
        << log;
}

}  // namespace
