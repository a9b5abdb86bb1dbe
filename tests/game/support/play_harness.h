// The real program played headless: started as a child process on the offscreen video and
// dummy audio drivers, the demo assets beside it and a fresh player folder, with an input
// script pushing its events through SDL's queue and capturing frames into the player's folder.
// The play tests share this harness, each with its own script and starting level.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <sys/types.h>
#include <string>
#include <vector>

class profiles;

namespace play_test {

namespace fs = std::filesystem;

struct rgb {
    int r = -1;
    int g = -1;
    int b = -1;
};

// A captured frame, read as 8-bit RGB; a missing or unreadable file reads as no picture.
class picture {
public:
    explicit picture(const fs::path& file);
    bool read() const { return !pixels_.empty(); }
    // Outside the picture: rgb{} (every channel -1).
    rgb at(int x, int y) const;

private:
    std::vector<std::uint8_t> pixels_;
    int width_ = 0;
    int height_ = 0;
};

bool near(const rgb& seen, const rgb& wanted, int tolerance);
std::string text(const rgb& c);
std::string ReadAll(const fs::path& file);
// True when `log` holds `line` as a whole line.
bool HasLine(const std::string& log, const std::string& line);

struct play_options {
    // The input script, relative to the source tree (tools/demo_play.txt).
    std::string script = "tools/demo_play.txt";
    // The level a new game starts in; empty keeps the settings' own.
    std::string first_scene;
    // More "name=value" settings joined to the command line's options.
    std::vector<std::string> settings;
    // The run is killed once it has used this much processor time: a loaded machine makes the
    // run take longer by the clock, not by this measure, so the verdict does not depend on it.
    std::chrono::seconds limit{120};
    // The player a folder without players starts with, made as the players' window makes
    // one, so that Play starts the game at once; empty: none, and Play first asks for a name.
    std::string player = "Tester";
    // Cheats and the developer log ("debug_output.txt"); off, the program runs as players
    // run it. The game's log lines are in `play_run::log` either way.
    bool developer = false;
    // The threads the software rasterizer draws on (LP_NUM_THREADS); 0: on the program's own
    // thread, which then spends most of a play run drawing. Rasterizing threads have upset
    // LeakSanitizer at exit in the test programs, which is why 0 is the default.
    int raster_threads = 0;
    // The storage fault switch (core/files/storage_faults.h) for the program alone, as
    // KS50_STORAGE_FAULT ("kill:N", "full:N", "refuse:N", "count"); empty: the switch as this
    // process has it. The test's own process never reads it: its database layer chose its file
    // layer when it made the players.
    std::string storage_fault;
    // An X display (":5") the program's window opens on through SDL's X11 driver; empty: the
    // offscreen driver, which needs no server.
    std::string display;
    // The folder the program reads its data from (`-wd`), with the game's data in its
    // "assets" folder; empty: the program's own folder, with the demo's assets.
    fs::path working_folder;
    // The file the run's marks go to (KS50_MARKS: the script's and the program's own, in
    // port/input/input_script.h); empty: none are written.
    fs::path marks;
    // A mark of the script at which the program is sent SIGTERM, as the desktop ends a program
    // at its own end; empty: none is sent. The marks go to `marks`, or to a file of the run's
    // own when that is empty.
    std::string sigterm_at_mark;
    // A command the program is started through, its words before the program's own (found on
    // the PATH): a mount namespace of its own, say. Empty: the program is started itself.
    std::vector<std::string> wrapper;
    // What the test does beside the run once it has started (the process started, which is the
    // wrapper when there is one), before the harness waits for its end.
    std::function<void(pid_t started)> beside;
};

struct play_run {
    int status = 0;
    bool ended = false;
    double seconds = 0;
    // What the program wrote on its standard output and error.
    std::string output;
    // The player's folder: captured frames, "logfile.txt", saved games (and "debug_output.txt"
    // in a developer run).
    fs::path folder;
    // The game's log lines of this run, in any mode (KS50_GAME_LOG).
    fs::path log;
    // The program was sent SIGTERM at `play_options::sigterm_at_mark`.
    bool sigterm_sent = false;
};

// Starts the built program with the options under `scratch` (its player data goes to
// scratch/data) and waits for its end. The program runs as a player runs it, without cheats,
// unless the options say otherwise.
play_run Play(const fs::path& scratch, const play_options& options);

// A run of the script from the level as a player plays it, with processor time for a road
// over several scenes. Runs over one `scratch` share their player.
play_run PlayAsAPlayer(const fs::path& scratch, const std::string& script,
                       const std::string& level);

// Makes the player `name` the current player of the player folder that `Play` gives a run under
// `scratch`, as the profiles dialog would: a run then saves and loads its games as that player.
// False when the player's database could not be written.
bool MakePlayer(const fs::path& scratch, const std::string& name);
// Runs `work` over the players of the player folder that `Play` gives a run under `scratch`,
// opened as the program opens them (its key, its installation) and installed as the process's
// profiles; its answer, or false when the folder could not be made.
bool WithPlayers(const fs::path& scratch, const std::function<bool(profiles&)>& work);

// What the current player of the player folder under `scratch` has stored under each key, as
// the program stored it (the game's saved texts are "game_" and their name); a key with nothing
// stored is missing.
std::map<std::string, std::string> StoredBytes(const fs::path& scratch,
                                               const std::vector<std::string>& keys);

// The road's script in two: the lines before "restart <frame>" for the first start, and those
// after it, each frame less the restart's, for the start that resumes the saved game. A "pace"
// line goes to both.
struct road_parts {
    std::string first;
    std::string second;
};
road_parts SplitAtRestart(const std::string& script);

// The frame of the script's last step (0 without steps): steps a test adds after a script's own
// count from it.
int LastStepFrame(const std::string& script);

// The writes a first start makes before its first player's commit, counted on a disk with room
// by a run of its own under `scratch` that closes at the menu: those before the first copy of
// the players' file's log into the file itself, which a program makes only as it closes. The
// run's faults are gtest failures; 0 when nothing was counted.
int WritesBeforeTheFirstPlayer(const fs::path& scratch);

// The writes a start with the player `player` (made as the players' window makes one) makes up
// to the menu, counted on a disk with room by a run of its own under `scratch` that closes at
// the menu: those before the first copy of the players' file's log into the file itself, which
// a program makes only as it closes. The next write is the first the player's own steps make.
// The run's faults are gtest failures; 0 when nothing was counted.
int WritesOfAStart(const fs::path& scratch, const std::string& player);

// The players of the player folder under `scratch` as the next start finds them: their names,
// then "/" and the current one's, then ", KEY VALUE" for each of `keys` the current player has
// stored (-1 for one not stored).
std::string StoredPlayers(const fs::path& scratch, const std::vector<std::string>& keys = {});

// Every file below the data folder `folder` (its path there) with its bytes, but the debug log,
// which every run writes afresh.
std::map<std::string, std::string> FilesOf(const fs::path& folder);

// The program ended by itself with code 0 and no sanitizer report (gtest expectations).
void ExpectCleanExit(const play_run& run);

}  // namespace play_test
