// The whole demo played by the real program as a player plays it (tests/game/support/
// play_harness.h): a fresh data folder, no cheats and no developer log, the input script
// tools/play_road.txt from the first start (a name asked for) along the road of every level to
// the end of the story, the summary, the credits and the main menu, then the high scores and
// Quit through its question; on the way back to the menu the players' combo box is opened and a
// player picked from it. After the atelier's jigsaw the player saves and quits, and the road
// goes on from a new start of the program, which resumes the atelier whole. The script checks
// its own pixels and waits for the windows; this test checks the exit, the pictures of each
// step at their probe points, the pointer drawn in each scene, the pause screen's labels after
// full-screen switches, the hint's text in the diary, the muted volumes, the summary's counts,
// the saves in order and the log. The pictures of a failed run stay in the build folder
// (road_play/<process number>/), and the failure names them.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/game/support/play_harness.h"
#include "tests/port/support/temp_folder.h"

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
    {"letter", 500, 400, {27, 21, 16}, 6, "the story page's dark ground"},
    {"letter_read", 760, 400, {139, 40, 40}, 6, "the diary the letter uncovered"},
    {"diary_page", 260, 220, {150, 160, 180}, 6, "the diary page's photograph"},
    {"library_after", 600, 300, {120, 96, 72}, 4, "the library, the page closed"},
    {"library_after", 760, 400, {139, 40, 40}, 6, "the diary, still there"},
    {"parlour", 40, 400, {120, 80, 100}, 4, "the parlour"},
    {"paused_focus", 330, 250, {48, 40, 88}, 4, "the pause screen's panel"},
    {"annex", 40, 400, {150, 120, 170}, 4, "the annex"},
    {"statue", 380, 330, {240, 230, 150}, 6, "the lit statue"},
    {"tray", 490, 560, {60, 220, 120}, 6, "the gem in the tray"},
    {"paused_button", 330, 250, {48, 40, 88}, 4, "the pause screen's panel"},
    {"players", 330, 281, {210, 176, 64}, 6, "the combo box's list, Robin's row lit"},
    {"player_chosen", 330, 281, {52, 84, 118}, 6, "the players' window, the list closed"},
    {"player_chosen", 330, 241, {86, 104, 140}, 6, "the combo box's opener"},
    {"player_chosen", 594, 233, {150, 172, 150}, 6, "the opener's down arrow, its stem"},
    {"player_chosen", 581, 233, {86, 104, 140}, 6, "the opener beside its arrow's stem"},
    {"annex_resumed", 380, 330, {240, 230, 150}, 6, "the statue, still lit after Play"},
    {"options", 332, 293, {90, 200, 110}, 6, "the Mute box, ticked"},
    {"atelier", 40, 400, {150, 128, 104}, 4, "the atelier"},
    {"untangled", 800, 30, {90, 170, 90}, 6, "the untangle puzzle's sign"},
    {"jigsaw", 300, 30, {90, 170, 90}, 6, "the jigsaw's sign"},
    {"atelier_resumed", 360, 250, {145, 187, 240}, 24, "the resumed jigsaw's picture, whole"},
    {"maproom", 300, 200, {60, 110, 170}, 8, "the map, fully out"},
    {"tower", 300, 200, {120, 160, 90}, 8, "the map at the tower"},
    {"progress", 340, 424, {241, 232, 205}, 8, "the progress map's line to the old house"},
    {"progress", 670, 344, {241, 232, 205}, 8, "the progress map's line to the tower"},
    {"places", 360, 430, {196, 106, 87}, 8, "the tower's picture among the places"},
    {"places", 680, 480, {202, 196, 182}, 8, "the tower's page"},
    {"observatory", 40, 400, {20, 24, 52}, 4, "the observatory"},
    {"decoded", 212, 75, {60, 140, 70}, 12, "a right letter of the message"},
    {"dome", 830, 230, {40, 40, 40}, 6, "the peephole's frame"},
    {"porch", 40, 400, {150, 120, 170}, 4, "the porch"},
    {"study", 40, 400, {60, 120, 110}, 4, "the study"},
    {"lever", 512, 120, {50, 200, 70}, 6, "the green banner"},
    {"landing", 40, 400, {160, 150, 110}, 4, "the landing"},
    {"summary", 230, 170, {40, 56, 92}, 6, "the summary's panel"},
    {"credits", 40, 400, {0, 0, 0}, 2, "the credits' black ground"},
    {"hiscores", 120, 200, {52, 84, 118}, 4, "the high scores' ground"},
    {"submit", 300, 300, {72, 60, 104}, 4, "the submission dialog's panel"},
    {"unavailable", 280, 540, {72, 60, 104}, 4, "the submission dialog's panel"},
    {"quit", 302, 284, {120, 84, 48}, 6, "the question's frame, top-left corner"},
};

