// The glyphex puzzle played by a player in the real program, without cheats: two parts pressed
// and moved, two clicked and clicked again where they go (tests/game/flow/play_glyphex.txt),
// and in another run the skip button, which puts the parts in place
// (tests/game/flow/play_glyphex_skip.txt); and a puzzle left half done, finished after Main menu
// and Play in one run and after "Save and quit" and a new start
// (tests/game/flow/play_glyphex_half_1.txt, play_glyphex_half_2.txt). The pictures tell what
// happened.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>

#include "tests/game/support/play_harness.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

// The demo's colours (tools/make_demo_pictures.cpp) and the frame's alpha.
constexpr rgb kGround{48, 44, 60};
constexpr rgb kFrame{200, 180, 120};
constexpr rgb kFrameSolved{120, 230, 120};
constexpr double kFrameAlpha = 90.0 / 255.0;
constexpr rgb kParts[] = {{200, 70, 60}, {70, 170, 80}, {60, 100, 200}, {160, 80, 190}};
// Where each part solves the puzzle, and where it starts.
constexpr int kPlaces[][2] = {{412, 234}, {612, 234}, {412, 434}, {612, 434}};
constexpr int kStarts[][2] = {{130, 160}, {130, 400}, {800, 160}, {800, 400}};

rgb Over(const rgb& top, double a, const rgb& under) {
    auto mix = [a](int t, int u) { return static_cast<int>(std::lround(a * t + (1 - a) * u)); };
    return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b)};
}

play_run PlayerRun(const port_test::TempFolder& scratch, const char* script) {
    play_options options;
    options.script = script;
    options.first_scene = "glyphex";
    options.limit = std::chrono::seconds(240);
    return Play(scratch.Path(), options);
}

void ExpectAt(const picture& shot, int x, int y, const rgb& wanted, const std::string& what) {
    EXPECT_TRUE(near(shot.at(x, y), wanted, 8))
        << what << " at " << x << ", " << y << ": " << text(shot.at(x, y)) << " wanted "
        << text(wanted);
}

// Every part in its place under the lit frame.
void ExpectSolved(const picture& shot) {
    ASSERT_TRUE(shot.read());
    for (int i = 0; i < 4; ++i) {
        // Up and left of the middle: the pointer's picture hangs down and right of it.
        ExpectAt(shot, kPlaces[i][0] - 20, kPlaces[i][1] - 20,
                 Over(kFrameSolved, kFrameAlpha, kParts[i]), "part " + std::to_string(i + 1));
        ExpectAt(shot, kStarts[i][0], kStarts[i][1], kGround,
                 "where part " + std::to_string(i + 1) + " started");
    }
}

TEST(GlyphexPlay, APlayerDragsAndClicksThePartsIntoPlace) {
    port_test::TempFolder scratch;
    const play_run run = PlayerRun(scratch, "tests/game/flow/play_glyphex.txt");
    ExpectCleanExit(run);
    if (HasFatalFailure()) {
        return;
    }
    auto frame = [&run](const char* name) {
        return picture(run.folder / (std::string(name) + ".png"));
    };
    const picture before = frame("glyphex");
    ASSERT_TRUE(before.read());
    ExpectAt(before, 130, 160, Over(kParts[0], 0.4, kGround), "part 1 outside, dimmed");

    // part_1 pressed and moved, part_2 clicked and clicked: both in place, the puzzle not yet
    // solved.
    const picture moved = frame("moved");
    ASSERT_TRUE(moved.read());
    ExpectAt(moved, 392, 214, Over(kFrame, kFrameAlpha, kParts[0]), "part 1 moved");
    ExpectAt(moved, 592, 214, Over(kFrame, kFrameAlpha, kParts[1]), "part 2 moved");
    ExpectAt(moved, 130, 400, kGround, "where part 2 was");

    ExpectSolved(frame("solved"));
    // The skip button stood out while the puzzle waited, and went once it was solved by hand.
    EXPECT_FALSE(near(before.at(905, 140), kGround, 8)) << text(before.at(905, 140));
    const picture later = frame("solved_later");
    ASSERT_TRUE(later.read());
    ExpectAt(later, 905, 140, kGround, "the skip button's place after the puzzle was solved");
}

TEST(GlyphexPlay, TheSkipPutsThePartsInPlaceForAllToSee) {
    port_test::TempFolder scratch;
    const play_run run = PlayerRun(scratch, "tests/game/flow/play_glyphex_skip.txt");
    ExpectCleanExit(run);
    if (HasFatalFailure()) {
        return;
    }
    ExpectSolved(picture(run.folder / "skipped.png"));
}

// Each resume finds the parts draggable as a first entry does, those under the frame included:
// after Main menu and Play a part goes in, and after a new start the part left out of its
// place and the last two finish the puzzle.
TEST(GlyphexPlay, APuzzleLeftHalfDoneIsFinishedAfterEitherResume) {
    port_test::TempFolder scratch;
    const play_run first = PlayerRun(scratch, "tests/game/flow/play_glyphex_half_1.txt");
    ExpectCleanExit(first);
    if (HasFatalFailure()) {
        return;
    }
    const picture one = picture(first.folder / "part_1_in.png");
    ASSERT_TRUE(one.read());
    ExpectAt(one, 360, 214, Over(kFrame, kFrameAlpha, kParts[0]), "part 1 near its place");
    const picture two = picture(first.folder / "part_3_in.png");
    ASSERT_TRUE(two.read());
    ExpectAt(two, 392, 414, Over(kFrame, kFrameAlpha, kParts[2]), "part 3 moved after Main menu");
    ExpectAt(two, 800, 160, kGround, "where part 3 was");

    const play_run second = PlayerRun(scratch, "tests/game/flow/play_glyphex_half_2.txt");
    ExpectCleanExit(second);
    if (HasFatalFailure()) {
        return;
    }
    const picture resumed = picture(second.folder / "resumed.png");
    ASSERT_TRUE(resumed.read());
    ExpectAt(resumed, 360, 214, Over(kFrame, kFrameAlpha, kParts[0]), "part 1 resumed");
    ExpectSolved(picture(second.folder / "solved.png"));
}

}  // namespace
