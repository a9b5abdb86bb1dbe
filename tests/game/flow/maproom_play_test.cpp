// The map room played headless by the real program (tests/game/support/play_harness.h) with
// the input script tools/play_maproom.txt: the travel map shows its tiles fully out with the
// markers on it, a click on the tower's marker sends the map there, and after the trip the
// view is fully in at the tower with the marker at its place at scale 1. Over two starts of the
// program on one player folder, the map travelled to the mill and saved comes back showing the
// mill as it was left.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>

#include "tests/game/support/play_harness.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

// The demo's colours (tools/make_demo_pictures.cpp): two map tiles and the tower's marker.
constexpr rgb kTopLeftTile{60, 110, 170};
constexpr rgb kTopMiddleTile{120, 160, 90};
constexpr rgb kTowerMarker{220, 70, 60};

TEST(MaproomPlay, AClickOnAMarkerTravelsTheMapThere) {
    const fs::path program = KS50_TEST_BINARY_DIR "/quennary";
    ASSERT_TRUE(fs::exists(program)) << program;
    port_test::TempFolder scratch;
    play_options options;
    options.script = "tools/play_maproom.txt";
    options.first_scene = "maproom";
    // The diary button shows, as it does once the hall has handed the diary over.
    options.settings = {"show_book=1"};
    const play_run run = Play(scratch.Path(), options);
    ExpectCleanExit(run);
    if (HasFatalFailure()) {
        return;
    }
    auto frame = [&run](const std::string& name) { return picture(run.folder / (name + ".png")); };

    const picture out = frame("map_out");
    ASSERT_TRUE(out.read());
    EXPECT_TRUE(near(out.at(300, 200), kTopLeftTile, 8)) << text(out.at(300, 200));
    EXPECT_TRUE(near(out.at(768, 167), kTowerMarker, 8)) << text(out.at(768, 167));
    // The map's top-left corner shows beside the diary button, not under it.
    EXPECT_TRUE(near(out.at(140, 60), kTopLeftTile, 8)) << text(out.at(140, 60));

    const picture tower = frame("map_tower");
    ASSERT_TRUE(tower.read());
    EXPECT_TRUE(near(tower.at(300, 200), kTopMiddleTile, 8)) << text(tower.at(300, 200));
    EXPECT_TRUE(near(tower.at(652, 294), kTowerMarker, 8)) << text(tower.at(652, 294));

    const std::string log = ReadAll(run.log);
    EXPECT_TRUE(HasLine(log, "board: Going to scene maproom (executing on_enter)")) << log;
}

TEST(MaproomPlay, AResumedMapShowsTheViewItWasLeftWith) {
    ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/quennary"));
    port_test::TempFolder scratch;
    const auto run = [&scratch](const char* script) {
        return PlayAsAPlayer(scratch.Path(), script, "maproom");
    };
    const play_run first = run("tests/game/flow/play_maproom_saved_1.txt");
    ExpectCleanExit(first);
    if (HasFatalFailure()) {
        return;
    }
    const play_run second = run("tests/game/flow/play_maproom_saved_2.txt");
    ExpectCleanExit(second);
    if (HasFatalFailure()) {
        return;
    }
    const picture left(first.folder / "mill.png");
    const picture resumed(second.folder / "resumed.png");
    ASSERT_TRUE(left.read());
    ASSERT_TRUE(resumed.read());
    // Fully out, (300, 200) would show the top-left tile; at the mill it shows another.
    EXPECT_FALSE(near(left.at(300, 200), kTopLeftTile, 8)) << text(left.at(300, 200));
    // The mill's marker and three points that the whole map shows in other tiles, as they
    // were.
    for (const auto& [x, y] : {std::pair{512, 334}, {300, 200}, {700, 450}, {200, 500}}) {
        EXPECT_TRUE(near(resumed.at(x, y), left.at(x, y), 8))
            << x << ", " << y << ": " << text(resumed.at(x, y)) << " left " << text(left.at(x, y));
    }
}

}  // namespace