// The game draws its own pointer pictures (misc/pointers/: the arrow over a scene's ground,
// the look, hand, walk, grab and talk pictures over what they name) with their top-left corner at
// the pointer. In each scene the pointer is taken as the button goes down on the first thing the
// player clicks there (two frames after it moved there), and after some of the steps; back down
// from the dome, the pointer rests low over the observatory's ground.
struct pointer {
    const char* picture;
    int x;
    int y;
};
const rgb kPointerPictures[] = {
    {240, 240, 240}, {250, 200, 120}, {120, 200, 250},
    {140, 240, 140}, {250, 150, 150}, {220, 160, 250},
};
const pointer kPointers[] = {
    {"hall_door", 820, 380},       {"garden_well", 260, 420},      {"cellar_passage", 200, 420},
    {"items_oil", 200, 480},       {"picked", 640, 460},           {"lamp", 840, 300},
    {"glyphex_part", 100, 130},    {"glyphex_solved", 612, 434},   {"library_letter", 300, 430},
    {"parlour_host", 820, 420},    {"annex_chest", 150, 520},      {"statue", 382, 332},
    {"atelier_knot", 806, 469},    {"maproom_marker", 768, 168},   {"tower", 768, 168},
    {"observatory_cell", 212, 75}, {"lightning", 170, 330},        {"decoded", 592, 250},
    {"porch_gate", 820, 380},      {"study_lever", 150, 600},      {"lever", 150, 600},
    {"landing_window", 300, 380},  {"observatory_back", 900, 652},
};

// Whether any pixel of the rectangle is near the colour: for what moves or flickers (the
// lightning's bolt, a twinkling star).
bool AnyNear(const picture& shot, int x0, int y0, int x1, int y1, rgb colour, int tolerance) {
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (near(shot.at(x, y), colour, tolerance)) {
                return true;
            }
        }
    }
    return false;
}

// The share of the rectangle's pixels near the colour: for a ground a random star may lie on.
double Share(const picture& shot, int x0, int y0, int x1, int y1, rgb colour, int tolerance) {
    int count = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            count += near(shot.at(x, y), colour, tolerance) ? 1 : 0;
        }
    }
    return double(count) / double((x1 - x0 + 1) * (y1 - y0 + 1));
}

// How many pixels of the rectangle are light (a label's letters on a dark ground).
int Ink(const picture& shot, int x0, int y0, int x1, int y1) {
    int ink = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            ink += shot.at(x, y).r > 200 ? 1 : 0;
        }
    }
    return ink;
}

