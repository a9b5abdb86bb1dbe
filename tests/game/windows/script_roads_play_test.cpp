// Roads by which a game maker's script could leave the game frozen, crawling or dead, played by
// the real program over a copy of the demo's data with each case's scripts put in place of the
// demo's files. After a case the game plays on as a player finds it: Play opens the name window
// (on the menu's roads), or the pause button opens the pause screen (in the hall or a puzzle),
// and 400 more frames follow at the game's rate, which a run that crawls from stop to stop never
// reaches within its processor time. The program then ends with code 0 when the desktop closes
// its window, and when the desktop sends it SIGTERM. A start script that fails, or the message
// loop the main script leaves running, ends the program with code 1, saying on standard error
// and in the log which script failed and where.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/flow/profiles.h"
#include "tests/game/support/play_harness.h"
#include "tests/hang_bound.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

// The time limit of every run, in seconds of the program's processor time.
constexpr const char* kTimeLimit = "1";
// Frames played after the game has shown it answers.
constexpr int kFramesAfter = 400;
constexpr const char* kClosingMark = "closing";

constexpr const char* kHallFile = "scenes/hall/scene.lua";
constexpr const char* kItemsFile = "scenes/items/scene.lua";
constexpr const char* kBeginFile = "misc/begin.lua";
constexpr const char* kSparksFile = "fx/spark_burst.lua";
constexpr const char* kGlyphexFile = "scenes/glyphex/scene.lua";

// How a case's run goes on from its start.
enum class road {
    // The menu's button `opener` opens the case's window, then Play asks a new player's name.
    menu_then_play,
    // The game starts in the hall for the player "Tester", then the pause button is pressed.
    hall_then_pause,
    // As hall_then_pause, then the pause screen's Main menu, Play again and the pause button:
    // the board and its windows go and come back while the case's script may still hold them.
    hall_menu_hall_then_pause,
    // The first start: Play asks a name, the new player's game starts in the hall, where its
    // first visit shows the tutorial's hint, then the pause button is pressed.
    first_player_then_pause,
    // The game starts in the glyphex puzzle for a new player, whose skip button is pressed
    // once it has charged, then the pause button.
    glyphex_skip_then_pause,
    // The case's script is one the program runs as it starts, or the main script's message
    // loop: the program ends as it fails.
    start_fails,
};

// A script of the case, in place of the demo's file `where` (below assets/).
struct placed_script {
    const char* where;
    std::string script;
};

struct road_case {
    const char* what;
    std::vector<placed_script> scripts;
    road how;
    // What the log must hold: the stop or the error with its file and line, or the failure's
    // line; on road::start_fails standard error holds it too.
    std::string logged;
    const char* opener = nullptr;  // road::menu_then_play's button
    // The most processor time the program may take from the opener's click until the name
    // window is there, in time limits; 0: no bound beyond the run's own.
    double answers_within = 0;
};

// The marks around what road_case::answers_within bounds.
constexpr const char* kClickedMark = "clicked";
constexpr const char* kAnsweredMark = "answered";

std::string Stopped(const std::string& place) {
    return place + ": the script ran for " + kTimeLimit + " s without giving the frame back";
}

// The error of a wait inside a call from native code, at `place`.
std::string WaitRefused(const std::string& place) {
    return place + ": cannot wait inside a table read or callback of native code";
}

// A main script that opens the menu and returns `loop` as its message loop.
std::string BeginWithLoop(const std::string& loop) {
    return "ReadFile('windows/menu/menu.lua')\nreturn function()\n" + loop + "end\n";
}

// From the menu into the hall, and the pause screen opened there.
constexpr const char* kIntoTheHallAndPause =
    "1 wait enabled main_menu_play 900\n"
    "2 click main_menu_play\n"
    "3 wait exists game_pause 900\n"
    "4 wait ms 1000\n"
    "5 click game_pause\n"
    "6 wait exists pause_window 300\n";

