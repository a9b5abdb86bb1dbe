/*
 * Runs the game program as a child process over a scratch folder and reports how it ended, what it
 * printed and how long it took. Play is the centre: it builds the environment and arguments, makes
 * a named player first if the folder has no players' database, spawns the child and waits for it,
 * and ExpectCleanExit then judges the result. Players' data is read and written in the test's own
 * process through WithPlayers, which points global settings and file roots at the scratch folder
 * for one callback. The rest takes scripts, logs and pictures apart for comparison.
 */
#include "tests/game/support/play_harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "core/files/file_index.h"
#include "core/settings/settings.h"
#include "game/flow/profiles.h"
#include "tests/hang_bound.h"

extern char** environ;

namespace play_test {

// A file that cannot be read leaves the size at 0 by 0, so `at` answers a default colour for any
// position; the size is set last for that reason.
picture::picture(const fs::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) {
        return;
    }
    image.format = PNG_FORMAT_RGB;
    pixels_.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels_.data(), 0, nullptr)) {
        pixels_.clear();
        return;
    }
    width_ = static_cast<int>(image.width);
    height_ = static_cast<int>(image.height);
}

rgb picture::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return rgb{};
    }
    // Rows are packed without padding, three bytes a pixel: in a picture 4 wide, (1, 2) starts at
    // byte (2 * 4 + 1) * 3 = 27.
    const size_t i = (static_cast<size_t>(y) * width_ + x) * 3;
    return rgb{pixels_[i], pixels_[i + 1], pixels_[i + 2]};
}

// The tolerance is inclusive and holds for each channel by itself: with 5, a red of 250 matches
// 255 and 249 does not.
bool near(const rgb& seen, const rgb& wanted, int tolerance) {
    return std::abs(seen.r - wanted.r) <= tolerance && std::abs(seen.g - wanted.g) <= tolerance &&
           std::abs(seen.b - wanted.b) <= tolerance;
}

std::string text(const rgb& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ")";
}

// A missing file reads as an empty string; Play relies on this while it polls for a marks file the
// program has not written yet.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Lines before "restart N" go to the first part, those after it to the second with N taken off
// their frame: after "restart 300", "320 click" becomes "20 click". Pace lines go to both parts
// wherever they stand, and the restart line to neither. A step's number must begin its line, as
// the rest is cut off by the number's length.
road_parts SplitAtRestart(const std::string& script) {
    road_parts parts;
    std::istringstream lines(script);
    std::string line;
    int restart = -1;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string first_word;
        words >> first_word;
        if (first_word == "restart") {
            words >> restart;
            continue;
        }
        if (restart < 0 || first_word == "pace") {
            parts.first += line + "\n";
        }
        if (restart < 0 && first_word != "pace") {
            continue;
        }
        const bool step =
            !first_word.empty() && std::isdigit(static_cast<unsigned char>(first_word[0])) != 0;
        parts.second += step ? std::to_string(std::stoi(first_word) - restart) +
                                   line.substr(first_word.size()) + "\n"
                             : line + "\n";
    }
    return parts;
}

// Counts the storage writes a start without players logs, up to the first database page written
// after a write to the "-wal" file. Pages written before that are counted: page, page, wal, wal,
// page gives 4. If no such page follows, the answer is the total.
int WritesBeforeTheFirstPlayer(const fs::path& scratch) {
    play_options count;
    count.script = "tests/data/play/menu_then_quit.txt";
    // With no name Play makes no player, so the program itself meets a folder without one.
    count.player.clear();
    count.storage_fault = "count";
    const play_run counted = Play(scratch, count);
    ExpectCleanExit(counted);
    std::istringstream lines(counted.output);
    std::string line;
    const std::string head = "storage write ";
    int writes = 0;
    bool logged = false;
    while (std::getline(lines, line)) {
        if (line.compare(0, head.size(), head) != 0) {
            continue;
        }
        if (logged && line.find(": prefsdb.dat page") != std::string::npos) {
            return writes;
        }
        logged = logged || line.find(": prefsdb.dat-wal") != std::string::npos;
        ++writes;
    }
    return writes;
}

// Unlike WritesBeforeTheFirstPlayer, this stops at the first database page, whether or not a
// "-wal" write came before: wal, wal, page gives 2. Play makes a missing player in the test's
// process, so those writes are not in the output counted here.
int WritesOfAStart(const fs::path& scratch, const std::string& player) {
    play_options count;
    count.script = "tests/data/play/menu_then_quit.txt";
    count.player = player;
    count.storage_fault = "count";
    const play_run counted = Play(scratch, count);
    ExpectCleanExit(counted);
    std::istringstream lines(counted.output);
    std::string line;
    int writes = 0;
    const std::string head = "storage write ";
    while (std::getline(lines, line)) {
        if (line.compare(0, head.size(), head) == 0) {
            if (line.find(": prefsdb.dat page") != std::string::npos) {
                return writes;
            }
            ++writes;
        }
    }
    return writes;
}