// Whether the summary's value cell of a row (right-aligned, 700..761 across, the row's top 4
// to 32 down) shows the single digit 0 or 1, read off its light pixels: a 0 is a ring, whose
// rows between its top and bottom two each cross the ring twice and whose top and bottom rows
// are one stroke; a 1 is one stroke down its whole height, nothing beside it between its top
// and bottom two rows, standing on a base wider than the stroke. No other digit of the font
// passes either (the waist of an 8, the one side of a 6 or a 9, the crossbar of a 4, the
// middle of a 3 or a 5).
bool ShowsDigit(const picture& shot, int row_y, int digit) {
    constexpr int kLeft = 700;
    constexpr int kRight = 762;
    auto ink = [&shot](int x, int y) { return shot.at(x, y).r > 150; };
    // The runs of light pixels along a row: their first and last columns.
    auto runs = [&ink](int y) {
        std::vector<std::pair<int, int>> found;
        for (int x = kLeft; x < kRight; ++x) {
            if (!ink(x, y)) {
                continue;
            }
            if (!found.empty() && found.back().second == x - 1) {
                found.back().second = x;
            } else {
                found.emplace_back(x, x);
            }
        }
        return found;
    };
    int top = -1;
    int bottom = -1;
    for (int y = row_y + 4; y < row_y + 32; ++y) {
        if (!runs(y).empty()) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    if (top < 0 || bottom - top < 6) {
        return false;
    }
    if (digit == 0) {
        if (runs(top).size() != 1 || runs(bottom).size() != 1) {
            return false;
        }
        for (int y = top + 2; y <= bottom - 2; ++y) {
            if (runs(y).size() != 2) {
                return false;
            }
        }
        return true;
    }
    // The stroke: the columns lit in all but at most one row of the glyph, side by side.
    std::vector<int> stroke;
    for (int x = kLeft; x < kRight; ++x) {
        int lit = 0;
        for (int y = top; y <= bottom; ++y) {
            lit += ink(x, y) ? 1 : 0;
        }
        if (lit >= bottom - top) {
            stroke.push_back(x);
        }
    }
    if (stroke.empty() || stroke.back() - stroke.front() + 1 != int(stroke.size())) {
        return false;
    }
    for (int y = top + 2; y <= bottom - 2; ++y) {
        const auto row = runs(y);
        if (row.size() != 1 || row[0].first < stroke.front() || row[0].second > stroke.back()) {
            return false;
        }
    }
    const auto base = runs(bottom);
    return base.size() == 1 && base[0].second - base[0].first + 1 > int(stroke.size()) + 2;
}

// The road's saves as the storage hook's lines tell them ("storage write N: WHAT"), one entry
// per kept transaction: the kinds of its writes up to and with its commit, joined by spaces.
// How many pages a save writes follows from what it holds, and any change of that moves it; the
// order and kinds of the saves are what the road must keep. So a write is named by its kind
// alone, a run of writes of one kind to the database or its log once: "journal" (the database
// made before it keeps a log), "database" (the log's pages copied into the database), "header"
// (the log begun anew), "commit" (a transaction of the log kept; its frames and pages go
// unnamed). A file rewritten whole is a "file" for its write and one for its rename, each
// named, so that a second file rewritten shows. Writes after the last commit (the log copied
// into the database at the end) make a last entry.
std::vector<std::string> CommitsOf(const std::string& output) {
    static const std::map<std::string, std::string> kKinds = {
        {"file", "file"},
        {"prefsdb.dat-journal page", "journal"},
        {"prefsdb.dat page", "database"},
        {"prefsdb.dat-wal header", "header"},
        {"prefsdb.dat-wal frame", ""},
        {"prefsdb.dat-wal page", ""},
        {"prefsdb.dat-wal commit", "commit"},
    };
    std::vector<std::string> commits;
    std::string pending;
    std::string last;
    auto close = [&commits, &pending, &last] {
        if (!pending.empty()) {
            commits.push_back(pending);
        }
        pending.clear();
        last.clear();
    };
    std::istringstream lines(output);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        const std::string head = "storage write " + std::to_string(count + 1) + ": ";
        if (line.compare(0, head.size(), head) != 0) {
            continue;
        }
        ++count;
        const std::string what = line.substr(head.size());
        const auto found = kKinds.find(what);
        // A write of a kind not known here is told whole, so that the table below names it.
        const std::string kind = found != kKinds.end() ? found->second : what;
        if (!kind.empty() && (kind != last || kind == "file")) {
            pending += (pending.empty() ? "" : " ") + kind;
            last = kind;
        }
        if (kind == "commit") {
            close();
        }
    }
    close();
    return commits;
}

