// The frame budget of a game run in the test's own process: a run that ends by itself within it
// passes untouched, and one that never ends (here the game on the command line's "--multiple"
// alone, which a desktop would have to close) is ended at its last frame and fails its test,
// naming that frame.
#include "tests/game/support/game_run.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "core/settings/settings.h"
#include "tests/platform/wiring/run_fixture.h"

namespace {

constexpr int kBudget = 30;

struct GameRunBudget : wiring_test::FrameworkRun {
    void TearDown() override {
        FrameworkRun::TearDown();
        KS50::TSettings::Clear();
    }
};

int gStatus = 0;

void RunWithoutAnEnd() {
    game_test::game_run run;
    run.frame_budget = kBudget;
    gStatus = game_test::RunGame(run);
}

TEST_F(GameRunBudget, ARunThatEndsWithinItsBudgetIsLeftAlone) {
    game_test::game_run run;
    run.command_line = "--multiple options=quitafterframe=5";
    run.frame_budget = kBudget;
    EXPECT_EQ(game_test::RunGame(run), 0);
    EXPECT_GT(game_test::FramesDrawn(), 0);
    EXPECT_LT(game_test::FramesDrawn(), kBudget);
}

TEST_F(GameRunBudget, ARunThatNeverEndsFailsAtTheLastFrameOfItsBudget) {
    EXPECT_NONFATAL_FAILURE(RunWithoutAnEnd(),
                            "the run drew its whole budget of 30 frames without ending, and was "
                            "ended at frame 30");
    EXPECT_EQ(game_test::FramesDrawn(), kBudget);
    EXPECT_NE(gStatus, 0);
}

}  // namespace
