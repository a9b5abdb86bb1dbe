// The observatory's dome played headless by the real program (tests/game/support/play_harness.h)
// with tests/game/flow/play_dome_lyre_first.txt: a player who presses the lyre before finding
// the swan still finds the swan, then finds the lyre, and takes the way on down to the porch.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/support/play_harness.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

// The porch's ground (tools/make_demo_pictures --list).
constexpr rgb kPorch{150, 120, 170};
// A matched star: the sky's star picture (255, 255, 240) in the telescope's match colour.
constexpr rgb kMatchedStar{255, 227, 94};

TEST(DomePlay, TheLyrePressedBeforeTheSwanLeavesTheSwanToFindThenTheLyreIsMatched) {
    port_test::TempFolder scratch;
    play_options options;
    options.script = "tests/game/flow/play_dome_lyre_first.txt";
    options.first_scene = "observatory";
    const play_run run = Play(scratch.Path(), options);
    ExpectCleanExit(run);

    const std::string log = ReadAll(run.log);
    EXPECT_TRUE(HasLine(log, "board: Going to scene observatory_dome (executing on_enter)")) << log;
    EXPECT_TRUE(HasLine(log, "board: Going to scene saveA1 (executing on_enter)")) << log;
    // The peephole rests on the lyre, its star at (735, 400) lit as matched, though the
    // pointer went on to (300, 300): unmatched, the peephole would have followed it there and
    // left the lyre under the dark mask.
    const picture lyre(run.folder / "lyre.png");
    ASSERT_TRUE(lyre.read());
    EXPECT_TRUE(near(lyre.at(735, 400), kMatchedStar, 8)) << text(lyre.at(735, 400));
    const picture porch(run.folder / "porch.png");
    ASSERT_TRUE(porch.read());
    EXPECT_TRUE(near(porch.at(40, 400), kPorch, 4)) << text(porch.at(40, 400));
}

}  // namespace
