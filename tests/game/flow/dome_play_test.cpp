// The observatory's dome played headless by the real program (tests/game/support/play_harness.h)
// with tests/game/flow/play_dome_lyre_first.txt: a player who presses the lyre before finding
// the swan still finds the swan and takes the way on down to the porch.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/support/play_harness.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

// The porch's ground (tools/make_demo_pictures --list).
constexpr rgb kPorch{150, 120, 170};

TEST(DomePlay, TheLyrePressedBeforeTheSwanLeavesTheSwanToFindAndTheWayOnOpen) {
    port_test::TempFolder scratch;
    play_options options;
    options.script = "tests/game/flow/play_dome_lyre_first.txt";
    options.first_scene = "observatory";
    const play_run run = Play(scratch.Path(), options);
    ExpectCleanExit(run);

    const std::string log = ReadAll(run.log);
    EXPECT_TRUE(HasLine(log, "board: Going to scene observatory_dome (executing on_enter)")) << log;
    EXPECT_TRUE(HasLine(log, "board: Going to scene saveA1 (executing on_enter)")) << log;
    const picture porch(run.folder / "porch.png");
    ASSERT_TRUE(porch.read());
    EXPECT_TRUE(near(porch.at(40, 400), kPorch, 4)) << text(porch.at(40, 400));
}

}  // namespace
