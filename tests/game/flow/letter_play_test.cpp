// The library's letter played headless by the real program (tests/game/support/play_harness.h)
// with tests/game/flow/play_letter_paused.txt: its text stands still while the pause screen is
// up, and types on once play resumes.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/support/play_harness.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

// The letter's text shown: the light pixels of its lines (on the dark page right of the
// letter) that the pause screen's panel leaves in sight: the top of the lines over the panel,
// and their right end beside it.
int TextShown(const picture& shot) {
    int count = 0;
    const auto light = [&](int left, int top, int right, int bottom) {
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                const rgb seen = shot.at(x, y);
                count += seen.r > 200 && seen.g > 200 && seen.b > 200 ? 1 : 0;
            }
        }
    };
    light(540, 120, 930, 212);
    light(714, 212, 930, 250);
    return count;
}

TEST(LetterPlay, TheLetterStopsTypingWhilePausedAndTypesOnAfter) {
    port_test::TempFolder scratch;
    play_options options;
    options.script = "tests/game/flow/play_letter_paused.txt";
    options.first_scene = "library";
    const play_run run = Play(scratch.Path(), options);
    ExpectCleanExit(run);

    const picture early(run.folder / "paused_early.png");
    const picture late(run.folder / "paused_late.png");
    const picture resumed(run.folder / "resumed.png");
    ASSERT_TRUE(early.read());
    ASSERT_TRUE(late.read());
    ASSERT_TRUE(resumed.read());
    // Some letters typed before the pause, none while it lasted, more after.
    EXPECT_GT(TextShown(early), 0);
    EXPECT_EQ(TextShown(late), TextShown(early));
    EXPECT_GT(TextShown(resumed), TextShown(late));
}

}  // namespace
