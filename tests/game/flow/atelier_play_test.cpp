// The atelier played headless by the real program (tests/game/support/play_harness.h) with the
// input script tools/play_atelier.txt: the scene loads with the jigsaw's pieces on the tray and
// the untangle puzzle's threads red where they cross; five drags of its knots untangle it, the
// threads turn black and the solved sign shows; a quit event ends the program cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/game/support/play_harness.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

// The demo's colours (tools/make_demo_pictures.cpp, tools/cut_jigsaw.cpp).
constexpr rgb kBackground{150, 128, 104};
constexpr rgb kSolvedSign{90, 170, 90};
constexpr rgb kPaper{236, 228, 210};
// Piece 7's middle: the sky halfway down the picture.
constexpr rgb kSky{145, 187, 240};

// Pixels of the untangle puzzle's paper drawn in the crossing colour.
int RedOnPaper(const picture& shot) {
    int red = 0;
    for (int y = 50; y < 610; ++y) {
        for (int x = 598; x < 878; ++x) {
            const rgb c = shot.at(x, y);
            red += c.r > 200 && c.g < 60 && c.b < 60;
        }
    }
    return red;
}

TEST(AtelierPlay, TheSceneDrawsBothPuzzlesAndTheKnotsUntangle) {
    port_test::TempFolder scratch;
    play_options options;
    options.script = "tools/play_atelier.txt";
    options.first_scene = "atelier";
    const play_run run = Play(scratch.Path(), options);
    ExpectCleanExit(run);
    if (HasFatalFailure()) {
        return;
    }
    const picture start(run.folder / "atelier.png");
    ASSERT_TRUE(start.read());
    EXPECT_TRUE(near(start.at(580, 30), kBackground, 4)) << text(start.at(580, 30));
    EXPECT_TRUE(near(start.at(67, 510), kSky, 24)) << text(start.at(67, 510));
    EXPECT_GT(RedOnPaper(start), 100);
    EXPECT_FALSE(near(start.at(738, 30), kSolvedSign, 10)) << text(start.at(738, 30));
    // The paper keeps left of the pause, hint and skip buttons' column (x 890 and on).
    int paper_beside_buttons = 0;
    for (int y = 50; y < 610; ++y) {
        for (int x = 890; x < 1024; ++x) {
            paper_beside_buttons += near(start.at(x, y), kPaper, 6);
        }
    }
    EXPECT_EQ(paper_beside_buttons, 0);

    const picture solved(run.folder / "untangled.png");
    ASSERT_TRUE(solved.read());
    EXPECT_EQ(RedOnPaper(solved), 0);
    EXPECT_TRUE(near(solved.at(738, 30), kSolvedSign, 10)) << text(solved.at(738, 30));

    const std::string log = ReadAll(run.log);
    EXPECT_TRUE(HasLine(log, "board: Going to scene atelier (executing on_enter)")) << log;
}

}  // namespace
