// The map room played headless by the real program (tests/game/support/play_harness.h) with
// the input script tools/play_maproom.txt: the travel map shows its tiles fully out with the
// markers on it, a click on the tower's marker sends the map there, and after the trip the
// view is fully in at the tower with the marker at its place at scale 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

    const std::string log = ReadAll(run.folder / "debug_output.txt");
    EXPECT_TRUE(HasLine(log, "board: Going to scene maproom (executing on_enter)")) << log;
}

}  // namespace
