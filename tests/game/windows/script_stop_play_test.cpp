// A game maker's scripts that loop for ever or fill the memory, played by the real program over a
// copy of the demo's data with the case's script written over one of its files: each is
// stopped (or refused) after the time limit, the log names the looping file and line, and the
// game stays playable as a player would find it. The player presses the stopped control again
// and then a command beside it: Help again runs its script anew, which is stopped anew, and
// Play opens the name window; the lamp's click, a function stopped for its time, is not called
// again at the next click, and the pause button's screen opens, its Resume goes back to the
// scene, and the pause button opens it again. A notice of a refused save that comes after the
// stops closes at Play on. The desktop then closes the program (by its close request, or by
// SIGTERM), which ends by itself with code 0 (the input script fails the run when a window it
// waits for never comes).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/game/support/play_harness.h"
#include "tests/hang_bound.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

// The time limit of every run, in seconds of the program's processor time.
constexpr const char* kTimeLimit = "1";

// The menu up, Help pressed, then again once the menu is back, then Play, which asks a new
// player's name; each script goes on from there.
#define KS50_HELP_TWICE_THEN_PLAY                 \
    "pace 30\n"                                   \
    "1 wait enabled main_menu_instructions 900\n" \
    "2 click main_menu_instructions\n"            \
    "4 motion 500 500\n"                          \
    "5 wait enabled main_menu_instructions 300\n" \
    "6 click main_menu_instructions\n"            \
    "8 motion 500 500\n"                          \
    "9 wait enabled main_menu_play 300\n"         \
    "10 click main_menu_play\n"                   \
    "11 wait exists name_edit 300\n"

constexpr const char* kHelpTwiceThenPlay = KS50_HELP_TWICE_THEN_PLAY "12 quit\n";

// The game started in the hall, its lamp clicked, the pointer moved about, the lamp clicked
// again, then the pause button; the pause screen's Resume closes it, and the pause button opens
// it again.
constexpr const char* kLampTwiceThenPauseAndResume =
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
    "10 motion 220 360\n"
    "11 down left 220 360\n"
    "12 up left 220 360\n"
    "13 motion 600 400\n"
    "14 click game_pause\n"
    "15 wait exists pause_window 300\n"
    "16 wait enabled pause_resume 300\n"
    "17 click pause_resume\n"
    "18 wait gone pause_window 300\n"
    "19 wait enabled game_pause 300\n"
    "20 click game_pause\n"
    "21 wait exists pause_window 300\n"
    "22 quit\n";

// Help pressed twice, then Play and a new player's name; the disk, full from that player's
// commit on, refuses it, and the notice that tells it is answered Play on (its second button):
// it closes and the game starts.
constexpr const char* kHelpTwiceThenANoticeAnsweredPlayOn = KS50_HELP_TWICE_THEN_PLAY
    "14 text Ann\n"
    "18 key press Return\n"
    "20 wait exists notice_window 900\n"
    "21 click button2\n"
    "22 wait gone notice_window 300\n"
    "23 wait exists game_window 900\n"
    "27 quit\n";

// Help pressed twice, then Play, which asks a new player's name; the mark tells the test to
// close the program as the desktop does at its end, with SIGTERM.
constexpr const char* kClosingMark = "closing";
constexpr const char* kHelpTwiceThenPlayThenSigterm = KS50_HELP_TWICE_THEN_PLAY "12 mark closing\n";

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
    // How many times: a stop exactly, as it is told once where its run ends (each press of
    // Help is a run of its own; a function stopped for its time, a click's or a callback's of
    // every frame, is not called again); an error or a refusal at least.
    int told;
    // A player exists, so Play starts the game at once.
    bool player;
    // The time limit of the run: a case of memory fills it within a generous one, as the
    // sanitized build fills memory slowly.
    const char* limit = kTimeLimit;
    // The disk is full from the first player's commit on.
    bool full_at_first_player = false;
    // The program is closed with SIGTERM at the script's closing mark, not by its quit.
    bool closed_by_sigterm = false;
    // The processor time the whole run may take, in time limits of the case; 0: the harness's
    // own bound.
    double cpu_limits = 0;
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