// The road's saves, in order (CommitsOf): the players' database made at the first start with
// Robin, then each save of the game and of the player's values as the road goes (the volume
// file rewritten beside itself where the options change; the hint and skip counts, the time
// played and the hint context ride the game's saves; the end of the story is one commit, the
// game variables emptied in it, so the exit's save of the variables writes nothing new, and the
// score kept in it, its row written to the score table after it), the log's pages copied into
// the database as Save and quit ends the first start, then the second
// start's saves and at the end its log's pages. A change here is a change in what the game keeps,
// or when; a save that holds more or less is none.
const std::vector<std::string> kRoadCommits = {
    // The first start.
    "journal database header commit",
    "commit",
    "file file commit",
    "commit",
    "commit",
    "commit",
    "commit",
    "commit",
    "commit",
    "commit",
    "commit",
    "commit",
    "commit",
    "commit",
    "file file commit",
    "commit",
    "database",
    // The second start, which resumes the saved game.
    "header commit",
    "commit",
    "commit",
    "commit",
    "commit",
    "commit",
    "commit",
    "file file commit",
    "database",
};

// The steps whose pictures must exist, in the order the script takes them.
const char* const kSteps[] = {
    "menu",
    "help",
    "name",
    "tutorial",
    "hall",
    "garden",
    "well",
    "cellar",
    "items",
    "lamp",
    "glyphex",
    "hint_diary",
    "glyphex_solved",
    "cutscene",
    "library",
    "letter",
    "letter_read",
    "diary_page",
    "library_after",
    "parlour",
    "answers",
    "paused_focus",
    "annex",
    "paused_button",
    "options",
    "paused_switched",
    "paused_alt",
    "menu_again",
    "players",
    "player_chosen",
    "annex_resumed",
    "atelier",
    "jigsaw",
    "maproom",
    "tower",
    "progress",
    "places",
    "observatory",
    "decoded",
    "lightning",
    "dome",
    "swan",
    "observatory_back",
    "porch",
    "study",
    "landing",
    "summary",
    "credits",
    "menu_end",
    "hiscores",
    "submit",
    "unavailable",
    "quit",
};