// The first start's Play, which asks a name: the new player "Ann" is made and her game starts.
constexpr const char* kNewPlayerAnn =
    "1 wait enabled main_menu_play 900\n"
    "2 click main_menu_play\n"
    "3 wait exists name_edit 300\n"
    "5 text Ann\n"
    "9 key press Return\n";

// The steps `steps`, each `frames` frames later.
std::string FramesLater(const std::string& steps, int frames) {
    std::istringstream lines(steps);
    std::string moved;
    int frame = 0;
    std::string rest;
    while (lines >> frame && std::getline(lines, rest)) {
        moved += std::to_string(frame + frames) + rest + "\n";
    }
    return moved;
}

// The hall's scene file with its background and one particle effect of `conf_file`.
std::string HallWithParticles(const std::string& name, const std::string& conf_file, int y) {
    return "level = {\n"
           "    { kind = 'sprite', name = 'hall_bg', active = true,\n"
           "      sprites = { { filename = 'scenes/hall/hall_bg.png', x_rational = 512, "
           "y_rational = 384 } } },\n"
           "    { kind = 'particles', name = '" +
           name + "', active = true,\n      conf_file = '" + conf_file +
           "', x_rational = 512, y_rational = " + std::to_string(y) + " },\n}\n";
}

// The steps up to the point where the game shows it answers; the test adds the frames after it
// and the close.
std::string Steps(const road_case& c) {
    switch (c.how) {
        case road::menu_then_play: {
            const bool timed = c.answers_within > 0;
            return std::string("pace 30\n") + "1 wait enabled " + c.opener + " 900\n" + "2 click " +
                   c.opener + "\n" + (timed ? std::string("2 mark ") + kClickedMark + "\n" : "") +
                   "4 motion 500 500\n"
                   "5 click main_menu_play\n"
                   "6 wait exists name_edit 300\n" +
                   (timed ? std::string("7 mark ") + kAnsweredMark + "\n" : "");
        }
        case road::hall_then_pause:
            return std::string("pace 30\n") + kIntoTheHallAndPause;
        case road::hall_menu_hall_then_pause:
            return std::string("pace 30\n") + kIntoTheHallAndPause +
                   "8 click pause_menu\n"
                   "9 wait enabled main_menu_play 900\n" +
                   FramesLater(kIntoTheHallAndPause, 9);
        case road::first_player_then_pause:
            return std::string("pace 30\n") + kNewPlayerAnn +
                   "11 wait exists game_pause 900\n"
                   "12 wait ms 1000\n"
                   "13 click game_pause\n"
                   "14 wait exists pause_window 300\n";
        case road::glyphex_skip_then_pause:
            // The skip button slides out to 920, 160 and is full a second after the puzzle
            // arms it.
            return std::string("pace 30\n") + kNewPlayerAnn +
                   "11 wait enabled game_pause 900\n"
                   "190 motion 920 160\n"
                   "192 down left 920 160\n"
                   "193 up left 920 160\n"
                   "199 wait enabled game_pause 300\n"
                   "200 click game_pause\n"
                   "201 wait exists pause_window 300\n";
        case road::start_fails:
            break;
    }
    return "pace 30\n1 wait enabled main_menu_play 900\n";
}