// The program started by this process whose name is "quennary": Play's, on another thread.
pid_t RunningProgram() {
    std::error_code ignored;
    for (const auto& task : fs::directory_iterator("/proc/self/task", ignored)) {
        std::ifstream children(task.path() / "children");
        for (pid_t child = 0; children >> child;) {
            std::ifstream name(fs::path("/proc") / std::to_string(child) / "comm");
            std::string comm;
            if (name >> comm && comm == "quennary") {
                return child;
            }
        }
    }
    return 0;
}

// Play, with the program sent SIGTERM once its script has reached the closing mark.
play_run PlayClosedBySigterm(const fs::path& scratch, play_options options) {
    options.marks = scratch / "marks.txt";
    play_run run;
    std::atomic<bool> ended{false};
    std::thread player([&] {
        run = Play(scratch, options);
        ended = true;
    });
    pid_t program = 0;
    ks50_testing::WaitUntil(
        [&] {
            if (ended) {
                return true;
            }
            if (ReadAll(options.marks).find(kClosingMark) == std::string::npos) {
                return false;
            }
            program = RunningProgram();
            return program != 0;
        },
        std::chrono::milliseconds(50));
    EXPECT_NE(program, 0) << "the script never reached its closing mark";
    if (program != 0) {
        kill(program, SIGTERM);
    }
    player.join();
    return run;
}

// How many times `text` occurs in `log`.
int Occurrences(const std::string& log, const std::string& text) {
    int count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
        ++count;
    }
    return count;
}

// Plays the case over a copy of the demo's data and checks its end and its log.
void PlayStopCase(const stop_case& c) {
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
    if (c.full_at_first_player) {
        // The writes a first start makes before its first player, counted on a disk with room.
        port_test::TempFolder counting;
        const int first_player = WritesBeforeTheFirstPlayer(counting.Path()) + 1;
        ASSERT_GT(first_player, 1);
        options.storage_fault = "full:" + std::to_string(first_player);
    }
    if (c.cpu_limits > 0) {
        options.limit = std::chrono::seconds(long(std::ceil(c.cpu_limits * std::stod(c.limit))));
    }
    const play_run run =
        c.closed_by_sigterm ? PlayClosedBySigterm(scratch, options) : Play(scratch, options);
    ExpectCleanExit(run);
    const std::string log = ReadAll(run.folder / "logfile.txt");
    if (c.logged.find("without giving the frame back") != std::string::npos) {
        EXPECT_EQ(Occurrences(log, c.logged), c.told) << log;
    } else {
        EXPECT_GE(Occurrences(log, c.logged), c.told) << log;
    }
}

const char* const kFill =
    "local t, s = {}, string.rep('x', 2^24)\nwhile true do t[#t + 1] = s .. #t end";

// Each press of Help runs its script anew, and each run is stopped for its time: the menu is
// back after each, and Play asks a name.
TEST(ScriptStopPlay, HelpStoppedForItsTimeIsStoppedAgainAtItsNextPressAndPlayStillAsksAName) {
    const stop_case cases[] = {
        {"Help loops", kHelpFile, "local pages = 0\nwhile true do pages = pages + 1 end\n",
         kHelpTwiceThenPlay, Stopped(std::string(kHelpFile) + ":2"), 2, false},
        {"Help loads with a native reader", kHelpFile, "local n = 0\npcall(load, collectgarbage)\n",
         kHelpTwiceThenPlay, Stopped(std::string(kHelpFile) + ":2"), 2, false},
        {"Help matches long texts in a short loop", kHelpFile,
         "local s = string.rep('a', 2^22)\nwhile true do pcall(string.find, s, '.-b') end\n",
         kHelpTwiceThenPlay, Stopped(std::string(kHelpFile) + ":2"), 2, false},
    };
    for (const stop_case& c : cases) {
        PlayStopCase(c);
    }
}

