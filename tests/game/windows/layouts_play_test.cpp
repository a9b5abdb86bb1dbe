// What lies over what on the game screen, played headless by the real program
// (tests/game/support/play_harness.h): the tutorial hint's curtain darkens the whole screen
// round its point, and with the inventory bar slid away the scene reaches the screen's bottom
// edge, with nothing of the main menu below it showing. The input scripts are
// tools/play_layouts_*.txt; the expected colours are the demo pictures' (make_demo_pictures
// --list).
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/game/support/play_harness.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

constexpr rgb kHall{196, 148, 92};
constexpr rgb kHallDoor{110, 62, 30};
constexpr rgb kItemsDemo{120, 104, 88};
// The diary's pictures of the tower as they show through the device's glass.
constexpr rgb kProgressTower{179, 120, 97};
constexpr rgb kPlacesTower{196, 106, 87};

// Darker than the picture in every channel, by at least half.
bool Darkened(const rgb& seen, const rgb& lit) {
    return seen.r >= 0 && seen.r * 2 <= lit.r && seen.g * 2 <= lit.g && seen.b * 2 <= lit.b;
}

// The pixels of the box (left and top in, right and bottom out) lighter than `above` in every
// channel: letters drawn light on a dark ground.
int LightPixels(const picture& shot, int left, int top, int right, int bottom, int above) {
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const rgb seen = shot.at(x, y);
            count += seen.r > above && seen.g > above && seen.b > above ? 1 : 0;
        }
    }
    return count;
}

// The player's folder of a clean run of the options' script under `scratch`.
fs::path Played(const fs::path& scratch, play_options options) {
    if (options.limit < std::chrono::seconds(120)) {
        options.limit = std::chrono::seconds(120);
    }
    const play_run run = Play(scratch, options);
    ExpectCleanExit(run);
    return run.folder;
}

// The frame that the script captured as `name`; no picture when the run failed (which the
// expectations report).
picture PlayedFrame(const play_options& options, const char* name) {
    port_test::TempFolder scratch;
    return picture(Played(scratch.Path(), options) / (std::string(name) + ".png"));
}

TEST(LayoutsPlay, TheTutorialCurtainDarkensTheWholeScreenRoundItsPoint) {
    play_options options;
    options.script = "tools/play_layouts_hall.txt";
    // A new player: the hall's first visit shows the hint.
    options.player.clear();
    const picture shot = PlayedFrame(options, "tutorial");
    ASSERT_TRUE(shot.read());
    // The hint points at the door (820, 380): the hole shows the hall there, and the far
    // corners, the left edge among them, are dark.
    EXPECT_TRUE(near(shot.at(820, 300), kHallDoor, 12)) << text(shot.at(820, 300));
    for (const auto& [x, y] :
         {std::pair{20, 100}, std::pair{150, 400}, std::pair{280, 600}, std::pair{1000, 400}}) {
        EXPECT_TRUE(Darkened(shot.at(x, y), kHall)) << x << "," << y << " " << text(shot.at(x, y));
    }
}

TEST(LayoutsPlay, WithTheInventoryBarAwayTheSceneReachesTheBottomEdge) {
    play_options options;
    options.script = "tools/play_layouts_puzzles.txt";
    options.first_scene = "puzzles";
    const picture shot = PlayedFrame(options, "bar_away");
    ASSERT_TRUE(shot.read());
    // The bar, slid down, keeps a few rows at the very bottom.
    for (const int x : {100, 512, 900}) {
        EXPECT_TRUE(near(shot.at(x, 740), kItemsDemo, 4)) << x << " " << text(shot.at(x, 740));
    }
}

// The tower's marker has a tip that names it; the progress map holds the tower's picture and the
// places' page shows it; before any trip the map is there already.
TEST(LayoutsPlay, TheTowerMarkerHasATipAndTheDiaryShowsTheTower) {
    port_test::TempFolder scratch;
    play_options options;
    options.script = "tools/play_layouts_diary.txt";
    options.first_scene = "maproom";
    // The developer's switch that shows the diary's button from the start.
    options.developer = true;
    options.settings = {"show_book=1"};
    const fs::path folder = Played(scratch.Path(), options);
    auto frame = [&folder](const char* name) {
        return picture(folder / (std::string(name) + ".png"));
    };
    const picture empty = frame("progress_empty");
    const picture tower = frame("progress_tower");
    const picture page = frame("places_tower");
    ASSERT_TRUE(empty.read() && tower.read() && page.read());
    // The map (its middle) shows before the first trip, without the tower's picture.
    EXPECT_TRUE(near(empty.at(510, 400), tower.at(510, 400), 2)) << text(empty.at(510, 400));
    EXPECT_FALSE(near(empty.at(630, 284), kProgressTower, 12)) << text(empty.at(630, 284));
    EXPECT_TRUE(near(tower.at(630, 284), kProgressTower, 12)) << text(tower.at(630, 284));
    EXPECT_TRUE(near(page.at(360, 430), kPlacesTower, 12)) << text(page.at(360, 430));
    // The marker's tip names the place: light letters left of the pointer (on the screen's
    // right half), over the map.
    const picture tip = frame("marker_tip");
    ASSERT_TRUE(tip.read());
    EXPECT_GT(LightPixels(tip, 620, 150, 756, 200, 220), 20) << "no tip beside the tower's marker";
}

// The library's letter: its text lies on the dark page, and nothing of it under the skip
// button on the right.
TEST(LayoutsPlay, TheLettersTextLiesOnItsPageClearOfTheSkipButton) {
    play_options options;
    options.script = "tools/play_layouts_letter.txt";
    options.first_scene = "library";
    const picture shot = PlayedFrame(options, "letter");
    ASSERT_TRUE(shot.read());
    auto letters = [&shot](int left, int top, int right, int bottom) {
        return LightPixels(shot, left, top, right, bottom, 200);
    };
    // The four lines, on the dark page right of the letter's light.
    EXPECT_GT(letters(540, 130, 930, 250), 300);
    const rgb page = shot.at(700, 262);
    EXPECT_TRUE(page.r >= 0 && page.r < 60 && page.g < 60 && page.b < 60) << text(page);
    // Nothing of the text where the skip button stands, nor right of the lines' end.
    EXPECT_EQ(letters(930, 120, 1024, 250), 0);
}

// The help's two-second film still shows a picture six seconds after the page opened.
TEST(LayoutsPlay, TheHelpFilmKeepsShowingAPicture) {
    play_options options;
    options.script = "tools/play_layouts_help.txt";
    const picture shot = PlayedFrame(options, "help_6s");
    ASSERT_TRUE(shot.read());
    // The help's background (the options' panel) where the film is.
    constexpr rgb kHelpPanel{60, 92, 72};
    for (const int y : {240, 300, 380}) {
        EXPECT_FALSE(near(shot.at(512, y), kHelpPanel, 8)) << y << " " << text(shot.at(512, y));
    }
}

}  // namespace
