// The whole demo played by the real program as a player plays it (tests/game/support/
// play_harness.h): a fresh data folder, no cheats and no developer log, the input script
// tools/play_road.txt from the first start (a name asked for) along the road of every level to
// the end of the story, the summary, the credits and the main menu, then the high scores and
// Quit through its question; on the way back to the menu the players' combo box is opened and a
// player picked from it. The script checks its own pixels and waits for the windows; this
// test checks the exit, the pictures of each step at their probe points and the log. The
// pictures of a failed run stay in the build folder (road_play/), and the failure names them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/game/support/play_harness.h"

namespace {

using namespace play_test;

struct probe {
    const char* picture;
    int x;
    int y;
    rgb colour;
    int tolerance;
    const char* what;
};

// The demo's colours (tools/make_demo_pictures --list); (40, 400) shows each scene's ground.
const probe kProbes[] = {
    {"hall", 40, 400, {196, 148, 92}, 4, "the hall"},
    {"garden", 40, 400, {84, 156, 76}, 4, "the garden"},
    {"cellar", 40, 400, {72, 84, 140}, 4, "the cellar"},
    {"items", 40, 400, {120, 104, 88}, 4, "the items demo"},
    {"lamp", 860, 340, {255, 230, 120}, 6, "the lit lamp"},
    {"glyphex", 40, 400, {48, 44, 60}, 4, "the glyphex puzzle"},
    {"glyphex_solved", 512, 334, {73, 110, 81}, 6, "the lit frame"},
    {"library", 40, 400, {120, 96, 72}, 4, "the library"},
    {"parlour", 40, 400, {120, 80, 100}, 4, "the parlour"},
    {"paused_focus", 330, 250, {48, 40, 88}, 4, "the pause screen's panel"},
    {"annex", 40, 400, {150, 120, 170}, 4, "the annex"},
    {"statue", 380, 330, {240, 230, 150}, 6, "the lit statue"},
    {"tray", 490, 560, {60, 220, 120}, 6, "the gem in the tray"},
    {"paused_button", 330, 250, {48, 40, 88}, 4, "the pause screen's panel"},
    {"players", 330, 281, {210, 176, 64}, 6, "the combo box's list, Robin's row lit"},
    {"player_chosen", 330, 281, {52, 84, 118}, 6, "the players' window, the list closed"},
    {"player_chosen", 330, 241, {86, 104, 140}, 6, "the combo box's opener"},
    {"annex_resumed", 380, 330, {240, 230, 150}, 6, "the statue, still lit after Play"},
    {"atelier", 40, 400, {150, 128, 104}, 4, "the atelier"},
    {"untangled", 800, 30, {90, 170, 90}, 6, "the untangle puzzle's sign"},
    {"jigsaw", 300, 30, {90, 170, 90}, 6, "the jigsaw's sign"},
    {"maproom", 300, 200, {60, 110, 170}, 8, "the map, fully out"},
    {"tower", 300, 200, {120, 160, 90}, 8, "the map at the tower"},
    {"observatory", 40, 400, {20, 24, 52}, 4, "the observatory"},
    {"decoded", 212, 75, {60, 140, 70}, 12, "a right letter of the message"},
    {"porch", 40, 400, {150, 120, 170}, 4, "the porch"},
    {"study", 40, 400, {60, 120, 110}, 4, "the study"},
    {"lever", 512, 120, {50, 200, 70}, 6, "the green banner"},
    {"landing", 40, 400, {160, 150, 110}, 4, "the landing"},
    {"summary", 230, 170, {40, 56, 92}, 6, "the summary's panel"},
    {"credits", 40, 400, {0, 0, 0}, 2, "the credits' black ground"},
    {"unavailable", 280, 540, {72, 60, 104}, 4, "the submission dialog's panel"},
    {"quit", 302, 284, {120, 84, 48}, 6, "the question's frame, top-left corner"},
};

// The steps whose pictures must exist, in the order the script takes them.
const char* const kSteps[] = {
    "menu",           "help",          "name",          "tutorial", "hall",       "garden",
    "well",           "cellar",        "items",         "lamp",     "glyphex",    "hint_diary",
    "glyphex_solved", "cutscene",      "library",       "letter",   "parlour",    "answers",
    "paused_focus",   "annex",         "paused_button", "options",  "menu_again", "players",
    "player_chosen",  "annex_resumed", "atelier",       "jigsaw",   "maproom",    "tower",
    "progress",       "places",        "observatory",   "decoded",  "dome",       "swan",
    "porch",          "study",         "landing",       "summary",  "credits",    "menu_end",
    "hiscores",       "unavailable",   "quit",
};

TEST(RoadPlay, TheWholeDemoIsPlayedFromTheFirstStartToTheCreditsAndQuit) {
    ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/quennary"));
    // Kept after a failure: the pictures show where the road broke.
    const fs::path scratch = KS50_TEST_BINARY_DIR "/road_play";
    std::error_code error;
    fs::remove_all(scratch, error);
    fs::create_directories(scratch, error);
    play_options options;
    options.script = "tools/play_road.txt";
    options.developer = false;
    // A first start: no player yet, so Play asks for the name.
    options.player.clear();
    // About a minute of frames at its pace; a run that spins is stopped by its processor time
    // in time to report before the test's own time limit (a busy machine runs a sanitizer
    // build far slower by the clock, not by this measure).
    options.limit = std::chrono::seconds(280);
    // The longest play run: most of its frames' time goes to rasterizing, which two more
    // threads take off the program's own.
    options.raster_threads = 2;
    const play_run run = Play(scratch, options);
    const std::string log = ReadAll(run.folder / "logfile.txt");
    auto pictures = [&run] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(run.folder, fs::directory_options{})) {
            if (entry.path().extension() == ".png") {
                names.push_back(entry.path().filename().string());
            }
        }
        std::sort(names.begin(), names.end());
        std::string list;
        for (const std::string& name : names) {
            list += " " + name;
        }
        return "the pictures of the run are in " + run.folder.string() + ":" + list;
    };
    ExpectCleanExit(run);
    if (HasFatalFailure()) {
        ADD_FAILURE() << pictures() << "\n" << log;
        return;
    }
    std::cout << "[ road ] played in " << run.seconds << " s\n";

    for (const char* step : kSteps) {
        EXPECT_TRUE(picture(run.folder / (std::string(step) + ".png")).read()) << step;
    }
    for (const probe& p : kProbes) {
        const picture shot(run.folder / (std::string(p.picture) + ".png"));
        EXPECT_TRUE(near(shot.at(p.x, p.y), p.colour, p.tolerance))
            << p.what << " (" << p.picture << ".png at " << p.x << ", " << p.y
            << "): " << text(shot.at(p.x, p.y)) << ", wanted " << text(p.colour);
    }
    // Loading the cellar: the loading bar stands on black; nothing of the main menu below
    // the game screen shows through.
    bool loading = false;
    for (int n = 0; n < 10 && !loading; ++n) {
        const picture jump(run.folder / ("jump_" + std::to_string(n) + ".png"));
        loading = near(jump.at(40, 400), {0, 0, 0}, 2) && near(jump.at(960, 400), {0, 0, 0}, 2) &&
                  !near(jump.at(512, 500), {0, 0, 0}, 8);
    }
    EXPECT_TRUE(loading) << "no frame of the jump to the cellar shows the loading bar on black";
    // The diary covers the glyphex puzzle while the hint is read.
    EXPECT_FALSE(near(picture(run.folder / "hint_diary.png").at(118, 300), {48, 44, 60}, 4));

    // The log: every step's picture in order, no script error, every text found.
    size_t at = 0;
    for (const char* step : kSteps) {
        const std::string line = std::string("Frame captured to user:") + step + ".png.";
        const size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << " (in order)";
        if (found != std::string::npos) {
            at = found;
        }
    }
    for (const char* fault : {"Lua error", "Missing string for label", "the play stops"}) {
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
    }
    if (HasFailure()) {
        ADD_FAILURE() << pictures();
        return;
    }
    fs::remove_all(scratch, error);
}

}  // namespace