// A file of the demo's data as it is.
std::string DemoFile(const char* where) {
    std::ifstream in(fs::path(KS50_TEST_DATA).parent_path().parent_path() / "assets" / where);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The glyphex scene whose skip opens a window and raises before it does anything else.
constexpr const char* kSkipStart = "function glyphex_skip()\n";
std::string SkipThatRaises() {
    std::string scene = DemoFile(kGlyphexFile);
    const std::size_t at = scene.find(kSkipStart);
    if (at == std::string::npos) {
        return scene;  // the row's log then lacks its error
    }
    return scene.insert(at + std::string(kSkipStart).size(),
                        "    PushModal('half') error('the skip broke')\n");
}
// The line of that error.
int SkipRaisesAtLine() {
    const std::string scene = DemoFile(kGlyphexFile);
    const std::size_t at = scene.find(kSkipStart);
    return at == std::string::npos ? 0
                                   : int(std::count(scene.begin(), scene.begin() + at, '\n')) + 2;
}

// The demo's data copied to `root`/assets, the case's scripts put in place.
void MakeData(const fs::path& root, const road_case& c) {
    const fs::path demo = fs::path(KS50_TEST_DATA).parent_path().parent_path() / "assets";
    fs::create_directories(root);
    fs::copy(demo, root / "assets", fs::copy_options::recursive);
    for (const placed_script& placed : c.scripts) {
        const fs::path file = root / "assets" / placed.where;
        fs::remove(file);
        std::ofstream(file) << placed.script;
    }
}

const std::vector<road_case>& Cases() {
    static const std::vector<road_case> cases = {
        {"a particle effect's Update loops at every frame",
         {{kHallFile, HallWithParticles("hall_sparks", kSparksFile, 400)},
          {kSparksFile,
           "SetNumParticles(8)\nfunction Update(elapsed)\n  local n = 0\n  while true do n = n + "
           "1 end\nend\n"}},
         road::hall_then_pause,
         Stopped(std::string(kSparksFile) + ":4")},
        {"a particle effect makes a finaliser that loops",
         {{kHallFile, HallWithParticles("hall_fx", "scenes/hall/gc.lua", 384)},
          {"scenes/hall/gc.lua",
           "SetNumParticles(4)\n"
           "ParticleMemberMT.__gc = function() local n = 0 while true do n = n + 1 end end\n"
           "local tmp = Allocate(1) tmp = nil collectgarbage()\n"}},
         road::hall_then_pause,
         "scenes/hall/gc.lua:2: attempt to index global 'ParticleMemberMT'"},
        {"a message's arguments wait while they are read, then the board goes",
         {{kHallFile,
           "table.insert(gCommandQueue, function() msg_send('alpha_set', 'hall_lamp', "
           "setmetatable({}, { __index = function() for i = 1, 2 do WaitForMessage() end end "
           "})) end)\n" +
               DemoFile(kHallFile)}},
         road::hall_menu_hall_then_pause,
         "cannot wait inside a table read or callback of native code"},
        {"a window's description waits while it is read",
         {{kHallFile,
           "table.insert(gCommandQueue, function() GenericCreate(setmetatable({ name = 'g' }, { "
           "__index = function() WaitForMessage() end })) end)\n" +
               DemoFile(kHallFile)}},
         road::hall_then_pause,
         "cannot wait inside a table read or callback of native code"},
        {"the hall's error handler waits and its background fails as it is drawn",
         {{kHallFile,
           "_ALERT = function() for i = 1, 2 do WaitForMessage() end end\n" + DemoFile(kHallFile) +
               "local failed = false\n"
               "level[1].on_print_fnc = function()\n"
               "  if not failed then failed = true error('the hall fails as it is drawn') end\n"
               "end\n"}},
         road::hall_menu_hall_then_pause,
         "cannot wait inside a table read or callback of native code"},
        {"the Options window's file fails",
         {{"windows/options/options.lua", "local page = 0\nerror('no options')\n"}},
         road::menu_then_play,
         "windows/options/options.lua:2: no options",
         "main_menu_options"},
        {"the Players window's file loops",
         {{"windows/users/users.lua", "local n = 0\nwhile true do n = n + 1 end\n"}},
         road::menu_then_play,
         Stopped("windows/users/users.lua:2"),
         "main_menu_users"},
        {"Help's file loops round short calls, each under the limit",
         {{"windows/instructions/instructions.lua",
           "while true do _RunProtected(nil, function() local n = 0 for i = 1, 2e6 do n = n + 1 "
           "end end) end\n"}},
         road::menu_then_play,
         Stopped("windows/instructions/instructions.lua:1"),
         "main_menu_instructions"},
        // Each match is a run of its own that runs no instruction: the loop is stopped at its
        // share, four limits from the start of the run around it, plus the match it is in and
        // Play's window.
        {"Help's file loops round long matches, each in a call of its own",
         {{"windows/instructions/instructions.lua",
           "local s = string.rep('a', 2^20)\n"
           "while true do _RunProtected(nil, string.find, s, '.-b') end\n"}},
         road::menu_then_play,
         Stopped("windows/instructions/instructions.lua:2"),
         "main_menu_instructions",
         6},
        {"the scene items' file waits as the board sets it up, and the board goes",
         {{kItemsFile, "for i = 1, 60 do Pause(100) end\n" + DemoFile(kItemsFile)}},
         road::hall_menu_hall_then_pause,
         WaitRefused(std::string(kItemsFile) + ":1")},
        // Read again as the player's game loads, while the menu's script waits for a message:
        // the read is handed to the script's message loop, where the yield would have left the
        // loop suspended for good.
        {"the scene items' file yields as the board sets it up, and the board goes",
         {{kItemsFile, "Yield()\n" + DemoFile(kItemsFile)}},
         road::hall_menu_hall_then_pause,
         WaitRefused(std::string(kItemsFile) + ":1")},
        {"a command in the message loop yields its frame three times",
         {{kHallFile,
           "table.insert(gCommandQueue, function() for i = 1, 3 do Yield() end "
           "error('went on after three yields') end)\n" +
               DemoFile(kHallFile)}},
         road::hall_then_pause,
         std::string(kHallFile) + ":1: went on after three yields"},
        // Handed to the main script's waiting message loop, which logs the error: the skip still
        // sees it fail and takes its window away, which would take every click.
        {"the skip's action opens a window and raises",
         {{kGlyphexFile, SkipThatRaises()}},
         road::glyphex_skip_then_pause,
         std::string(kGlyphexFile) + ":" + std::to_string(SkipRaisesAtLine()) + ": the skip broke"},
        {"the hall's hint file fails over the game",
         {{"windows/game/game_req_tutorial.lua", "error('no hint')\n"}},
         road::first_player_then_pause,
         "windows/game/game_req_tutorial.lua failed: the window opened for it is closed"},
        {"misc/begin.lua fails before the menu",
         {{"misc/begin.lua", "local menu\nerror('no menu')\n"}},
         road::start_fails,
         "misc/begin.lua failed: misc/begin.lua:2: no menu"},
        {"misc/begin.lua loops before the menu",
         {{"misc/begin.lua", "local n = 0\nwhile true do n = n + 1 end\n"}},
         road::start_fails,
         "misc/begin.lua failed: " + Stopped("misc/begin.lua:2")},
        {"misc/begin.lua's message loop fails before it first waits",
         {{kBeginFile, BeginWithLoop("local menu\nerror('no message loop')\n")}},
         road::start_fails,
         "misc/begin.lua failed: misc/begin.lua:4: no message loop"},
        {"misc/begin.lua's message loop loops before it first waits",
         {{kBeginFile, BeginWithLoop("local n = 0\nwhile true do n = n + 1 end\n")}},
         road::start_fails,
         "misc/begin.lua failed: " + Stopped("misc/begin.lua:4")},
        {"misc/begin.lua's message loop fails after it first waits",
         {{kBeginFile, BeginWithLoop("WaitForMessage(10)\nerror('no message loop')\n")}},
         road::start_fails,
         "misc/begin.lua failed: misc/begin.lua:4: no message loop"},
        {"misc/begin.lua's message loop loops after it first waits",
         {{kBeginFile,
           BeginWithLoop("WaitForMessage(10)\nlocal n = 0\nwhile true do n = n + 1 end\n")}},
         road::start_fails,
         "misc/begin.lua failed: " + Stopped("misc/begin.lua:5")},
        {"settings.lua fails",
         {{"settings.lua", "gamma = 1\nerror('no settings')\n"}},
         road::start_fails,
         "settings.lua failed: settings.lua:2: no settings"},
        {"settings.lua loops",
         {{"settings.lua", "local n = 0\nwhile true do n = n + 1 end\n"}},
         road::start_fails,
         "settings.lua failed: " + Stopped("settings.lua:2")},
    };
    return cases;
}

// The processor time the process `program` has used so far, or a negative number once it has
// ended.
double ProcessSeconds(pid_t program) {
    std::ifstream stat(fs::path("/proc") / std::to_string(program) / "stat");
    std::string line;
    std::getline(stat, line);
    // The fields after the command's name, which ends at the last ')': the state, then the
    // eleventh and twelfth beyond it, user and system time in clock ticks.
    const std::size_t name_end = line.rfind(')');
    if (name_end == std::string::npos) {
        return -1;
    }
    std::istringstream fields(line.substr(name_end + 1));
    std::string state;
    fields >> state;
    std::string skipped;
    for (int i = 0; i < 10; ++i) {
        fields >> skipped;
    }
    double user = 0;
    double system = 0;
    if (!(fields >> user >> system) || state == "Z" || state == "X") {
        return -1;
    }
    return (user + system) / double(sysconf(_SC_CLK_TCK));
}

// The processor time the program takes from the click of the case's opener until the name
// window is there, read beside the run at the script's marks; negative when it never got there.
double SecondsToAnswer(pid_t program, const fs::path& marks) {
    double clicked = -1;
    double answered = -1;
    ks50_testing::WaitUntil(
        [&] {
            const std::string seen = ReadAll(marks);
            const double now = ProcessSeconds(program);
            if (now < 0) {
                return true;
            }
            if (clicked < 0 && seen.find(std::string(kClickedMark) + " ") != std::string::npos) {
                clicked = now;
            }
            if (seen.find(std::string(kAnsweredMark) + " ") != std::string::npos) {
                answered = now;
                return true;
            }
            return false;
        },
        std::chrono::milliseconds(10));
    return clicked >= 0 && answered >= 0 ? answered - clicked : -1;
}

// Each case played, the program closed by the desktop at the end: by its close request, or by
// SIGTERM.
void PlayEachCase(bool closed_by_sigterm) {
    for (const road_case& c : Cases()) {
        SCOPED_TRACE(c.what);
        port_test::TempFolder folder;
        const fs::path scratch = folder.Path();
        MakeData(scratch / "tree", c);
        std::string steps = Steps(c);
        const bool plays_on = c.how != road::start_fails;
        if (plays_on) {
            steps += std::to_string(LastStepFrame(steps) + kFramesAfter) +
                     (closed_by_sigterm ? std::string(" mark ") + kClosingMark : " quit") + "\n";
        }
        const fs::path script = scratch / "play.txt";
        std::ofstream(script) << steps;
        play_options options;
        options.script = script.string();
        options.working_folder = scratch / "tree";
        options.settings = {std::string("scripttimelimit=") + kTimeLimit};
        options.player = c.how == road::hall_then_pause || c.how == road::hall_menu_hall_then_pause
                             ? "Tester"
                             : "";
        if (c.how == road::glyphex_skip_then_pause) {
            options.first_scene = "glyphex";
        }
        if (plays_on && closed_by_sigterm) {
            options.sigterm_at_mark = kClosingMark;
        }
        double to_answer = 0;
        if (c.answers_within > 0) {
            options.marks = scratch / "marks.txt";
            options.beside = [&](pid_t program) {
                to_answer = SecondsToAnswer(program, options.marks);
            };
        }
        const play_run run = Play(scratch, options);
        if (c.answers_within > 0) {
            EXPECT_GE(to_answer, 0) << "the name window never came";
            EXPECT_LT(to_answer, c.answers_within * std::stod(kTimeLimit))
                << "processor time from the click to the name window";
            testing::Test::RecordProperty("seconds_to_answer", std::to_string(to_answer));
        }
        const std::string log = ReadAll(run.folder / "logfile.txt");
        if (plays_on) {
            ExpectCleanExit(run);
            EXPECT_EQ(run.sigterm_sent, closed_by_sigterm);
        } else {
            // Checked alike for every case: one that fails goes on to the next.
            EXPECT_TRUE(run.ended && WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1)
                << run.status << "\n"
                << run.output << log;
            EXPECT_NE(run.output.find(c.logged), std::string::npos) << run.output;
        }
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        // A stop is told once: what was stopped is not run again.
        if (plays_on && c.logged.find(Stopped("")) != std::string::npos) {
            EXPECT_EQ(log.find(Stopped("")), log.rfind(Stopped(""))) << log;
        }
    }
}

// The main script's message loop fails a second into the player's game: nothing would answer
// the windows from then on, so the program closes as the system's end closes it, saving the
// game and asking nothing, and ends with code 1 saying where the loop failed. The player's
// store then holds what a close of the same game by the player stores.
TEST(ScriptRoadsPlay, AMessageLoopFailingInAGameEndsTheProgramWithTheGameSaved) {
    const road_case failing = {
        "the message loop fails in the game",
        {{kBeginFile, BeginWithLoop("while true do\n"
                                    "  WaitForMessage(100)\n"
                                    "  if gFailAt and GetTimer() > gFailAt then\n"
                                    "    error('the loop broke in the game')\n"
                                    "  end\n"
                                    "end\n")},
         {kHallFile, "gFailAt = GetTimer() + 1000\n" + DemoFile(kHallFile)}},
        road::hall_then_pause,
        "misc/begin.lua failed: misc/begin.lua:6: the loop broke in the game"};
    const road_case clean = {"the player's own close", {}, road::hall_then_pause, ""};
    const std::string into_the_hall = std::string("pace 30\n") +
                                      "1 wait enabled main_menu_play 900\n"
                                      "2 click main_menu_play\n"
                                      "3 wait exists game_pause 900\n"
                                      "4 wait ms 1000\n";
    const std::vector<std::string> keys = {"game_pers_saved_game", "game_saved_data", "tutorial_on",
                                           "finished"};
    std::map<std::string, std::string> stored;
    for (const road_case* c : {&clean, &failing}) {
        SCOPED_TRACE(c->what);
        port_test::TempFolder folder;
        const fs::path scratch = folder.Path();
        MakeData(scratch / "tree", *c);
        const fs::path script = scratch / "play.txt";
        // The failing run ends by itself before its last step.
        std::ofstream(script) << into_the_hall << "5 wait ms 2000\n6 quit\n";
        play_options options;
        options.script = script.string();
        options.working_folder = scratch / "tree";
        const play_run run = Play(scratch, options);
        const std::string log = ReadAll(run.folder / "logfile.txt");
        if (c == &clean) {
            ExpectCleanExit(run);
        } else {
            EXPECT_TRUE(run.ended && WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1)
                << run.status << "\n"
                << run.output << log;
            EXPECT_NE(run.output.find(c->logged), std::string::npos) << run.output;
            EXPECT_NE(log.find(c->logged), std::string::npos) << log;
        }
        stored[c->what] = StoredPlayers(scratch, keys);
        std::string played;
        WithPlayers(scratch, [&played](profiles&) {
            played = std::to_string(profiles::get_user_int("time_played", -1) > 0);
            return true;
        });
        EXPECT_EQ(played, "1") << "the time played is stored";
    }
    EXPECT_EQ(stored[failing.what], stored[clean.what]);
    EXPECT_NE(stored[clean.what].find("game_pers_saved_game 1"), std::string::npos)
        << stored[clean.what];
}

TEST(ScriptRoadsPlay, AfterEachRoadTheGamePlaysOnAndClosesAtAWindowClose) {
    PlayEachCase(false);
}

TEST(ScriptRoadsPlay, AfterEachRoadTheGamePlaysOnAndClosesAtSigterm) {
    PlayEachCase(true);
}

}  // namespace
