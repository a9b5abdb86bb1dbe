// The items demo and the glyphex puzzle played headless by the real program
// (tests/game/support/play_harness.h) with the input script tools/play_items.txt, starting in
// the level "puzzles": three things picked land in their inventory slots, the oil dragged from
// the bar lights the lamp and leaves the bar, and in the puzzle the part dropped onto another
// reads back dimmed until it moves on, when the puzzle reports itself solved. The menu before
// it plays its own song.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>

#include "tests/game/support/play_harness.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

// The demo's colours (tools/make_demo_pictures.cpp).
constexpr rgb kItemsGround{120, 104, 88};
constexpr rgb kOil{200, 160, 40};
constexpr rgb kRope{170, 130, 90};
constexpr rgb kAmulet{90, 180, 200};
constexpr rgb kLampLit{255, 230, 120};
constexpr rgb kPuzzleGround{48, 44, 60};
constexpr rgb kFrame{200, 180, 120};
constexpr rgb kFrameSolved{120, 230, 120};
constexpr double kFrameAlpha = 90.0 / 255.0;
constexpr rgb kPart1{200, 70, 60};
constexpr rgb kPart3{60, 100, 200};
constexpr rgb kPart4{160, 80, 190};
// The puzzle's "colliding_alpha" (scenes/glyphex/scene.lua).
constexpr double kDimmed = 0.4;

// `top` drawn with alpha `a` over `under`.
rgb Over(const rgb& top, double a, const rgb& under) {
    auto mix = [a](int t, int u) { return static_cast<int>(std::lround(a * t + (1 - a) * u)); };
    return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b)};
}
// A part inside the see-through frame, at full alpha or dimmed.
rgb InFrame(const rgb& part, double alpha, const rgb& frame = kFrame) {
    return Over(frame, kFrameAlpha, Over(part, alpha, kPuzzleGround));
}

TEST(ItemsPlay, ItemsLandInTheBarTheOilLightsTheLampAndTheGlyphexIsSolved) {
    port_test::TempFolder scratch;
    play_options options;
    options.script = "tools/play_items.txt";
    options.first_scene = "puzzles";
    // Ten seconds of frames at its pace; a busy machine runs a sanitizer build far slower.
    options.limit = std::chrono::seconds(240);
    const play_run run = Play(scratch.Path(), options);
    ExpectCleanExit(run);
    if (HasFatalFailure()) {
        return;
    }
    auto frame = [&run](const char* name) {
        return picture(run.folder / (std::string(name) + ".png"));
    };
    auto expect_at = [](const picture& shot, int x, int y, const rgb& wanted, const char* what) {
        EXPECT_TRUE(near(shot.at(x, y), wanted, 6))
            << what << " at " << x << ", " << y << ": " << text(shot.at(x, y)) << " wanted "
            << text(wanted);
    };

    const picture start = frame("items_demo");
    ASSERT_TRUE(start.read());
    expect_at(start, 100, 100, kItemsGround, "the items demo");

    // Picked in turn, each flies into the next slot and lands there whole.
    const picture landed = frame("landed");
    ASSERT_TRUE(landed.read());
    expect_at(landed, 106, 718, kOil, "the oil in slot 0");
    expect_at(landed, 190, 706, kRope, "the rope in slot 1");
    // Off its middle, where the sparks of its flight may still shine.
    expect_at(landed, 262, 730, kAmulet, "the amulet in slot 2");
    expect_at(landed, 200, 480, kItemsGround, "where the oil lay");

    // The oil's one use lights the lamp; the oil leaves the bar and the others close up.
    const picture lamp = frame("lamp");
    ASSERT_TRUE(lamp.read());
    expect_at(lamp, 860, 340, kLampLit, "the lamp");
    expect_at(lamp, 190, 718, kAmulet, "the amulet, now in slot 1");
    EXPECT_FALSE(near(lamp.at(274, 718), kAmulet, 30)) << "slot 2 still holds the amulet";

    // The parts wait beside the frame, dimmed: outside it.
    const picture before = frame("glyphex");
    ASSERT_TRUE(before.read());
    expect_at(before, 800, 160, Over(kPart3, kDimmed, kPuzzleGround), "part_3 outside");

    // part_4 dropped onto part_3: both dimmed, the others in place at full alpha.
    const picture overlap = frame("overlap");
    ASSERT_TRUE(overlap.read());
    expect_at(overlap, 412, 234, InFrame(kPart1, 1), "part_1 in place");
    expect_at(overlap, 380, 420, InFrame(kPart3, kDimmed), "part_3 under part_4");
    expect_at(overlap, 480, 450, InFrame(kPart4, kDimmed), "part_4 over part_3");

    // part_4 moved on to its place: every part at full alpha and the frame lit.
    const picture solved = frame("solved");
    ASSERT_TRUE(solved.read());
    expect_at(solved, 380, 420, InFrame(kPart3, 1, kFrameSolved), "part_3 in place");
    expect_at(solved, 612, 420, InFrame(kPart4, 1, kFrameSolved), "part_4 in place");
    expect_at(solved, 512, 334, Over(kFrameSolved, kFrameAlpha, kPuzzleGround), "the lit frame");

    const std::string log = ReadAll(run.log);
    for (const char* line :
         {"music: Starting sounds/music/menu.ogg correctly", "mod_scenes: Loading puzzles lv",
          "board: Going to scene items_demo (executing on_enter)", "states: Entering dragging",
          "board: Going to scene glyphex (executing on_enter)", "script: glyphex: solved"}) {
        EXPECT_TRUE(HasLine(log, line)) << line << "\n" << log;
    }
    const size_t first = log.find("script: glyphex: solved");
    EXPECT_EQ(log.find("script: glyphex: solved", first + 1), std::string::npos)
        << "solved more than once";
}

}  // namespace
