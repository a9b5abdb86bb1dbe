// A game maker's scripts that loop for ever or fill the memory, played by the real program over a
// copy of the demo's data with the case's script written over one of its files: each is
// stopped (or refused) after the time limit, the log names the looping file and line, and the
// game stays playable as a player would find it: after a command of the menu loops, Play opens
// the name window; after a click or a callback of the scene loops, the pause button opens the
// pause screen. The desktop then closes the program, which ends by itself with code 0 (the
// input script fails the run when a window it waits for never comes).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/game/support/play_harness.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

// The time limit of every run, in seconds of the program's processor time.
constexpr const char* kTimeLimit = "1";

// The menu up, Help pressed, then Play, which asks a new player's name.
constexpr const char* kHelpThenPlay =
    "pace 30\n"
    "1 wait enabled main_menu_instructions 900\n"
    "2 click main_menu_instructions\n"
    "4 motion 500 500\n"
    "5 click main_menu_play\n"
    "6 wait exists name_edit 300\n"
    "7 quit\n";

// The game started in the hall, its lamp clicked, the pointer moved about, then the pause button.
constexpr const char* kLampThenPause =
    "pace 30\n"
    "1 wait enabled main_menu_play 900\n"
    "2 click main_menu_play\n"
    "3 wait exists game_pause 900\n"
    "4 wait ms 1000\n"
    "5 motion 220 360\n"
    "6 down left 220 360\n"
    "7 up left 220 360\n"
    "8 motion 600 400\n"
    "9 motion 300 300\n"
    "10 click game_pause\n"
    "11 wait exists pause_window 300\n"
    "12 quit\n";

constexpr const char* kHelpFile = "windows/instructions/instructions.lua";
constexpr const char* kHallFile = "scenes/hall/scene.lua";

// A hall of a background and a lamp, with the case's code in one of their functions.
std::string Hall(const std::string& background_each_frame, const std::string& lamp_click) {
    return "level = {\n"
           "    { kind = 'sprite', name = 'hall_bg', active = true,\n"
           "      sprites = { { filename = 'scenes/hall/hall_bg.png', x_rational = 512, "
           "y_rational = 384 } },\n"
           "      on_print_fnc = function()\n" +
           background_each_frame +
           "\n      end },\n"
           "    { kind = 'sprite', name = 'hall_lamp', active = true, pointer_id = 4,\n"
           "      sprites = { { filename = 'scenes/hall/lamp.png', x_rational = 220, "
           "y_rational = 360 } },\n"
           "      on_click_fnc = function()\n" +
           lamp_click +
           "\n      end },\n"
           "}\n";
}

struct stop_case {
    const char* what;
    const char* file;    // the demo's file written over, below assets/
    std::string text;    // what it holds instead
    const char* script;  // the input script
    // What the log must hold: the stop with the looping file and line, or the refusal.
    std::string logged;
    // A player exists, so Play starts the game at once.
    bool player;
    // The time limit of the run: a case of memory fills it within a generous one, as the
    // sanitized build fills memory slowly.
    const char* limit = kTimeLimit;
};

// The time limit of the cases that fill the memory.
constexpr const char* kFillingLimit = "30";

std::string Stopped(const std::string& place) {
    return place + ": the script ran for " + kTimeLimit + " s without giving the frame back";
}

// The demo's data copied to `root`/assets, the case's file written over.
void MakeData(const fs::path& root, const stop_case& c) {
    const fs::path demo = fs::path(KS50_TEST_DATA).parent_path().parent_path() / "assets";
    fs::create_directories(root);
    fs::copy(demo, root / "assets", fs::copy_options::recursive);
    const fs::path file = root / "assets" / c.file;
    fs::remove(file);
    std::ofstream(file) << c.text;
}

TEST(ScriptStopPlay, AStoppedScriptLeavesTheGamePlayable) {
    const std::string fill =
        "local t, s = {}, string.rep('x', 2^24)\nwhile true do t[#t + 1] = s .. #t end";
    const stop_case cases[] = {
        {"Help loops", kHelpFile, "local pages = 0\nwhile true do pages = pages + 1 end\n",
         kHelpThenPlay, Stopped(std::string(kHelpFile) + ":2"), false},
        {"Help fails", kHelpFile, "local pages = 0\nerror('no help')\n", kHelpThenPlay,
         std::string(kHelpFile) + ":2: no help", false},
        {"Help fills the memory", kHelpFile, fill + "\n", kHelpThenPlay, "not enough memory", false,
         kFillingLimit},
        {"Help fills the memory under xpcall whose handler loops", kHelpFile,
         "local ok, err = xpcall(function()\n" + fill +
             "\nend, function()\n  while true do end\nend)\nerror(err, 0)\n",
         kHelpThenPlay, "not enough memory", false, kFillingLimit},
        {"Help loads with a native reader", kHelpFile, "local n = 0\npcall(load, collectgarbage)\n",
         kHelpThenPlay, Stopped(std::string(kHelpFile) + ":2"), false},
        {"Help matches long texts in a short loop", kHelpFile,
         "local s = string.rep('a', 2^22)\nwhile true do pcall(string.find, s, '.-b') end\n",
         kHelpThenPlay, Stopped(std::string(kHelpFile) + ":2"), false},
        {"the lamp's click loops", kHallFile, Hall("", "while true do end"), kLampThenPause,
         Stopped(std::string(kHallFile) + ":10"), true},
        {"the lamp's click fails while _ALERT loops", kHallFile,
         "_ALERT = function()\n  while true do end\nend\n" + Hall("", "error('lamp')"),
         kLampThenPause, Stopped(std::string(kHallFile) + ":2"), true},
        {"a callback of every frame loops", kHallFile, Hall("while true do end", ""),
         kLampThenPause, Stopped(std::string(kHallFile) + ":5"), true},
        {"a callback of every frame keeps the state at its limit", kHallFile,
         Hall("hold, s = hold or {}, string.rep('x', 2^24)\nwhile true do hold[#hold + 1] = s .. "
              "#hold end",
              ""),
         kLampThenPause, "not enough memory", true, kFillingLimit},
    };
    for (const stop_case& c : cases) {
        SCOPED_TRACE(c.what);
        port_test::TempFolder folder;
        const fs::path scratch = folder.Path();
        MakeData(scratch / "tree", c);
        const fs::path script = scratch / "play.txt";
        std::ofstream(script) << c.script;
        play_options options;
        options.script = script.string();
        options.working_folder = scratch / "tree";
        options.settings = {std::string("scripttimelimit=") + c.limit};
        options.player = c.player ? "Tester" : "";
        const play_run run = Play(scratch, options);
        ExpectCleanExit(run);
        const std::string log = ReadAll(run.folder / "logfile.txt");
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        // A stop is told once, where its run ends: a callback of every frame that was stopped
        // is not called again.
        if (c.logged.find("without giving the frame back") != std::string::npos) {
            EXPECT_EQ(log.find(c.logged), log.rfind(c.logged)) << log;
        }
    }
}

}  // namespace