TEST(RoadPlay, TheWholeDemoIsPlayedFromTheFirstStartToTheCreditsAndQuit) {
    ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/quennary"));
    // Kept after a failure: the pictures show where the road broke. Each run has its own
    // folder: a run of the whole program beside the suite's run of this test (the stress run)
    // must not clear or share the other's pictures, log and saves.
    const fs::path scratch = fs::path(KS50_TEST_BINARY_DIR "/road_play") / std::to_string(getpid());
    std::error_code error;
    fs::remove_all(scratch, error);
    fs::create_directories(scratch, error);
    const road_parts parts = SplitAtRestart(
        ReadAll(fs::path(KS50_TEST_DATA).parent_path().parent_path() / "tools/play_road.txt"));
    ASSERT_FALSE(parts.second.empty()) << "the road's script has no restart";
    const fs::path scripts[] = {scratch / "road_1.txt", scratch / "road_2.txt"};
    std::ofstream(scripts[0]) << parts.first;
    std::ofstream(scripts[1]) << parts.second;
    play_options options;
    // A first start: no player yet, so Play asks for the name.
    options.player.clear();
    // About a minute of frames at its pace; a run that spins is stopped by its processor time
    // in time to report before the test's own time limit (a busy machine runs a sanitizer
    // build far slower by the clock, not by this measure).
    options.limit = std::chrono::seconds(280);
    // The longest play run: most of its frames' time goes to rasterizing, which two more
    // threads take off the program's own.
    options.raster_threads = 2;
    // The storage hook counts the writes of stored data (core/files/storage_faults.h) and
    // changes nothing else.
    options.storage_fault = "count";
    std::string log;
    std::vector<std::string> commits;
    play_run run;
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
    // The first start ends with Save and quit; the second resumes the saved game. Each start
    // counts its writes from one.
    double seconds = 0;
    for (const fs::path& script : scripts) {
        options.script = script.string();
        run = Play(scratch, options);
        log += ReadAll(run.folder / "logfile.txt");
        const std::vector<std::string> saves = CommitsOf(run.output);
        commits.insert(commits.end(), saves.begin(), saves.end());
        seconds += run.seconds;
        ExpectCleanExit(run);
        if (HasFatalFailure()) {
            ADD_FAILURE() << script.filename() << ": " << pictures() << "\n" << log;
            return;
        }
    }
    std::cout << "[ road ] played in " << seconds << " s\n";

    // Each picture is read once, however many checks look at it: a sanitized build takes a
    // while to read one.
    std::map<std::string, picture> read;
    auto shot = [&read, &run](const std::string& name) -> const picture& {
        auto found = read.find(name);
        if (found == read.end())
            found = read.emplace(name, picture(run.folder / (name + ".png"))).first;
        return found->second;
    };
    for (const char* step : kSteps) {
        EXPECT_TRUE(shot(step).read()) << step;
    }
    for (const probe& p : kProbes) {
        const rgb seen = shot(p.picture).at(p.x, p.y);
        EXPECT_TRUE(near(seen, p.colour, p.tolerance))
            << p.what << " (" << p.picture << ".png at " << p.x << ", " << p.y
            << "): " << text(seen) << ", wanted " << text(p.colour);
    }
    for (const pointer& p : kPointers) {
        const rgb seen = shot(p.picture).at(p.x + 2, p.y + 6);
        EXPECT_TRUE(std::any_of(std::begin(kPointerPictures), std::end(kPointerPictures),
                                [&seen](const rgb& c) { return near(seen, c, 6); }))
            << "no pointer drawn in " << p.picture << ".png at " << p.x << ", " << p.y << ": "
            << text(seen);
    }
    // The storm glass's bolt runs down from under it; the swan's pattern star lit in the
    // peephole's middle.
    EXPECT_TRUE(AnyNear(shot("lightning"), 140, 380, 280, 660, {190, 220, 255}, 12))
        << "no lightning under the storm glass";
    EXPECT_TRUE(AnyNear(shot("swan"), 320, 220, 360, 260, {254, 226, 90}, 16))
        << "the swan's star is not lit";
    // The night sky through the peephole (its middle under the pointer at 900, 300), where the
    // sky's filling stars lie at random: one of them covers a fifth of this square at most.
    EXPECT_GT(Share(shot("dome"), 865, 305, 895, 335, {20, 24, 52}, 6), 0.6)
        << "no night sky through the peephole";
    // The hint's text stands in the diary (light letters across the page's middle).
    EXPECT_GT(Ink(shot("hint_diary"), 220, 348, 800, 369), 500)
        << "the hint's text is missing from the diary";
    // Full screen and back from the pause screen's options, then by Alt+Enter: the pause
    // screen's title and labels light as many pixels as before.
    {
        const int before = Ink(shot("paused_button"), 440, 235, 585, 505);
        EXPECT_GT(before, 300) << "the pause screen's labels are missing";
        for (const char* after : {"paused_switched", "paused_alt"}) {
            EXPECT_NEAR(Ink(shot(after), 440, 235, 585, 505), before, before / 20)
                << "the pause screen's labels in " << after << ".png";
        }
    }
    // The summary's counts as played: no somnar piece found, the one hint read in the diary,
    // no puzzle skipped.
    {
        const picture& summary = shot("summary");
        EXPECT_TRUE(ShowsDigit(summary, 310, 0)) << "the summary's pieces are not 0";
        EXPECT_TRUE(ShowsDigit(summary, 360, 1)) << "the summary's hints are not 1";
        EXPECT_TRUE(ShowsDigit(summary, 410, 0)) << "the summary's skips are not 0";
    }
    // Muted in the options: the volumes the program hands on read back as none.
    {
        const std::string volumes = ReadAll(run.folder / "flashvolume.xml");
        for (const char* name : {"FLASH_musicvolume", "FLASH_sfxvolume"}) {
            const size_t at = volumes.find(name);
            ASSERT_NE(at, std::string::npos) << name << "\n" << volumes;
            const std::string none = "<Data ss:Type=\"String\">0</";
            const size_t value = volumes.find("<Data", at + 1);
            EXPECT_EQ(volumes.compare(std::min(value, volumes.size()), none.size(), none), 0)
                << name << "\n"
                << volumes;
        }
    }
    // Loading the cellar: the loading bar stands on black; nothing of the main menu below
    // the game screen shows through.
    bool loading = false;
    for (int n = 0; n < 10 && !loading; ++n) {
        const picture& jump = shot("jump_" + std::to_string(n));
        loading = near(jump.at(40, 400), {0, 0, 0}, 2) && near(jump.at(960, 400), {0, 0, 0}, 2) &&
                  !near(jump.at(512, 500), {0, 0, 0}, 8);
    }
    EXPECT_TRUE(loading) << "no frame of the jump to the cellar shows the loading bar on black";
    // The diary covers the glyphex puzzle while the hint is read.
    EXPECT_FALSE(near(shot("hint_diary").at(118, 300), {48, 44, 60}, 4));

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
    // The saves, in order.
    {
        std::string seen;
        for (const std::string& commit : commits) {
            seen += "\n  " + commit;
        }
        EXPECT_EQ(commits, kRoadCommits) << "the road's saves:" << seen;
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

// The program benchmark's road (bench/program/road.txt) played once as the benchmark plays it: a
// returning player made by the benchmark's first start, no cheats, no pace (the machine's clock,
// frames as fast as they come). Its times are the benchmark's; here it only has to reach its end
// and leave the marks the benchmark reads, so that a change of the game cannot break the
// benchmark unseen: each scene change's first frame drawn is marked once, after the click that
// went there and no later than the script saw the scene.
TEST(BenchRoadPlay, TheProgramBenchmarksRoadReachesItsEndAndMarksItsScenesFirstFrames) {
    ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/quennary"));
    port_test::TempFolder scratch;
    play_options options;
    options.player.clear();
    // The benchmark's own first start makes its player through the players' window, which
    // also gives a new game the tutorial's hint that the road waits for.
    options.script = "bench/program/new_player.txt";
    ExpectCleanExit(Play(scratch.Path(), options));
    options.script = "bench/program/road.txt";
    options.marks = fs::path(scratch.Path()) / "marks.txt";
    ExpectCleanExit(Play(scratch.Path(), options));

    struct stamp {
        long long nanoseconds = -1;
        int frame = -1;
        int count = 0;
    };
    std::map<std::string, stamp> marks;
    std::ifstream in(options.marks);
    std::string name;
    stamp read;
    while (in >> name >> read.nanoseconds >> read.frame) {
        stamp& kept = marks[name];
        kept = {read.nanoseconds, read.frame, kept.count + 1};
    }
    const struct {
        const char* click;
        const char* drawn;
        const char* seen;
    } changes[] = {
        {"play", "drawn_hall", "hall"},
        {"door", "drawn_garden", "garden"},
        {"hatch", "drawn_cellar", "cellar"},
    };
    for (const auto& change : changes) {
        const stamp& click = marks[change.click];
        const stamp& drawn = marks[change.drawn];
        const stamp& seen = marks[change.seen];
        EXPECT_EQ(drawn.count, 1) << change.drawn << "\n" << ReadAll(options.marks);
        EXPECT_LT(click.frame, drawn.frame) << change.drawn;
        EXPECT_LE(drawn.frame, seen.frame) << change.drawn;
        EXPECT_LE(click.nanoseconds, drawn.nanoseconds) << change.drawn;
        EXPECT_LE(drawn.nanoseconds, seen.nanoseconds) << change.drawn;
    }
}

}  // namespace