// Help that fails, or fills the memory (also under an xpcall whose handler loops), is told at
// each press; the menu is back after each, and Play asks a name.
TEST(ScriptStopPlay, HelpThatFailsOrFillsTheMemoryFailsAgainAtItsNextPressAndPlayStillAsksAName) {
    const stop_case cases[] = {
        {"Help fails", kHelpFile, "local pages = 0\nerror('no help')\n", kHelpTwiceThenPlay,
         std::string(kHelpFile) + ":2: no help", 2, false},
        {"Help fills the memory", kHelpFile, std::string(kFill) + "\n", kHelpTwiceThenPlay,
         "not enough memory", 2, false, kFillingLimit},
        {"Help fills the memory under xpcall whose handler loops", kHelpFile,
         "local ok, err = xpcall(function()\n" + std::string(kFill) +
             "\nend, function()\n  while true do end\nend)\nerror(err, 0)\n",
         kHelpTwiceThenPlay, "not enough memory", 2, false, kFillingLimit},
    };
    for (const stop_case& c : cases) {
        PlayStopCase(c);
    }
}

// A click of the lamp that loops, or that fails while the error handler loops, is stopped once:
// the next click does not call it again. The pause screen opens, its Resume goes back to the
// scene, and the pause button opens it again.
TEST(ScriptStopPlay, TheLampsStoppedClickIsNotCalledAgainAndThePauseScreenResumes) {
    const stop_case cases[] = {
        {"the lamp's click loops", kHallFile, Hall("", "while true do end"),
         kLampTwiceThenPauseAndResume, Stopped(std::string(kHallFile) + ":10"), 1, true},
        {"the lamp's click fails while _ALERT loops", kHallFile,
         "_ALERT = function()\n  while true do end\nend\n" + Hall("", "error('lamp')"),
         kLampTwiceThenPauseAndResume, Stopped(std::string(kHallFile) + ":2"), 1, true},
    };
    for (const stop_case& c : cases) {
        PlayStopCase(c);
    }
}

// A callback of every frame that loops, or that keeps the state at its limit, is stopped once
// and not called again; the lamp, the pause screen and its Resume work as before.
TEST(ScriptStopPlay, AStoppedCallbackOfEveryFrameIsNotCalledAgainAndThePauseScreenResumes) {
    const stop_case cases[] = {
        {"a callback of every frame loops", kHallFile, Hall("while true do end", ""),
         kLampTwiceThenPauseAndResume, Stopped(std::string(kHallFile) + ":5"), 1, true},
        {"a callback of every frame keeps the state at its limit", kHallFile,
         Hall("hold, s = hold or {}, string.rep('x', 2^24)\nwhile true do hold[#hold + 1] = s .. "
              "#hold end",
              ""),
         kLampTwiceThenPauseAndResume, "not enough memory", 1, true, kFillingLimit, false, false,
         2},
    };
    for (const stop_case& c : cases) {
        PlayStopCase(c);
    }
}

// After Help was stopped at both presses, the disk refuses the new player, and the notice that
// tells it closes at Play on: the game starts.
TEST(ScriptStopPlay, ANoticeOfARefusedSaveAfterTheStopsClosesAtPlayOn) {
    PlayStopCase({"Help loops, then a notice of a refused save is answered Play on", kHelpFile,
                  "local pages = 0\nwhile true do pages = pages + 1 end\n",
                  kHelpTwiceThenANoticeAnsweredPlayOn, Stopped(std::string(kHelpFile) + ":2"), 2,
                  false, kTimeLimit, true});
}

// SIGTERM, as the desktop closes the program at its end, ends a program whose Help was stopped
// at both presses with code 0.
TEST(ScriptStopPlay, SigtermClosesAProgramWhoseHelpWasStopped) {
    PlayStopCase({"Help loads with a native reader, then SIGTERM closes the program", kHelpFile,
                  "local n = 0\npcall(load, collectgarbage)\n", kHelpTwiceThenPlayThenSigterm,
                  Stopped(std::string(kHelpFile) + ":2"), 2, false, kTimeLimit, false, true});
}

}  // namespace