// Gives one line to compare: all names, a slash, the current player, then the keys asked for. Ann
// and Bob with Bob current and "level" at 3 give "Ann Bob / Bob, level 3". It stays empty if the
// folder cannot be made.
std::string StoredPlayers(const fs::path& scratch, const std::vector<std::string>& keys) {
    std::string players;
    WithPlayers(scratch, [&players, &keys](profiles&) {
        for (int i = 0; i < profiles::num_users(); ++i) {
            players += std::string(profiles::user_name(i).CStr()) + " ";
        }
        players += std::string("/ ") + profiles::current_user_name().CStr();
        for (const std::string& key : keys) {
            players += ", " + key + " " + std::to_string(profiles::get_user_int(key.c_str(), -1));
        }
        return true;
    });
    return players;
}

// Takes the largest leading number, so steps need not be in order; lines that start with a word
// are passed over, and a script without steps gives 0.
int LastStepFrame(const std::string& script) {
    std::istringstream lines(script);
    std::string line;
    int last = 0;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        int frame = 0;
        if (words >> frame) {
            last = std::max(last, frame);
        }
    }
    return last;
}

// Matches a whole line: the newline put in front lets the first line match too, while a last line
// without its newline does not.
bool HasLine(const std::string& log, const std::string& line) {
    return ("\n" + log).find("\n" + line + "\n") != std::string::npos;
}

play_run Play(const fs::path& scratch, const play_options& options) {
    const std::string program = KS50_TEST_BINARY_DIR "/quennary";
    const fs::path data = scratch / "data";
    const fs::path output = scratch / "output.txt";
    // The source tree holds tests/data and tools/.
    const std::string script =
        (fs::path(KS50_TEST_DATA).parent_path().parent_path() / options.script).string();
    // Inherited values of the variables set below are dropped first, so that no name appears
    // twice. The "=" in each name keeps a longer name with the same beginning from matching.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string line = *entry;
        bool replaced = false;
        for (const char* name :
             {"XDG_DATA_HOME=", "ASAN_OPTIONS=", "KS50_INPUT_SCRIPT=", "SDL_VIDEODRIVER=",
              "SDL_AUDIODRIVER=", "DISPLAY=", "WAYLAND_DISPLAY=", "LP_NUM_THREADS=",
              "MESA_SHADER_CACHE_DISABLE=", "KS50_GAME_LOG=", "KS50_MARKS="}) {
            replaced = replaced || line.rfind(name, 0) == 0;
        }
        replaced = replaced ||
                   (!options.display.empty() && line.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0);
        replaced = replaced ||
                   (!options.storage_fault.empty() && line.rfind("KS50_STORAGE_FAULT=", 0) == 0);
        if (!replaced) {
            environment.push_back(line);
        }
    }
    if (!options.display.empty()) {
        environment.push_back("DISPLAY=" + options.display);
        // SDL's X11 driver also joins the session's message bus, and that connection lives to
        // the end of the program, its buffers taken for leaks: a play test has no business on
        // the desktop's bus.
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
    }
    const std::string driver = options.display.empty() ? "offscreen" : "x11";
    for (const std::string& line :
         {"XDG_DATA_HOME=" + data.string(), "SDL_VIDEODRIVER=" + driver,
          std::string("SDL_AUDIODRIVER=dummy"),
          "LP_NUM_THREADS=" + std::to_string(std::max(0, options.raster_threads)),
          std::string("MESA_SHADER_CACHE_DISABLE=true"), "KS50_INPUT_SCRIPT=" + script,
          std::string("ASAN_OPTIONS=detect_leaks=1")}) {
        environment.push_back(line);
    }
    if (!options.storage_fault.empty()) {
        environment.push_back("KS50_STORAGE_FAULT=" + options.storage_fault);
    }
    // Waiting for a mark needs a file to look in, so a run with a SIGTERM mark but no marks file
    // of its own gets one in the scratch folder.
    const fs::path marks = !options.marks.empty() || options.sigterm_at_mark.empty()
                               ? options.marks
                               : scratch / "sigterm_marks.txt";
    if (!marks.empty()) {
        environment.push_back("KS50_MARKS=" + marks.string());
    }
    // Each run's own lines: a later run over the same folder starts a fresh log.
    const fs::path game_log = scratch / "game_log.txt";
    std::error_code gone;
    fs::remove(game_log, gone);
    environment.push_back("KS50_GAME_LOG=" + game_log.string());
    // These pointers lead into the strings of `environment`, which must not change from here until
    // the child is spawned.
    std::vector<char*> env;
    for (std::string& line : environment) {
        env.push_back(line.data());
    }
    env.push_back(nullptr);
    // An existing database is left as it is, so a second run over the same folder meets the
    // players the first one left.
    if (!options.player.empty() && !fs::exists(data / "Fenwright" / "Quennary" / "prefsdb.dat") &&
        !MakePlayer(scratch, options.player)) {
        play_run refused;
        refused.output = "the player could not be made";
        return refused;
    }
    // A developer run writes the game's log lines to "user:debug_output.txt".
    std::string multiple = "--multiple";
    std::vector<std::string> chosen = options.settings;
    if (options.developer) {
        chosen.insert(chosen.begin(), {"cheatmode=1", "debug_file_output=1"});
    }
    if (!options.first_scene.empty()) {
        chosen.push_back("first_scene=" + options.first_scene);
    }
    std::string settings;
    // Joins the settings into one argument: a developer run with the first scene "a" gives
    // "options=cheatmode=1&debug_file_output=1&first_scene=a". With none chosen the argument is
    // left out.
    for (const std::string& setting : chosen) {
        settings += (settings.empty() ? "options=" : "&") + setting;
    }
    std::vector<std::string> wrapper = options.wrapper;
    std::vector<char*> argv;
    for (std::string& word : wrapper) {
        argv.push_back(word.data());
    }
    // A wrapper's words come before the program, which then becomes an argument of the wrapper;
    // argv[0] is in that case looked up on the PATH by posix_spawnp.
    argv.insert(argv.end(), {const_cast<char*>(program.c_str()), multiple.data()});
    if (!settings.empty()) {
        argv.push_back(settings.data());
    }
    std::string working = "-wd=\"" + options.working_folder.string() + "\"";
    if (!options.working_folder.empty()) {
        argv.push_back(working.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // The order matters: standard error is made a copy of standard output after that has been
    // opened on the file, so both land in it in the order written.
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    play_run run;
    run.folder = data / "Fenwright" / "Quennary";
    run.log = game_log;
    pid_t child = 0;
    const auto began = std::chrono::steady_clock::now();
    const int spawned =
        wrapper.empty()
            ? posix_spawn(&child, program.c_str(), &files, nullptr, argv.data(), env.data())
            : posix_spawnp(&child, argv[0], &files, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) {
        run.output = "the program did not start";
        return run;
    }
    // The limit is on the child's processor time (SIGXCPU, then SIGKILL a little later): a
    // run that spins ends however busy the machine is, and one that merely waits its turn on a
    // loaded machine is not cut short. A run that stops using the processor altogether shows
    // as the test's time-out.
    const rlim_t cpu = rlim_t(options.limit.count());
    const struct rlimit limit = {cpu, cpu + 10};
    // A child that cannot be given its limit is killed at once, so that none runs without one; the
    // wait below still reaps it and reports it as not ended.
    if (prlimit(child, RLIMIT_CPU, &limit, nullptr) != 0) {
        kill(child, SIGKILL);
    }
    // Runs while the child does; waiting for the child starts when this returns.
    if (options.beside) {
        options.beside(child);
    }
    if (options.sigterm_at_mark.empty()) {
        // waitpid also returns when a signal interrupts it, hence the loop until the child itself
        // is reaped.
        while (waitpid(child, &run.status, 0) != child) {
        }
    } else {
        // Looked for between looks at the child: the mark is written once its frame is
        // presented, and the program may end on its own before it.
        bool sent = false;
        const bool ended = ks50_testing::WaitUntil(
            [&] {
                // The child is looked at before any signal is sent: once reaped, its process
                // number may belong to another process.
                if (waitpid(child, &run.status, WNOHANG) == child) {
                    return true;
                }
                // The space after the name keeps "road1" from matching "road10". A signal that
                // could not be sent is tried again at the next look.
                if (!sent &&
                    ReadAll(marks).find(options.sigterm_at_mark + " ") != std::string::npos) {
                    sent = kill(child, SIGTERM) == 0;
                }
                return false;
            },
            std::chrono::milliseconds(20));
        if (!ended) {
            // A program that neither ends nor spins (a wait for ever) is ended here.
            kill(child, SIGKILL);
            while (waitpid(child, &run.status, 0) != child) {
            }
        }
        run.sigterm_sent = sent;
    }
    // A death by another signal, such as an abort, still counts as ended; ExpectCleanExit catches
    // it by its exit check.
    run.ended = !(WIFSIGNALED(run.status) &&
                  (WTERMSIG(run.status) == SIGXCPU || WTERMSIG(run.status) == SIGKILL));
    // This is elapsed time, the `beside` callback included, not the processor time the limit
    // counts.
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    run.output = ReadAll(output);
    return run;
}

play_run PlayAsAPlayer(const fs::path& scratch, const std::string& script,
                       const std::string& level) {
    play_options options;
    options.script = script;
    options.first_scene = level;
    options.limit = std::chrono::seconds(240);
    return Play(scratch, options);
}

// Succeeds when the new player is the current one and the database is on disk, which is looked at
// after WithPlayers has closed the profiles.
bool MakePlayer(const fs::path& scratch, const std::string& name) {
    return WithPlayers(scratch,
                       [&name](profiles& players) {
                           players.add_user(name.c_str());
                           return profiles::current_user_name() == name.c_str();
                       }) &&
           fs::exists(scratch / "data" / "Fenwright" / "Quennary" / "prefsdb.dat");
}

// Swaps process-wide state for the length of `work` and puts it back. `work` must not call this
// again, directly or through StoredPlayers or StoredBytes: the inner call would end by
// uninstalling the profiles the outer one still uses.
bool WithPlayers(const fs::path& scratch, const std::function<bool(profiles&)>& work) {
    // The program's own key of the players' database (game/windows/game_entry.cpp).
    constexpr const char* kProgramKey = "Rm3xQp9LtWzk";
    const fs::path folder = scratch / "data" / "Fenwright" / "Quennary";
    std::error_code error;
    fs::create_directories(folder, error);
    // The folder itself is asked for, since create_directories also returns false when it already
    // exists.
    if (!fs::is_directory(folder)) {
        return false;
    }
    const KS50::TFileSystemRoots saved_roots = KS50::GetFileSystemRoots();
    const KS50::TString saved_key = KS50::TSettings::Get("encryptionkey", "");
    const KS50::TString saved_install = KS50::TSettings::Get("installkey", "");
    // Players belong to an installation: the program names its own by its folder.
    const std::string program_folder =
        fs::canonical(KS50_TEST_BINARY_DIR "/quennary", error).parent_path().string() + "/";
    KS50::TFileSystemRoots roots;
    roots.user = folder.string().c_str();
    KS50::SetFileSystemRoots(roots);
    KS50::TSettings::Set("encryptionkey", kProgramKey);
    KS50::TSettings::Set("installkey", program_folder.c_str());
    bool answer = false;
    {
        // The roots and keys must be set before init. The inner block destroys `players` while
        // they still hold, and after it has been uninstalled.
        profiles players;
        players.init(1, nullptr);
        profiles::install(&players);
        answer = work(players);
        profiles::install(nullptr);
    }
    KS50::TSettings::Set("encryptionkey", saved_key);
    KS50::TSettings::Set("installkey", saved_install);
    KS50::SetFileSystemRoots(saved_roots);
    return answer;
}

std::map<std::string, std::string> StoredBytes(const fs::path& scratch,
                                               const std::vector<std::string>& keys) {
    std::map<std::string, std::string> stored;
    WithPlayers(scratch, [&keys, &stored](profiles&) {
        for (const std::string& key : keys) {
            // The first call, without a buffer, asks for the length; the second fills the buffer
            // and answers 0 on success. A key with no bytes is left out of the map, not stored as
            // empty.
            const int length = profiles::get_user_bytes(key.c_str(), nullptr, 0);
            std::string bytes(size_t(length > 0 ? length : 0), '\0');
            if (length > 0 && profiles::get_user_bytes(key.c_str(), &bytes[0], length) == 0) {
                stored[key] = bytes;
            }
        }
        return true;
    });
    return stored;
}

// Keys are paths relative to the folder, so the maps of two folders can be compared. The log is
// skipped at the top level alone, and a missing folder gives an empty map.
std::map<std::string, std::string> FilesOf(const fs::path& folder) {
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (!entry.is_directory() && name != "logfile.txt") {
            files[name] = ReadAll(entry.path());
        }
    }
    return files;
}

// A failed ASSERT leaves this function but not its caller, which goes on with the run it has.
void ExpectCleanExit(const play_run& run) {
    ASSERT_TRUE(run.ended) << "ended by its processor time limit after " << run.seconds << " s\n"
                           << run.output << ReadAll(run.folder / "logfile.txt");
    testing::Test::RecordProperty("seconds", std::to_string(run.seconds));
    ASSERT_TRUE(WIFEXITED(run.status)) << run.status << "\n" << run.output;
    // A failed input script says where it stopped in the program's log.
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output << ReadAll(run.folder / "logfile.txt");
    // The undefined behaviour sanitizer can report an error and let the program go on to exit with
    // 0, so the output is searched as well.
    for (const char* report :
         {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "SUMMARY: "}) {
        EXPECT_EQ(run.output.find(report), std::string::npos) << run.output;
    }
}

}  // namespace play_test
