// One short road of a player through the players' store, with the disk refusing one write
// of it: for each N, the Nth write of stored data fails (a disk full for a moment). The road
// is a first start with a name, a new player, a choice of player, a rename, an option, a
// hint, a skip, a save, Main menu and quit, each as the game's windows do it. The player
// answers every refusal told with Try again, as soon as it is told. Then the stored players,
// the current player, the variables and the counts equal what the game showed, after every
// step and after a restart: a refusal that is neither told nor carried by a later commit
// shows as a value the restart does not find.
//
// Then the program itself, in this process on its shipped assets: both starts of the demo's
// road, to the end of the story, with the disk refusing its writes (a finished story must never
// come back as a game to resume); a session left unsaved at Main menu, whose hints
// and skips must go with it; and a close whose time played must be stored with the game or
// told.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/crypto/cipher.h"
#include "core/files/file_index.h"
#include "core/files/storage_faults.h"
#include "core/prefs/prefs_db.h"
#include "core/script/lua_table.h"
#include "core/settings/settings.h"
#include "core/window/button.h"
#include "core/window/modal_window.h"
#include "core/window/text_control.h"
#include "core/window/platform_services.h"
#include "core/window/window_manager.h"
#include "game/flow/cooldown.h"
#include "game/flow/game_options.h"
#include "game/flow/game_profiles.h"
#include "game/flow/game_vars.h"
#include "game/flow/pers_io_refusals.h"
#include "game/flow/pers_manager.h"
#include "game/flow/pers_table_mod.h"
#include "game/flow/powerhelp.h"
#include "game/flow/game_board.h"
#include "game/flow/score_system.h"
#include "game/flow/skip_button_manager.h"
#include "game/model/game_log.h"
#include "game/model/game_string.h"
#include "game/windows/game_entry.h"
#include "game/windows/win_game.h"
#include "platform/device_host.h"
#include "port/window/window.h"
#include "services/hiscores/hiscore_documents.h"
#include "services/hiscores/local_store.h"
#include "port/input/input_script.h"
#include "tests/game/support/play_harness.h"
#include "tests/game/support/game_run.h"
#include "tests/game/support/window_press.h"
#include "tests/game/flow/profile_world.h"
#include "tests/platform/wiring/run_fixture.h"
#include "tests/port/support/temp_folder.h"

namespace {

using KS50::TString;

// The game's progress in one number, saved as the game saves its modules.
struct number_module : pers_table_mod {
    number_module() : pers_table_mod("number") {}
    void fill_table(KS50::TLuaTable& table) override { table.SetNumber("n", n); }
    void read_table(KS50::TLuaTable& table) override { n = int(table.GetNumber("n", -1)); }
    int n = 0;
};

// The hint and skip buttons' count of a use.
struct use_counts : puntitos_cooldown {
    static void use(const char* key) { count_use(key); }
};

// The play clock Main menu adds to the player's time played.
struct clock_hook : profile_score_hook {
    void set_player(const TString&) override {}
    unsigned play_clock_ms() override { return 61000; }
};

// What the players' store holds, as the game reads it.
struct road_state {
    std::vector<std::string> players;
    std::string current;
    int mute = -1;
    int hints = -1;
    int skips = -1;
    int time_played = -1;
    int number = -1;
    std::vector<std::string> places;

    bool operator==(const road_state& other) const {
        return players == other.players && current == other.current && mute == other.mute &&
               hints == other.hints && skips == other.skips && time_played == other.time_played &&
               number == other.number && places == other.places;
    }
};

void PrintTo(const road_state& state, std::ostream* out) {
    *out << "players";
    for (const std::string& name : state.players) {
        *out << " " << name;
    }
    *out << ", current " << state.current << ", mute " << state.mute << ", hints " << state.hints
         << ", skips " << state.skips << ", time " << state.time_played << ", number "
         << state.number << ", places";
    for (const std::string& place : state.places) {
        *out << " " << place;
    }
}

// The players and the current player as another program would find them on the disk.
road_state stored_players() {
    road_state state;
    KS50::TPrefsDB database(true);
    for (int i = 0; i < database.GetNumUsers(); ++i) {
        state.players.emplace_back(database.GetString(profiles::kNameKey, "", i).CStr());
    }
    const int current = database.GetInt(profiles::kCurrentUserKey, -1, KS50::TPrefsDB::kGlobals);
    state.current = database.GetString(profiles::kNameKey, "", current).CStr();
    state.mute = database.GetInt("mute", -1, current);
    return state;
}

// The storage fault hook is armed before the database opens (its file layer is chosen then);
// a road's writes are counted from its first step, the players' file made already.
struct armed_hook {
    armed_hook() { KS50::SetStorageFault("full:1000000000"); }
    ~armed_hook() { KS50::SetStorageFault(""); }
};

class road {
public:
    // `fault` for the storage fault hook from the first step on.
    explicit road(const char* fault) {
        vars.init(world.script.get());
        world.players->set_vars_hook(&vars);
        world.players->set_score_hook(&clock);
        vars.select_user();
        manager.init("game", "lv", world.script.get());
        manager.add_module(&number);
        KS50::SetStorageFault(fault);
    }
    ~road() {
        world.players->set_vars_hook(nullptr);
        world.players->set_score_hook(nullptr);
        manager.remove_module(&number);
        vars.shutdown();
        refused_saves_clear();
        game_options::get() = game_options();
    }

    // The whole road, each refusal answered with Try again; whether every step showed what
    // the disk then held.
    void play() {
        step("a first start with a name", [] {
            profiles::get().add_user("Ann");
            game_options::get().player_name = profiles::current_user_name();
        });
        step("a new player", [] { profiles::get().add_user("Bob"); });
        step("a choice", [] {
            profiles::get().select_user(0);
            game_options::get().reload();
        });
        step("a rename", [] { profiles::get().rename_user(0, "Anna"); });
        step("an option", [] {
            game_options& options = game_options::get();
            options.mute = true;
            options.save();
        });
        step("a hint", [] { use_counts::use(powerhelp::kHintsUsedKey); });
        step("a skip", [] { use_counts::use(skip_button_manager::kSkipsUsedKey); });
        step("a save", [this] {
            vars.visit_place("porch");
            number.n = 8;
            save();
        });
        step("Main menu", [this] {
            vars.visit_place("study");
            number.n = 9;
            save();
            world.players->add_time_played();
        });
        shown_at_quit = shown();
        step("quit", [this] { vars.shutdown(); });
    }

    // What the game shows: the players' list, the greeting's name, the options, the counts of
    // the summary, the game and its variables as played.
    road_state shown() {
        road_state state;
        for (int i = 0; i < profiles::num_users(); ++i) {
            state.players.emplace_back(profiles::user_name(i).CStr());
        }
        state.current = profiles::current_user_name().CStr();
        state.mute = profiles::get_user_int("mute", -1);
        state.hints = profiles::get_user_int(powerhelp::kHintsUsedKey, -1);
        state.skips = profiles::get_user_int(skip_button_manager::kSkipsUsedKey, -1);
        state.time_played = profiles::get_user_int("time_played", -1);
        state.number = number.n;
        for (const TString& place : vars.active_places) {
            state.places.emplace_back(place.CStr());
        }
        return state;
    }

    // The program started again over the same folder.
    road_state restarted() {
        world.reopen();
        game_vars reader;
        reader.init(world.script.get());
        reader.select_user();
        pers_manager game;
        game.init("game", "lv", world.script.get());
        number_module read;
        read.n = -1;
        game.add_module(&read);
        game.load_now(false, true);
        game.remove_module(&read);
        std::vector<TString> places = reader.active_places;
        reader.shutdown();
        road_state state = shown();
        state.number = read.n;
        state.places.clear();
        for (const TString& place : places) {
            state.places.emplace_back(place.CStr());
        }
        return state;
    }

    // The steps whose shown players or options were not what the disk held.
    std::vector<std::string> unstored;
    road_state shown_at_quit;

private:
    template <typename work>
    void step(const char* what, work run) {
        run();
        // The notices, one by one, each answered with Try again.
        for (int told = 0; refused_save_waiting() && told < 10; ++told) {
            refused_save_take().retry();
        }
        if (refused_save_waiting()) {
            unstored.push_back(std::string(what) + ": Try again never stored it");
            refused_saves_clear();
        }
        road_state on_disk = stored_players();
        road_state seen = shown();
        seen.hints = seen.skips = seen.time_played = seen.number = -1;
        seen.places.clear();
        if (!(on_disk == seen)) {
            std::ostringstream text;
            text << what << ": shown ";
            PrintTo(seen, &text);
            text << "; stored ";
            PrintTo(on_disk, &text);
            unstored.push_back(text.str());
        }
    }
    // The game's own save: refused, its notice's Try again saves again.
    void save() {
        if (!manager.save_now(false)) {
            manager.save_now(false);
        }
    }

public:
    armed_hook hook;
    test_flow::profile_world world;
    game_vars vars;
    pers_manager manager;
    number_module number;
    clock_hook clock;
};

// The writes of the whole road, counted on a disk that refuses none.
long long RoadWrites() {
    road whole("full:1000000000");
    whole.play();
    return KS50::StorageWritesCounted();
}

TEST(RefusalRoad, EveryRefusedWriteIsToldOrCarriedAndTheRestartFindsWhatTheGameShowed) {
    const long long writes = RoadWrites();
    ASSERT_GT(writes, 10);
    road_state whole;
    {
        road clean("");
        clean.play();
        whole = clean.shown_at_quit;
        EXPECT_EQ(clean.unstored, std::vector<std::string>{});
        EXPECT_EQ(clean.restarted(), whole);
    }
    EXPECT_EQ(whole.players, (std::vector<std::string>{"Anna", "Bob"}));
    EXPECT_EQ(whole.current, "Anna");
    EXPECT_EQ(whole.hints, 1);
    EXPECT_EQ(whole.skips, 1);
    for (long long n = 1; n <= writes; ++n) {
        SCOPED_TRACE("write " + std::to_string(n) + " of " + std::to_string(writes) + " refused");
        road refused(("refuse:" + std::to_string(n)).c_str());
        refused.play();
        // Every refusal was told and tried again with room: the road ends where the clean one
        // does.
        EXPECT_EQ(refused.unstored, std::vector<std::string>{});
        EXPECT_EQ(refused.shown_at_quit, whole);
        EXPECT_EQ(refused.restarted(), whole);
    }
}

}  // namespace

// --- The demo's road, both starts, played by the program -----------------------------------------
//
// The whole demo's road (tools/play_road.txt) played by the program in this process, over its
// shipped assets: the first start, from a fresh folder up to Save and quit in the atelier; then
// the second start, Play resuming the atelier, through every level to the end of the story, the
// summary, the credits and the main menu, and Quit, over a copy of the folder the first start
// left; each start with the disk refusing writes of it as they come, and the player answering
// each notice once it shows, by a click on it through the program's input. A second start's
// run is followed by a restart on a good disk, whose Play starts a new game in the hall.
//
// A run per refused write would take the road dozens of times, and a refusal shifts the
// writes that follow it, so the units of writes (a database transaction, a file rewritten
// whole) are taken from a clean run and known again by what they are and where, not by when
// they come: a transaction whatever its frames (a commit given up at its notice leaves them to
// the next), a file as a file, after the game's line before it, counted among the units of its
// kind after that line. A refused unit is counted; the retry a notice's Try again makes of it,
// in the frames right after the click, is not: it is the same unit again, and is let through
// (a later unit of its kind is a unit of its own). Each start is run
// until every unit of the clean run's list has been refused in one run answered Try again and
// in one answered Play on: each run refuses the first try of every other unit not refused yet
// (the first run the first, third, fifth..., the second the others). Which refusals a notice
// tells is what the game's lines say: the line naming what could not be stored names the
// refusal its thread made, and the earlier ones no line named that it writes again (the same
// file, or every page of their transaction), a refused save waits to be told, and a notice tells
// the game's own save refused or else every refused save waiting, joined. Whichever way the
// notices are answered, a run that did not go unsaved must reach the road's end and leave the
// clean run's store, its score table, game variables and volume file too.
//
// A further run fills the disk at the end of the story, from its first write until the
// player, told, makes room: one refusal, which one notice tells.
namespace {

namespace fs = std::filesystem;

KS50::TWindow* Find(const char* name) {
    return game_test::FindUnderRoot(name);
}
using game_test::Press;

// What a run saw; the frame callbacks fill it (the framework calls plain functions).
struct run_seen {
    std::string data_folder;
    // A player the run makes as it starts (empty: none).
    std::string make_player;
    // The serial of the notice clicked last (until it has gone; -1: none), how many were
    // answered and the first one's buttons. A serial, not the window's address: a notice that
    // opens in the update that closed the one before can take that one's freed memory.
    int answered = -1;
    int notices = 0;
    std::vector<std::string> buttons;
    // The frames the notice on show has waited under another window, or since its button was
    // clicked.
    int buried = 0;
    int since_click = 0;
    // The frames drawn with a notice on show.
    int notice_frames = 0;
    // What the player met that a player could not get past (a notice under another window, a
    // click that did not answer it); the run was ended there.
    std::string fault;
    // The button each notice is answered with: the first is Try again, the second Play on.
    const char* press = "button1";
    // Play pressed; the scene the game then ran; the game left (a close or Main menu asked for).
    bool played = false;
    std::string scene;
    bool left = false;
    bool menu_after = false;
    // The storage fault switch from the moment the game is left on ("": as it is).
    std::string fault_when_left;
    // The game is left by this signal (the system ending the program) instead of the desktop's
    // close (0); the store as it was then, as another program would read it.
    int close_signal = 0;
    std::string stored_at_signal;
    // The notices whose words do not say what their second answer does.
    std::vector<std::string> unsaid;
    // Every notice's second answer is pressed, leaving and quitting unsaved among them.
    bool second_always = false;
    // Each notice answered: its words, and the frames the end's summary had been up as it came
    // (-1: the summary was not up).
    struct notice {
        std::string words;
        int over_summary = -1;
    };
    std::vector<notice> answered_notices;
    int summary_frames = -1;
};

run_seen& Seen() {
    static run_seen seen;
    return seen;
}

// Tells the units of a stream of writes as they come, each at the write that makes it known
// (the one a run refuses): a file rewritten whole at its first write (its writes come in a
// row), a transaction at its commit, with the number of its frames (a refused commit refuses
// its whole transaction). A database's own pages written back from its log belong to no unit.
class unit_reader {
public:
    // The kind of unit `what` makes known; empty when it makes none known.
    std::string read(const std::string& what) {
        if (what == "file") {
            const bool first = !in_file_;
            in_file_ = true;
            return first ? "a file rewritten" : std::string();
        }
        in_file_ = false;
        if (Ends(what, "-wal frame")) {
            ++frames_;
        }
        if (!Ends(what, "-wal commit")) {
            return std::string();
        }
        last_frames_ = frames_;
        frames_ = 0;
        return "a transaction of " + std::to_string(last_frames_) +
               (last_frames_ == 1 ? " frame" : " frames");
    }
    // A refused write ends its unit: a file's next write starts another.
    void refused() { in_file_ = false; }
    // The frames of the transaction made known last.
    int last_frames() const { return last_frames_; }

private:
    static bool Ends(const std::string& text, const std::string& end) {
        return text.size() >= end.size() &&
               text.compare(text.size() - end.size(), end.size(), end) == 0;
    }
    bool in_file_ = false;
    int frames_ = 0;
    int last_frames_ = 0;
};

// The kind a unit is known by: a transaction whatever its frames (a commit given up at its
// notice leaves its frames to the next one, which then has more), or a file.
std::string KindKnown(const std::string& kind) {
    const std::string transaction = "a transaction";
    return kind.compare(0, transaction.size(), transaction) == 0 ? transaction : kind;
}

// What a unit writes, as the storage shows it while the unit is written: the file (one rewritten
// whole, or the database a transaction is of) and, of a transaction, the pages its frames write.
// A later unit writes an earlier one's again when it writes the same file and, of a transaction,
// every page the earlier one wrote: what the earlier one held, still waiting, rides it. No file:
// the storage showed none, and nothing writes it again.
struct unit_target {
    std::string file;
    std::set<uint32_t> pages;
};

bool WritesAgain(const unit_target& later, const unit_target& earlier) {
    return !earlier.file.empty() && later.file == earlier.file &&
           std::includes(later.pages.begin(), later.pages.end(), earlier.pages.begin(),
                         earlier.pages.end());
}

std::string Described(const unit_target& target) {
    if (target.file.empty()) {
        return "a write the storage did not show";
    }
    std::string told = fs::path(target.file).filename().string();
    if (!target.pages.empty()) {
        told += ", pages";
        for (const uint32_t page : target.pages) {
            told += " " + std::to_string(page);
        }
    }
    return told;
}

// The files this process holds open whose path `match` takes.
std::vector<std::string> OpenFiles(const std::function<bool(const std::string&)>& match) {
    std::vector<std::string> found;
    std::error_code unlisted;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", unlisted)) {
        std::error_code unread;
        const std::string path = fs::read_symlink(entry.path(), unread).string();
        if (!unread && match(path) && std::find(found.begin(), found.end(), path) == found.end()) {
            found.push_back(path);
        }
    }
    return found;
}

// The file a rewrite is writing, as its first bytes are written: the one whose new copy beside
// it (".NAME.PID.N.tmp", as the rewrite names it) this process holds open.
unit_target FileBeingRewritten() {
    const std::string pid = std::to_string(getpid());
    const std::string tail = ".tmp";
    std::vector<std::string> files;
    for (const std::string& path : OpenFiles([](const std::string&) { return true; })) {
        const size_t slash = path.rfind('/');
        std::string name = path.substr(slash + 1);
        if (name.size() <= tail.size() + 1 || name[0] != '.' ||
            name.compare(name.size() - tail.size(), tail.size(), tail) != 0) {
            continue;
        }
        name = name.substr(1, name.size() - 1 - tail.size());
        const size_t attempt = name.rfind('.');
        const size_t process = attempt == std::string::npos || attempt == 0
                                   ? std::string::npos
                                   : name.rfind('.', attempt - 1);
        if (process != std::string::npos &&
            name.compare(process + 1, attempt - process - 1, pid) == 0) {
            files.push_back(path.substr(0, slash + 1) + name.substr(0, process));
        }
    }
    unit_target target;
    if (files.size() == 1) {
        target.file = files[0];
    }
    return target;
}

// SQLite's write-ahead log: a 32-byte header (its magic, whose lowest bit says the checksums read
// its words big-endian; the page size; the salts at 16; its checksum), then frames of a 24-byte
// header (the page; the database's size in pages for a frame that ends a transaction, else 0;
// the header's salts; the checksum running from the log's header over each frame's first eight
// bytes and its page) and the page. Numbers are big-endian.
constexpr uint32_t kWalMagic = 0x377f0682;
constexpr size_t kWalHeader = 32;
constexpr size_t kWalFrameHeader = 24;

uint32_t BigEndianAt(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

// The log's running checksum `sum` taken on over `length` bytes from `from`.
void WalChecksum(const std::string& bytes, size_t from, size_t length, bool big_endian,
                 uint32_t sum[2]) {
    const auto word = [&](size_t at) {
        return big_endian ? BigEndianAt(bytes, at)
                          : uint32_t(uint8_t(bytes[at + 3])) << 24 |
                                uint32_t(uint8_t(bytes[at + 2])) << 16 |
                                uint32_t(uint8_t(bytes[at + 1])) << 8 | uint8_t(bytes[at]);
    };
    for (size_t at = from; at + 8 <= from + length; at += 8) {
        sum[0] += word(at) + sum[1];
        sum[1] += word(at + 4) + sum[0];
    }
}

// The pages a transaction of `frames` frames writes, read from its database's log (`wal`, as the
// count names it) as the write of its last frame's page is asked: the frames after the last one
// that ended a stored transaction, by their headers, all written by then. A refused transaction
// leaves its frames in the log for the next one to write over: a frame is the log's only while
// its salts and checksum hold, and the checksum of the frame whose page is being written does
// not hold yet.
unit_target TransactionBeingCommitted(const std::string& wal, int frames) {
    unit_target target;
    const std::vector<std::string> logs = OpenFiles([&wal](const std::string& path) {
        const std::string end = "/" + wal;
        return path.size() > end.size() &&
               path.compare(path.size() - end.size(), end.size(), end) == 0;
    });
    if (logs.size() != 1) {
        return target;
    }
    const std::string log = play_test::ReadAll(logs[0]);
    if (log.size() < kWalHeader || (BigEndianAt(log, 0) & ~1u) != kWalMagic) {
        return target;
    }
    const bool big_endian = (BigEndianAt(log, 0) & 1u) != 0;
    const uint32_t size_word = BigEndianAt(log, 8);
    const size_t page = size_word == 1 ? 65536 : size_word;
    if (page < 512) {
        return target;
    }
    const size_t frame = kWalFrameHeader + page;
    uint32_t sum[2] = {0, 0};
    WalChecksum(log, 0, 24, big_endian, sum);
    size_t stored = 0;
    for (size_t n = 0; kWalHeader + (n + 1) * frame <= log.size(); ++n) {
        const size_t at = kWalHeader + n * frame;
        if (log.compare(at + 8, 8, log, 16, 8) != 0) {
            break;
        }
        WalChecksum(log, at, 8, big_endian, sum);
        WalChecksum(log, at + kWalFrameHeader, page, big_endian, sum);
        if (sum[0] != BigEndianAt(log, at + 16) || sum[1] != BigEndianAt(log, at + 20)) {
            break;
        }
        if (BigEndianAt(log, at + 4) != 0) {
            stored = n + 1;
        }
    }
    for (size_t n = stored; n < stored + size_t(frames); ++n) {
        const size_t at = kWalHeader + n * frame;
        if (at + kWalFrameHeader > log.size()) {
            return unit_target();
        }
        target.pages.insert(BigEndianAt(log, at));
    }
    target.file = logs[0].substr(0, logs[0].size() - std::string("-wal").size());
    return target;
}

// A unit of the clean run: its kind (a transaction with its frames), the game's line before
// it, and its place among the units of its known kind after that line, counted over the run.
// A refusing run knows its units again the same way, its game lines that the clean run never
// had (a refusal's, a notice's) left out: a unit given up at its notice shifts only the units
// after the same line.
struct write_unit {
    std::string kind;
    std::string after;
    int after_line = 0;
};

std::string Named(const std::vector<write_unit>& units, size_t i) {
    return "unit " + std::to_string(i + 1) + " of " + std::to_string(units.size()) + " (" +
           units[i].kind + ", after \"" + units[i].after + "\")";
}

// The units of the clean run a refusing run refuses, the first try of each, and what became of
// them; the storage hook's chooser, the game's lines and the notices' answers fill it.
struct refusal_plan {
    std::mutex lock;
    std::vector<write_unit> units;
    std::vector<bool> chosen;
    unit_reader reader;
    // The clean run's game lines; the run's last game line among them.
    std::set<std::string> clean_lines;
    std::string line;
    // The units of each known kind let through or refused after each line so far: the next
    // one is the clean run's unit of that kind at this place after this line.
    std::map<std::pair<std::string, std::string>, int> let_through;
    // The frames the run has drawn.
    long long frame = 0;
    // The refusals whose notice was answered with Try again, their retry still to come: the
    // next unit of the refusal's known kind is that retry, as long as it comes in the frames
    // right after the click. One that does not come then wrote nothing (what it was for went
    // with a later commit, or the Try again did nothing), and a later commit of the kind is a
    // unit of its own.
    struct retry {
        std::string kind;
        long long clicked = 0;
        size_t unit = 0;
    };
    std::deque<retry> retries;
    std::vector<size_t> retries_missed;
    // The run went on unsaved, in memory (Play on at the making of the players' file or at the
    // first player); the writes it made after that, which must be none.
    bool unsaved = false;
    std::vector<std::string> writes_unsaved;
    // The chosen units refused (indices in `units`), and those a notice told.
    std::vector<size_t> refused;
    std::vector<size_t> told;
    // What the game's lines say of the refusals, as they come: the refusals each writing thread
    // made that no line has named yet; the unit each thread's last line named (-1: a refusal
    // of no chosen unit, as a full disk goes on); the refusals waiting to be told (a line "A
    // save was refused" each), which the next notice of refused saves tells together; the
    // game's own save refused (-2: none), which its own notice tells.
    std::map<std::thread::id, std::deque<size_t>> unnamed;
    std::map<std::thread::id, long long> named;
    // What each refusal was writing, as the storage showed it.
    std::map<size_t, unit_target> targets;
    // The refusals no line named before a later one of their thread was named, which that one
    // writes again: what they held, pending, rides its commit, so they share its fate (told or
    // waiting with it). One it does not write again is passed over, until a later refusal of
    // its thread that is named writes it again.
    std::map<size_t, size_t> carried_by;
    std::map<std::thread::id, std::vector<size_t>> passed_over;
    std::deque<long long> waiting;
    long long own = -2;
    // The refusals still waiting to be told as the run went unsaved: those alone go untold.
    std::set<size_t> excused;
    // The notices that told no refusal not told before: a refusal told twice, which would pass
    // for a later refusal's notice if notices were matched by kind.
    int notices_of_none = 0;
    // A full disk: from the clean run's unit `full_from` on (none: -1) every write is refused,
    // as one refusal, until a notice is answered; the player has made room by then.
    long long full_from = -1;
    bool full = false;

    void reset(std::vector<write_unit> clean, std::vector<bool> refuse,
               std::set<std::string> lines) {
        const std::lock_guard<std::mutex> hold(lock);
        units = std::move(clean);
        chosen = std::move(refuse);
        reader = unit_reader();
        clean_lines = std::move(lines);
        line.clear();
        let_through.clear();
        frame = 0;
        retries.clear();
        retries_missed.clear();
        unsaved = false;
        writes_unsaved.clear();
        refused.clear();
        told.clear();
        unnamed.clear();
        named.clear();
        targets.clear();
        carried_by.clear();
        passed_over.clear();
        waiting.clear();
        own = -2;
        excused.clear();
        notices_of_none = 0;
        full_from = -1;
        full = false;
    }
};

refusal_plan& Plan() {
    static refusal_plan plan;
    return plan;
}

// The game's line as a run goes on unsaved, and as it drops the refusals then waiting.
constexpr const char* kUnsavedLine = "profiles: Nothing of this run is stored";
constexpr const char* kNotToldLine = "pers: Not told: nothing of this run is stored";

// The frames after a notice's click within which its Try again's writes come: the click is
// taken in the next frame, and the save it runs again steps a module a frame.
constexpr long long kRetryFrames = 60;

// The retries whose frames have passed (called under the plan's lock).
void ForgetLateRetries(refusal_plan& plan) {
    while (!plan.retries.empty() && plan.frame - plan.retries.front().clicked > kRetryFrames) {
        plan.retries_missed.push_back(plan.retries.front().unit);
        plan.retries.pop_front();
    }
}

bool RefuseChosenUnits(long long, const char* what) {
    refusal_plan& plan = Plan();
    const std::lock_guard<std::mutex> hold(plan.lock);
    if (plan.unsaved) {
        plan.writes_unsaved.push_back(what);
        return false;
    }
    if (plan.full) {
        return true;  // the disk is full: the refusal it began with goes on
    }
    const std::string kind = plan.reader.read(what);
    if (kind.empty()) {
        return false;
    }
    const std::pair<std::string, std::string> place(KindKnown(kind), plan.line);
    ForgetLateRetries(plan);
    const auto retry =
        std::find_if(plan.retries.begin(), plan.retries.end(),
                     [&place](const refusal_plan::retry& r) { return r.kind == place.first; });
    if (retry != plan.retries.end()) {
        plan.retries.erase(retry);
        return false;
    }
    const int after_line = plan.let_through[place]++;
    const auto unit = std::find_if(plan.units.begin(), plan.units.end(), [&](const write_unit& u) {
        return KindKnown(u.kind) == place.first && u.after == place.second &&
               u.after_line == after_line;
    });
    const size_t i = size_t(unit - plan.units.begin());
    if (unit != plan.units.end() && plan.chosen[i] &&
        std::find(plan.refused.begin(), plan.refused.end(), i) == plan.refused.end()) {
        plan.refused.push_back(i);
        plan.unnamed[std::this_thread::get_id()].push_back(i);
        const std::string commit = " commit";
        plan.targets[i] = place.first == "a transaction"
                              ? TransactionBeingCommitted(
                                    std::string(what).substr(0, std::strlen(what) - commit.size()),
                                    plan.reader.last_frames())
                              : FileBeingRewritten();
        plan.reader.refused();
        plan.full = plan.full_from == (long long)i;
        return true;
    }
    return false;
}

// What a game line says of the refusals (called under the plan's lock): a line naming what
// could not be stored or written names the newest refusal of its thread no line has named yet,
// which carries the older ones whose file or pages it writes again (the database's line and the
// save's own line after it name the same one); a refused save waits to be told; a run gone
// unsaved excuses what then waited, and nothing else.
void ReadRefusalLine(refusal_plan& plan, const std::string& line) {
    const std::thread::id thread = std::this_thread::get_id();
    const auto ends_with = [&line](const char* words) {
        return line.find(words) != std::string::npos;
    };
    if (ends_with(" could not be stored: ") || ends_with(" could not be written: ") ||
        ends_with(" could not be made: ")) {
        std::deque<size_t>& mine = plan.unnamed[thread];
        if (!mine.empty()) {
            const size_t newest = mine.back();
            plan.named[thread] = (long long)newest;
            std::vector<size_t>& passed = plan.passed_over[thread];
            passed.insert(passed.end(), mine.begin(), mine.end() - 1);
            mine.clear();
            const auto carried = [&plan, newest](size_t older) {
                if (!WritesAgain(plan.targets[newest], plan.targets[older])) {
                    return false;
                }
                plan.carried_by[older] = newest;
                return true;
            };
            passed.erase(std::remove_if(passed.begin(), passed.end(), carried), passed.end());
        } else if (plan.named.count(thread) == 0) {
            plan.named[thread] = -1;
        }
        if (line.rfind("pers: The save of ", 0) == 0 || line.rfind("pers: A text of ", 0) == 0) {
            plan.own = plan.named[thread];
        }
        return;
    }
    if (line.rfind("pers: A save was refused: ", 0) == 0) {
        const auto last = plan.named.find(thread);
        plan.waiting.push_back(last != plan.named.end() ? last->second : -1);
        return;
    }
    if (line.rfind(kUnsavedLine, 0) == 0 && !plan.unsaved) {
        plan.unsaved = true;
        for (const long long i : plan.waiting) {
            if (i >= 0) {
                plan.excused.insert(size_t(i));
            }
        }
        if (plan.own >= 0) {
            plan.excused.insert(size_t(plan.own));
        }
        return;
    }
    if (line.rfind(kNotToldLine, 0) == 0) {
        // Dropped as they waited: the run was told it goes unsaved.
        for (const long long i : plan.waiting) {
            if (plan.unsaved && i >= 0) {
                plan.excused.insert(size_t(i));
            }
        }
        plan.waiting.clear();
    }
}

// The refusals of a run gone unsaved that went untold and were not waiting to be told as it went
// unsaved, nor carried by one that was (by a later refusal that wrote its file or pages again):
// one the game had passed over, lost. (In a run that stays saved, a refusal passed over shows in
// the store.)
std::vector<size_t> Swallowed(const refusal_plan& plan) {
    std::vector<size_t> swallowed;
    if (!plan.unsaved) {
        return swallowed;
    }
    const auto told_or_excused = [&plan](size_t i) {
        return std::find(plan.told.begin(), plan.told.end(), i) != plan.told.end() ||
               plan.excused.count(i) != 0;
    };
    for (const size_t i : plan.refused) {
        size_t fate = i;
        for (auto carrier = plan.carried_by.find(fate); carrier != plan.carried_by.end();
             carrier = plan.carried_by.find(fate)) {
            fate = carrier->second;
        }
        if (!told_or_excused(fate)) {
            swallowed.push_back(i);
        }
    }
    return swallowed;
}

// A notice about to be answered tells what the game's lines say it tells: the game's own save
// refused (`own`), or else every refused save waiting, which the game joins into one notice.
// Answered `retried` (Try again), each one's retry comes. The player makes room on a full disk
// before answering.
void NoticeAnswered(bool own, bool retried) {
    refusal_plan& plan = Plan();
    const std::lock_guard<std::mutex> hold(plan.lock);
    plan.full = false;
    std::vector<long long> tells;
    if (own) {
        tells.push_back(plan.own);
        plan.own = -2;
    } else {
        tells.assign(plan.waiting.begin(), plan.waiting.end());
        plan.waiting.clear();
    }
    bool news = false;
    for (const long long i : tells) {
        if (i == -2) {
            continue;
        }
        if (i < 0) {
            news = true;  // a refusal of no chosen unit: the full disk going on
            continue;
        }
        if (std::find(plan.told.begin(), plan.told.end(), size_t(i)) != plan.told.end()) {
            continue;
        }
        news = true;
        plan.told.push_back(size_t(i));
        if (retried) {
            plan.retries.push_back({KindKnown(plan.units[size_t(i)].kind), plan.frame, size_t(i)});
        }
    }
    if (!news) {
        ++plan.notices_of_none;
    }
}

// A button's label, or (`button` false) a text control's own text.
std::string LabelOf(KS50::TWindow* button, bool is_button = true) {
    KS50::TWindow* child = button != nullptr && is_button ? button->FindChild("label", -1) : button;
    auto* text = dynamic_cast<KS50::TText*>(child);
    return text != nullptr ? text->GetText().CStr() : std::string();
}

// The run ends at something a player could not get past: a run that waited on would only
// wait out a script's bound or the frame budget, and say less.
void EndTheRun(const std::string& fault) {
    Seen().fault = fault;
    if (KS50::TPlatformServices* platform = KS50::TPlatformServices::Get()) {
        platform->PostQuit(1);
    }
}

// Whether a player can press the window's buttons: it takes input and no modal window covers
// it (as a script's wait for an enabled window asks).
bool OnTop(KS50::TWindow* window) {
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    return windows != nullptr && window->IsActive() &&
           window->GetOwnModal() == windows->GetTopModal();
}

// A left click at the window's centre as the player makes it: through the program's input, an
// input script's steps pushed into SDL's queue, which the next frame hands to whatever window
// is on top there.
void ClickThroughInput(KS50::TWindow* window) {
    KS50::TDeviceHost* host = KS50::TDeviceHost::Get();
    port::Window* shown = host != nullptr ? host->GetWindow() : nullptr;
    if (shown == nullptr) {
        EndTheRun("no program window to click in");
        return;
    }
    const KS50::TRect rect = window->GetScreenRect();
    const port::ViewGeometry geometry = shown->Geometry();
    const port::Point offset = geometry.GameOffset();
    const port::Point at = geometry.BufferToWindow((rect.left + rect.right) / 2 + offset.x,
                                                   (rect.top + rect.bottom) / 2 + offset.y);
    const std::string place = std::to_string(at.x) + " " + std::to_string(at.y);
    port::InputScript click(
        port::ParseInputScript(
            "1 motion " + place + "\n1 down left " + place + "\n1 up left " + place + "\n",
            "the notice's click"),
        [](const std::string& line) { std::fprintf(stderr, "click: %s\n", line.c_str()); });
    click.SetWindowId(shown->Id());
    click.FramePresented();
}

// A click that a notice has not answered within this many frames, or a notice under another
// window for as long, is one the player could not get past.
constexpr int kNoticeFrames = 60;

// A notice is answered once it has been drawn, with the run's button (Try again unless it says
// otherwise), clicked on it as the window on top, the disk with room again. What it tells is
// what the game's lines said was waiting to be told.
void AnswerTheNotice() {
    run_seen& seen = Seen();
    KS50::TWindow* notice = Find(kNoticeWindow);
    if (notice == nullptr || !seen.fault.empty()) {
        seen.answered = -1;
        seen.buried = 0;
        return;
    }
    ++seen.notice_frames;
    if (notice->GetSerial() == seen.answered) {
        if (++seen.since_click > kNoticeFrames) {
            EndTheRun("the click on the notice's " + std::string(seen.press) +
                      " did not answer it");
        }
        return;
    }
    if (!OnTop(notice)) {
        if (++seen.buried > kNoticeFrames) {
            KS50::TWindowManager* windows = KS50::TWindowManager::Get();
            KS50::TModalWindow* top = windows != nullptr ? windows->GetTopModal() : nullptr;
            EndTheRun("a notice waited under the modal window " +
                      std::string(top != nullptr ? top->GetName().CStr() : "(none)") +
                      ", out of the player's reach");
        }
        return;
    }
    // Play on goes on playing, progress not saved yet. The game's own save as the player
    // leaves offers instead to leave (or quit) with the last saved progress: that is giving up
    // what was played, not playing on (LeftUnsaved answers it so), and the road, resumed from
    // the older save, would not be the road any more; a player playing on keeps it, Try again.
    const char* press = seen.press;
    if (std::string(press) == "button2" &&
        LabelOf(notice->FindChild(press, -1)) != game_string("save_failed_continue_label").CStr() &&
        seen.fault_when_left.empty() && !seen.second_always) {
        press = "button1";
    }
    KS50::TWindow* button = notice->FindChild(press, -1);
    if (button == nullptr) {
        EndTheRun("the notice has no " + std::string(press));
        return;
    }
    // Its words say what its second answer does, by its name ("... or play on: what you do is
    // kept ..."): a player choosing between two buttons reads what each leads to.
    KS50::TWindow* body = notice->FindChild(kNoticeBody, -1);
    std::string second = LabelOf(notice->FindChild("button2", -1));
    std::transform(second.begin(), second.end(), second.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    const std::string words = LabelOf(body, false);
    if (!second.empty() && words.find("or " + second) == std::string::npos) {
        seen.unsaid.push_back(words);
    }
    seen.answered_notices.push_back({words, seen.summary_frames});
    seen.answered = notice->GetSerial();
    seen.since_click = 0;
    seen.buried = 0;
    if (++seen.notices == 1) {
        for (const char* name : {"button1", "button2"}) {
            seen.buttons.push_back(LabelOf(notice->FindChild(name, -1)));
        }
    }
    if (!seen.fault_when_left.empty()) {
        KS50::SetStorageFault("full:1000000000");
    }
    // The game's own save refused has a notice of its own, shown while the save stands failed;
    // the refused saves of everything else wait for it to close.
    win_game* game = game_test::GameWindow();
    game_board* board = game != nullptr ? game->board_get() : nullptr;
    NoticeAnswered(board != nullptr && board->pers.save_failed(), std::string(press) == "button1");
    ClickThroughInput(button);
}

// The frame drawn, and then a notice it showed answered: a player answers what they see.
void DrawAnsweringNotices() {
    game_draw();
    {
        const std::lock_guard<std::mutex> hold(Plan().lock);
        ++Plan().frame;
    }
    run_seen& seen = Seen();
    seen.summary_frames = Find("summary_score") == nullptr ? -1 : seen.summary_frames + 1;
    AnswerTheNotice();
}

// The board of the game window once its scene runs, drawn whole, with nothing loading or saving;
// null before (Play is pressed in the menu meanwhile).
game_board* PlayingBoard() {
    win_game* game = game_test::GameWindow();
    game_board* board = game != nullptr ? game->board_get() : nullptr;
    if (board == nullptr) {
        KS50::TWindow* menu = Find("menu_window");
        if (menu != nullptr && !Seen().played) {
            Seen().played = Press(menu, "main_menu_play");
        }
        return nullptr;
    }
    if (board->pers.busy() || board->pers_status != pers_manager::kIdle ||
        board->current_scene_name().IsEmpty() || board->transition_curtain.is_visible()) {
        return nullptr;
    }
    return board;
}

void Quit() {
    if (KS50::TPlatformServices* platform = KS50::TPlatformServices::Get()) {
        platform->PostQuit(0);
    }
}

// The restart: Play, and once the game's scene runs, its name.
void DrawPlayAndReadTheScene() {
    DrawAnsweringNotices();
    game_board* board = PlayingBoard();
    if (board == nullptr || !Seen().scene.empty()) {
        return;
    }
    Seen().scene = board->current_scene_name().CStr();
    Quit();
}

// Play; in the scene a hint and a skip are used, and the pause screen's Main menu asked for,
// under the fault switch `fault_when_left`; back in the menu, Quit.
void DrawHintSkipThenMainMenu() {
    DrawAnsweringNotices();
    run_seen& seen = Seen();
    if (seen.left) {
        if (game_test::GameWindow() == nullptr && Find(kNoticeWindow) == nullptr &&
            Find("menu_window") != nullptr && !seen.menu_after) {
            seen.menu_after = true;
            Quit();
        }
        return;
    }
    // A new player's first entry shows the tutorial over the paused game: it is read first, as
    // a player would, since a paused game takes no step of its save.
    if (KS50::TWindow* tutorial = Find("game_req_tutorial_window")) {
        Press(tutorial, "button1");
        return;
    }
    win_game* game = game_test::GameWindow();
    if (PlayingBoard() == nullptr || game == nullptr || game->paused()) {
        return;
    }
    use_counts::use(powerhelp::kHintsUsedKey);
    use_counts::use(skip_button_manager::kSkipsUsedKey);
    seen.left = true;
    KS50::SetStorageFault(seen.fault_when_left.c_str());
    game->on_back_to_menu();
}

std::string StoredState(const fs::path& data_folder);

// Play; once the scene runs and the play clock has passed a second and a half, the desktop
// closes the program under the fault switch `fault_when_left` (the game saves and quits), or
// the system ends it by `close_signal`.
void DrawPlayThenClose() {
    DrawAnsweringNotices();
    run_seen& seen = Seen();
    game_score_system* score = game_score_system_get();
    if (seen.left || PlayingBoard() == nullptr || score == nullptr ||
        score->play_clock_ms() < 1500) {
        return;
    }
    seen.left = true;
    KS50::SetStorageFault(seen.fault_when_left.c_str());
    if (seen.close_signal != 0) {
        seen.stored_at_signal = StoredState(seen.data_folder);
        kill(getpid(), seen.close_signal);
        return;
    }
    quit_confirmation();
}

bool InitFindingTheFolder(const char* command_line) {
    const bool started = game_init(command_line);
    Seen().data_folder = KS50::GetFileSystemRoots().user.CStr();
    if (!Seen().make_player.empty()) {
        profiles::get().add_user(Seen().make_player.c_str());
    }
    return started;
}

// The game's lines join the run's standard error, where the storage hook tells its writes:
// one record of both, in order.
void GameLineToError(const KS50::TString& line, int) {
    std::fprintf(stderr, "game: %s\n", line.CStr());
    refusal_plan& plan = Plan();
    const std::lock_guard<std::mutex> hold(plan.lock);
    if (plan.clean_lines.count(line.CStr()) != 0) {
        plan.line = line.CStr();
    }
    ReadRefusalLine(plan, line.CStr());
}

// The standard error of the last run, for the failure's message of a verdict read after it.
std::string& LastOutput() {
    static std::string output;
    return output;
}

struct road_run {
    int status = -1;
    // The run's standard error: the storage hook's writes and the game's lines among them.
    std::string output;
};

// One start of the program over the data folder `home`, with the input script (none: empty),
// the storage fault switch, the frame callback, what the run starts with and the command line
// given.
road_run RunProgram(const fs::path& home, const fs::path& script, const char* fault, void (*draw)(),
                    run_seen start = run_seen(), const char* command_line = "--multiple") {
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    if (script.empty()) {
        unsetenv(port::InputScript::kVariable);
    } else {
        setenv(port::InputScript::kVariable, script.c_str(), 1);
    }
    Seen() = std::move(start);
    // A start is a new program: nothing a run before it in this process left waiting to be told
    // (a refusal as it quit, with nobody left to tell) is this one's.
    refused_saves_clear();
    const fs::path error = home.string() + "_stderr.txt";
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int file = open(error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, STDERR_FILENO);
    game_log_console_set(&GameLineToError);
    // The shipped settings' level, as the program reads it from its settings file.
    KS50::TSettings::Set(win_game::kFirstSceneSetting, "house");
    // Armed before the players' file opens: its file layer is chosen then.
    KS50::SetStorageFault(fault);
    road_run run;
    run.status = game_test::RunGame({command_line, &InitFindingTheFolder, draw});
    // The plan was the run's: what is read or written after it (the store read back, a restart
    // on a good disk) is none of its writes.
    KS50::SetStorageFaultChooser(nullptr);
    KS50::SetStorageFault("");
    game_log_console_set(nullptr);
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(file);
    unsetenv(port::InputScript::kVariable);
    run.output = play_test::ReadAll(error);
    LastOutput() = run.output;
    // A script's failed line is told in the framework's log, by the script's file name.
    std::istringstream log(play_test::ReadAll(KS50::GetLogPath().CStr()));
    for (std::string line; !script.empty() && std::getline(log, line);) {
        if (line.find(script.filename().string()) != std::string::npos) {
            run.output += "log: " + line + "\n";
        }
    }
    return run;
}

// Each write of a counting run's record, in order: its number, what it is, and the game's line
// before it.
void ForEachWrite(
    const std::string& output,
    const std::function<void(long long, const std::string&, const std::string&)>& take) {
    std::istringstream lines(output);
    std::string line;
    std::string last_game_line;
    long long count = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("game: ", 0) == 0) {
            last_game_line = line.substr(6);
            continue;
        }
        const std::string head = "storage write " + std::to_string(count + 1) + ": ";
        if (line.compare(0, head.size(), head) == 0) {
            ++count;
            take(count, line.substr(head.size()), last_game_line);
        }
    }
}

// The writes a run may refuse, from a counting run's record: each transaction's last write
// (its commit; a refused write of a transaction refuses it all) and the first write of each file
// rewritten, each with its transaction's writes and the game's line before it.
struct chosen_write {
    long long n;
    std::string writes;
    std::string after;
};

std::vector<chosen_write> CommitsOf(const std::string& output) {
    std::vector<chosen_write> chosen;
    std::string pending;
    std::string previous;
    ForEachWrite(output, [&](long long n, const std::string& write, const std::string& after) {
        std::string what = write;
        const std::string log = "prefsdb.dat-wal ";
        if (what.compare(0, log.size(), log) == 0) {
            what = what.substr(log.size());
        }
        pending += (pending.empty() ? "" : " ") + what;
        if (what == "file" && previous != "file") {
            chosen.push_back({n, "file", after});
        }
        if (what == "commit") {
            chosen.push_back({n, pending, after});
            pending.clear();
        }
        previous = what;
    });
    return chosen;
}

// The game's line as the end of the story is scored: the end's writes follow it.
constexpr const char* kStoryEndLine = "score: The story ends with a score of ";

// The index among UnitsOf(output) of the first unit made known after a game line starting with
// `line`; the number of units when none is.
// The number of the write that ends unit `unit` of a counting run's record (its commit, or its
// file's first write); 0: the record has no such unit.
long long WriteEndingUnit(const std::string& output, size_t unit) {
    unit_reader reader;
    size_t units = 0;
    long long found = 0;
    ForEachWrite(output, [&](long long n, const std::string& what, const std::string&) {
        if (!reader.read(what).empty() && units++ == unit && found == 0) {
            found = n;
        }
    });
    return found;
}

size_t FirstUnitAfter(const std::string& output, const std::string& line) {
    std::istringstream lines(output);
    unit_reader reader;
    size_t units = 0;
    bool seen = false;
    const std::string head = "storage write ";
    for (std::string text; std::getline(lines, text);) {
        seen = seen || text.rfind("game: " + line, 0) == 0;
        const size_t colon = text.find(": ");
        if (text.rfind(head, 0) != 0 || colon == std::string::npos) {
            continue;
        }
        if (!reader.read(text.substr(colon + 2)).empty()) {
            if (seen) {
                return units;
            }
            ++units;
        }
    }
    return units;
}

// The units of a counting run's record, in order, each with the game's line before it.
std::vector<write_unit> UnitsOf(const std::string& output) {
    std::vector<write_unit> units;
    std::map<std::pair<std::string, std::string>, int> after_line;
    unit_reader reader;
    ForEachWrite(output, [&](long long, const std::string& what, const std::string& after) {
        const std::string kind = reader.read(what);
        if (!kind.empty()) {
            units.push_back({kind, after, after_line[{KindKnown(kind), after}]++});
        }
    });
    return units;
}

// The keys a player has stored values under, as the database's own table holds them.
std::vector<std::string> KeysOf(const fs::path& database, int player) {
    std::vector<std::string> keys;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key FROM user WHERE idx = ?1 ORDER BY key", -1,
                               &statement, nullptr) == SQLITE_OK) {
            sqlite3_bind_int(statement, 1, player);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return keys;
}

// The installations the file holds and the one it names as last, as another program reads them
// (before the game opens the file, which would make a missing installation anew): the players
// stored under an installation the file lost belong to nobody the next start can find.
std::string InstallationsOf(const fs::path& database) {
    std::ostringstream state;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        for (const char* query :
             {"SELECT count(*) FROM install",
              "SELECT count(*) FROM install JOIN metaglobals ON metaglobals.key = 'lastkey' AND "
              "CAST(install.key AS BLOB) = "
              "substr(metaglobals.value, 1, length(metaglobals.value) - 1)"}) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW) {
                state << sqlite3_column_int(statement, 0) << " ";
            }
            sqlite3_finalize(statement);
        }
    }
    sqlite3_close(db);
    return state.str();
}

// The texts between the tags of the volume file, joined; "none" without a file.
std::string VolumeFileOf(const fs::path& file) {
    if (!fs::exists(file)) {
        return "none";
    }
    const std::string text = play_test::ReadAll(file);
    std::string cells;
    for (size_t open = text.find('>'); open != std::string::npos; open = text.find('>', open + 1)) {
        const size_t close = text.find('<', open);
        std::string cell =
            text.substr(open + 1, close == std::string::npos ? close : close - open - 1);
        cell.erase(std::remove_if(cell.begin(), cell.end(),
                                  [](unsigned char c) { return std::isspace(c) != 0; }),
                   cell.end());
        if (!cell.empty()) {
            cells += (cells.empty() ? "" : ":") + cell;
        }
    }
    return cells.empty() ? "empty" : cells;
}

// The current player's values that tell what the game kept, as another program would read
// them from the folder, and the players, the score table and the volume file.
std::string StoredState(const fs::path& data_folder) {
    const KS50::TFileSystemRoots saved_roots = KS50::GetFileSystemRoots();
    KS50::TFileSystemRoots roots = saved_roots;
    roots.user = data_folder.c_str();
    KS50::SetFileSystemRoots(roots);
    std::ostringstream state;
    state << "installations, the last among them " << InstallationsOf(data_folder / "prefsdb.dat");
    {
        KS50::TPrefsDB database(true);
        const int current =
            database.GetInt(profiles::kCurrentUserKey, -1, KS50::TPrefsDB::kGlobals);
        state << "players " << database.GetNumUsers() << ", current "
              << database.GetString(profiles::kNameKey, "", current).CStr();
        for (const char* key :
             {"game_saved_data", "game_pers_saved_game", "finished", "playthrough_on", "help_tips",
              "puzzle_skips", "time_played", "vars_saved_data"}) {
            state << ", " << key << " " << database.GetInt(key, -1, current);
        }
        // The game variables as stored: the places visited, the glyphex parts.
        std::string vars(
            size_t(std::max(database.GetBinary("vars_globals", nullptr, 0, current), 0)), '\0');
        if (!vars.empty()) {
            database.GetBinary("vars_globals", &vars[0], int(vars.size()), current);
        }
        state << ", vars " << vars.c_str();
        // And every value the player has stored, each by its length and a digest of its plain
        // bytes: what the game keeps beside those above (the diary handed over, the scenes'
        // saved texts) must end as the clean run's too.
        state << ", values";
        for (const std::string& key : KeysOf(data_folder / "prefsdb.dat", current)) {
            // The time played is read above, as a number (SameStore).
            if (key == "time_played") {
                continue;
            }
            std::string plain(
                size_t(std::max(database.GetBinary(key.c_str(), nullptr, 0, current), 0)), '\0');
            if (!plain.empty()) {
                database.GetBinary(key.c_str(), &plain[0], int(plain.size()), current);
            }
            // The end's score is kept with a guid made new in every run, and counts the time
            // played, which a notice on show adds to: that an end was kept, and its medal, are
            // what the run must keep.
            KS50::TKeptScore end;
            if (key == profile_score_hook::kStoryEndKey &&
                KS50::ParseKeptScore(TString(plain.c_str()), end)) {
                plain = end.medal ? "kept with a medal" : "kept";
            }
            state << " " << key << ":" << plain.size() << ":" << std::hex
                  << std::hash<std::string>()(plain) << std::dec;
        }
    }
    // The score table's rows and medals: a finished story gives one row, however its end went.
    // It is read with the key of the run's stores, the one the players' file was just read with
    // (a game run in this process sets none of its own); a table there that cannot be read says
    // so, rather than pass for an empty one.
    KS50::THiscoreLocalData scores;
    KS50::TCipher cipher(KS50::TSettings::Get("encryptionkey", ""));
    const bool table_read = KS50::LoadLocalStore(scores, cipher);
    size_t rows = 0;
    size_t medals = 0;
    for (const auto& [mode, table] : scores.tables) {
        rows += table.rows.size();
    }
    for (const auto& [player, list] : scores.medals) {
        medals += list.size();
    }
    state << ", score rows " << rows << ", medals " << medals;
    if (!table_read && fs::exists(data_folder / "hiscore.dat")) {
        state << ", the score table unreadable";
    }
    // The volume file the game writes beside the store, as Flash content reads it: the texts of
    // its cells, in order.
    state << ", volume file " << VolumeFileOf(data_folder / "flashvolume.xml");
    KS50::SetFileSystemRoots(saved_roots);
    return state.str();
}

// The lines of a run that tell of saves and refusals, for a failure's message.
std::string Telling(const std::string& output) {
    std::istringstream lines(output);
    std::string line;
    std::string told;
    while (std::getline(lines, line)) {
        for (const char* word : {"refused", "could not", "Saving", "given up", "input script",
                                 "Lua error", "ERROR", "the play stops", "unsaved", "Not told"}) {
            if (line.find(word) != std::string::npos) {
                told += line + "\n";
                break;
            }
        }
    }
    return told;
}

struct ProgramRuns : wiring_test::FrameworkRun {
    void TearDown() override {
        FrameworkRun::TearDown();
        KS50::TSettings::Clear();
    }

    // A copy of the first start's folder.
    fs::path CopyOfFirstStart(const std::string& name) {
        const fs::path home = fs::path(scratch.Path()) / name;
        fs::copy(first_start, home, fs::copy_options::recursive);
        return home;
    }

    port_test::TempFolder scratch;
    fs::path first_start;
};

// Whether a run reached the road's end: the script played to its last line, whichever way
// the notices were answered. With every refusal told and answered, Play on included, the game
// plays the road as the clean run did; a picture the script waits for in vain is a scene
// that never showed, never a pass.
bool ReachedTheEnd(const road_run& run) {
    return run.status == 0 && Seen().fault.empty();
}

// Why a run did not reach its end, for the failure's message.
std::string WhyNotAtTheEnd(const road_run& run) {
    return "the road did not reach its end (status " + std::to_string(run.status) + ")" +
           (Seen().fault.empty() ? std::string() : ": " + Seen().fault) + "\n" +
           Telling(run.output);
}

// The game lines of a run's record.
std::set<std::string> GameLines(const std::string& output) {
    std::set<std::string> lines;
    std::istringstream text(output);
    for (std::string line; std::getline(text, line);) {
        if (line.rfind("game: ", 0) == 0) {
            lines.insert(line.substr(6));
        }
    }
    return lines;
}

// The frames a second of the road's game clock (the pace of tools/play_road.txt).
constexpr int kPace = 30;

// The state with its time played taken out into `seconds` (-1: none).
std::string WithoutTimePlayed(const std::string& state, int* seconds) {
    const std::string key = ", time_played ";
    const size_t at = state.find(key);
    *seconds = -1;
    if (at == std::string::npos) {
        return state;
    }
    const size_t end = state.find(',', at + key.size());
    *seconds = std::atoi(state.c_str() + at + key.size());
    return state.substr(0, at) + state.substr(end == std::string::npos ? state.size() : end);
}

// Whether a run's store is the clean run's. A player reading a notice plays on the game's
// clock, a frame or two for each, so the time played may be more by the frames the notices
// were on show (rounded up, and a second for the rounding of the stored seconds), never less.
bool SameStore(const std::string& stored, const std::string& kept, int notice_frames) {
    int seconds = -1;
    int kept_seconds = -1;
    const bool same = WithoutTimePlayed(stored, &seconds) == WithoutTimePlayed(kept, &kept_seconds);
    const int more = (notice_frames + kPace - 1) / kPace + 1;
    return same && seconds >= kept_seconds && (kept_seconds < 0 || seconds <= kept_seconds + more);
}

// The words of a stored state that the other lacks, each way: where two stores part.
std::string Differences(const std::string& stored, const std::string& kept) {
    const auto words = [](const std::string& state) {
        std::istringstream in(state);
        std::multiset<std::string> all(std::istream_iterator<std::string>(in), {});
        return all;
    };
    const std::multiset<std::string> a = words(stored);
    const std::multiset<std::string> b = words(kept);
    std::vector<std::string> only_stored;
    std::vector<std::string> only_kept;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(only_stored));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(only_kept));
    std::string told = "stored, not in the clean run's store:";
    for (const std::string& word : only_stored) {
        told += " " + word;
    }
    told += "\nin the clean run's store, not stored:";
    for (const std::string& word : only_kept) {
        told += " " + word;
    }
    return told + "\n";
}

// The runs of a start answered one way, until every unit of its clean run has been refused in
// one of them, the first try of each: each run refuses every other unit not refused yet, the
// first run the units 1, 3, 5..., the second the others, and further runs those a run played
// on unsaved never reached (Play on at the making of the players' file or at the first player
// keeps the rest of the run in memory). The player answers every notice once it shows, all
// with Try again or all with Play on, by a click on it as the window on top. Answered either
// way, a run must reach the road's end and end with the clean run's store, its score table, game
// variables and volume file too: a refusal told and tried again stores what it refused, one played
// on is carried by the next commit that succeeds, and one that was never told must have been
// carried so (a level's table refused as the level is left joins the save that follows; a refusal
// as the program ends, with nobody left to tell, is carried by the commits before it). A notice
// tells what the game's lines said waited to be told, and no notice tells only refusals told
// before: a refusal told twice must not pass for another one's notice. A run gone unsaved
// writes nothing after that, and only the refusals then waiting to be told go untold.
class start_sweep {
public:
    // The runs answered Try again (`button` "button1") or Play on ("button2").
    start_sweep(std::vector<write_unit> units, std::string kept, std::set<std::string> lines,
                const char* button)
        : units_(std::move(units)),
          kept_(std::move(kept)),
          lines_(std::move(lines)),
          button_(button),
          refused_(units_.size(), 0) {}

    // The runs, each by `run`: it starts the program over a folder of its own (the run's
    // number tells it apart), with the run's first values, and answers the store it leaves.
    void run_all(const std::function<std::string(run_seen, int)>& run) {
        constexpr int kRuns = 6;
        for (int round = 0; round < kRuns; ++round) {
            std::vector<bool> chosen(units_.size());
            bool any = false;
            for (size_t i = 0; i < units_.size(); ++i) {
                chosen[i] = refused_[i] == 0 && int(i % 2) == round % 2;
                any = any || chosen[i];
            }
            if (!any) {
                if (std::count(refused_.begin(), refused_.end(), 0) == 0) {
                    break;
                }
                continue;
            }
            SCOPED_TRACE("run " + std::to_string(round + 1) + ", refusing units " + Listed(chosen));
            const int failed_before = FailedParts();
            const std::string fates =
                run_one(chosen, [&](run_seen start) { return run(start, round); });
            // A line a run for the record of the sweep: what it refused, told, and whether it
            // held; then each refusal, what it wrote and what became of it.
            std::printf("sweep %s, run %d: %zu units refused, %zu told, %d notices%s: %s%s\n",
                        button_, round + 1, Plan().refused.size(), Plan().told.size(),
                        Seen().notices, Plan().unsaved ? ", gone unsaved" : "",
                        FailedParts() == failed_before ? "as the clean run" : "odd", fates.c_str());
        }
        for (size_t i = 0; i < units_.size(); ++i) {
            EXPECT_GE(refused_[i], 1) << Named(units_, i) << " was refused in no run";
        }
    }

private:
    // The failures the running test has met so far.
    static int FailedParts() {
        const testing::TestResult* result =
            testing::UnitTest::GetInstance()->current_test_info()->result();
        int failed = 0;
        for (int i = 0; i < result->total_part_count(); ++i) {
            failed += result->GetTestPartResult(i).failed() ? 1 : 0;
        }
        return failed;
    }

    static std::string Listed(const std::vector<bool>& chosen) {
        std::string list;
        for (size_t i = 0; i < chosen.size(); ++i) {
            if (chosen[i]) {
                list += (list.empty() ? "" : ", ") + std::to_string(i + 1);
            }
        }
        return list;
    }

    // The run refusing the `chosen` units, held to the clean run; the refusals' fates.
    std::string run_one(const std::vector<bool>& chosen,
                        const std::function<std::string(run_seen)>& run) {
        Plan().reset(units_, chosen, lines_);
        KS50::SetStorageFaultChooser(&RefuseChosenUnits);
        run_seen start;
        start.press = button_;
        const std::string stored = run(start);
        KS50::SetStorageFaultChooser(nullptr);
        const refusal_plan& plan = Plan();
        std::string fates;
        for (const size_t i : plan.refused) {
            ++refused_[i];
            const bool told = std::find(plan.told.begin(), plan.told.end(), i) != plan.told.end();
            const auto carrier = plan.carried_by.find(i);
            fates += "\n  " + Named(units_, i) + ", writing " + Described(plan.targets.at(i)) +
                     (told ? ": told" : ": not told") +
                     (carrier == plan.carried_by.end()
                          ? std::string()
                          : ", carried by unit " + std::to_string(carrier->second + 1));
        }
        for (const size_t i : Swallowed(plan)) {
            ADD_FAILURE() << Named(units_, i) << ", writing " << Described(plan.targets.at(i))
                          << ", was neither told nor waiting as the run went unsaved, nor carried "
                             "by a refusal that was\n"
                          << Telling(LastOutput());
        }
        // A Try again whose writes did not come in the frames after its click wrote nothing:
        // what it was for went with a later commit (a time played refused, then carried by the
        // end of the story before the player answered), or it did nothing at all, which the
        // store then shows.
        for (const size_t i : plan.retries_missed) {
            fates += "\n  " + Named(units_, i) + ": its Try again wrote nothing";
        }
        EXPECT_EQ(Seen().unsaid, std::vector<std::string>{});
        EXPECT_EQ(plan.notices_of_none, 0) << "notices that told no refusal not told before, of "
                                           << Seen().notices << fates << "\n"
                                           << Telling(LastOutput());
        EXPECT_GT(Seen().notices, 0);
        if (plan.unsaved) {
            EXPECT_EQ(plan.writes_unsaved, std::vector<std::string>{})
                << "writes after the run went unsaved";
        } else {
            EXPECT_TRUE(SameStore(stored, kept_, Seen().notice_frames))
                << Differences(stored, kept_) << "the notices were on show for "
                << Seen().notice_frames << " frames; the refusals:" << fates;
        }
        return fates;
    }

    std::vector<write_unit> units_;
    std::string kept_;
    std::set<std::string> lines_;
    const char* button_;
    std::vector<int> refused_;
};

// The road's script without its pictures: these runs look at the store, and each picture is a
// frame read back and written as a file, time that every one of the many runs would spend for
// nothing (the road's play test looks at them). Nothing else waits on a picture.
std::string WithoutCaptures(const std::string& script) {
    std::istringstream lines(script);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string frame;
        std::string action;
        if (words >> frame >> action && action == "capture") {
            continue;
        }
        kept += line + "\n";
    }
    return kept;
}

// A clean start of the road, played once for all the tests of one test run that need it: the
// first test to ask plays it, under a lock, into a folder that the others then read. A test
// run is ctest's (the ctest process among the test's forebears, by its number and its start,
// since ctest starts each test as a program of its own, in any order, several at once) or else
// the test program's own. The folders of test runs that have ended are removed.
class shared_start {
public:
    // The start's folder, played by `play` into it unless another test has done so already.
    static fs::path Of(const std::string& name, const std::function<void(const fs::path&)>& play) {
        const fs::path folder = RunFolder() / name;
        const int lock = open((RunFolder() / (name + ".lock")).c_str(), O_RDWR | O_CREAT, 0600);
        if (lock >= 0) {
            while (flock(lock, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
        if (!fs::exists(folder / kDone)) {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
            fs::create_directories(folder);
            play(folder);
            std::ofstream(folder / kDone) << "played\n";
        }
        if (lock >= 0) {
            close(lock);
        }
        return folder;
    }

private:
    static constexpr const char* kDone = "done";

    struct process {
        std::string name;
        pid_t parent = 0;
        std::string start;
    };

    // The process's name, parent and start (in clock ticks since the machine started), from
    // /proc; false when it has ended.
    static bool Read(pid_t pid, process* found) {
        const std::string stat = play_test::ReadAll("/proc/" + std::to_string(pid) + "/stat");
        const size_t open_name = stat.find('(');
        const size_t close_name = stat.rfind(')');
        if (open_name == std::string::npos || close_name == std::string::npos) {
            return false;
        }
        found->name = stat.substr(open_name + 1, close_name - open_name - 1);
        std::istringstream fields(stat.substr(close_name + 1));
        std::vector<std::string> field(std::istream_iterator<std::string>(fields), {});
        // After the name: the state, the parent, ..., the start as the 20th.
        if (field.size() < 20) {
            return false;
        }
        found->parent = pid_t(std::atol(field[1].c_str()));
        found->start = field[19];
        return true;
    }

    static fs::path RunFolder() {
        static const fs::path folder = [] {
            const fs::path all = fs::path(KS50_TEST_BINARY_DIR) / "road_starts";
            process own;
            Read(getpid(), &own);
            std::string key = std::to_string(getpid()) + "-" + own.start;
            process up = own;
            for (pid_t pid = own.parent; pid > 1 && Read(pid, &up); pid = up.parent) {
                if (up.name == "ctest") {
                    key = std::to_string(pid) + "-" + up.start;
                    break;
                }
            }
            std::error_code ignored;
            fs::create_directories(all, ignored);
            for (const auto& entry : fs::directory_iterator(all, ignored)) {
                const std::string name = entry.path().filename().string();
                const size_t dash = name.find('-');
                process owner;
                const bool alive = dash != std::string::npos &&
                                   Read(pid_t(std::atol(name.c_str())), &owner) &&
                                   owner.start == name.substr(dash + 1);
                if (!alive) {
                    fs::remove_all(entry.path(), ignored);
                }
            }
            fs::create_directories(all / key, ignored);
            return all / key;
        }();
        return folder;
    }
};

// What a clean start left, as its folder keeps it: the run's status, record and notices, the
// data folder's place in its home, and the store it left.
struct clean_start {
    road_run run;
    int notices = -1;
    fs::path home;
    fs::path data_folder;
    std::string kept;

    // Plays the start over a copy of `from` (empty: a fresh home) with the script, counting its
    // writes, into `folder`.
    static void Play(const fs::path& folder, const fs::path& from, const fs::path& script) {
        const fs::path home = folder / "home";
        if (!from.empty()) {
            fs::copy(from, home, fs::copy_options::recursive);
        }
        const road_run run = RunProgram(home, script, "count", &DrawAnsweringNotices);
        const fs::path data_folder = fs::relative(Seen().data_folder, home);
        std::ofstream(folder / "output.txt") << run.output;
        std::ofstream(folder / "kept.txt") << StoredState(home / data_folder);
        std::ofstream(folder / "facts.txt") << run.status << "\n"
                                            << Seen().notices << "\n"
                                            << data_folder.string() << "\n";
    }

    static clean_start Read(const fs::path& folder) {
        clean_start start;
        start.home = folder / "home";
        start.run.output = play_test::ReadAll(folder / "output.txt");
        start.kept = play_test::ReadAll(folder / "kept.txt");
        // One fact a line: the data folder's name holds spaces.
        std::ifstream facts(folder / "facts.txt");
        std::string status;
        std::string notices;
        std::string data_folder;
        std::getline(facts, status);
        std::getline(facts, notices);
        std::getline(facts, data_folder);
        start.run.status = std::atoi(status.c_str());
        start.notices = std::atoi(notices.c_str());
        start.data_folder = data_folder;
        return start;
    }
};

// Both starts of the demo's road: the clean first start, counted, which every run of the second
// start begins from, and the clean second start when a test asks for it; each played once for
// all the tests of a test run.
struct RefusalRoadPlay : ProgramRuns {
    void SetUp() override {
        ProgramRuns::SetUp();
        const auto [first, second] = play_test::SplitAtRestart(play_test::ReadAll(
            fs::path(KS50_TEST_DATA).parent_path().parent_path() / "tools/play_road.txt"));
        ASSERT_FALSE(second.empty()) << "the road's script has no restart";
        scripts = fs::path(scratch.Path()) / "scripts";
        fs::create_directories(scripts);
        std::ofstream(scripts / "road_1.txt") << WithoutCaptures(first);
        std::ofstream(scripts / "road_2.txt") << WithoutCaptures(second);

        // The clean first start, counted: what it stores and the writes to refuse.
        const fs::path played = shared_start::Of("first", [this](const fs::path& folder) {
            clean_start::Play(folder, fs::path(), scripts / "road_1.txt");
        });
        const clean_start start = clean_start::Read(played);
        made = start.run;
        ASSERT_EQ(made.status, 0) << Telling(made.output);
        ASSERT_EQ(start.notices, 0) << Telling(made.output);
        first_start = start.home;
        data_folder = start.data_folder;
        first_kept = start.kept;
        EXPECT_NE(first_kept.find("game_pers_saved_game 1"), std::string::npos) << first_kept;
        first_units = UnitsOf(made.output);
        ASSERT_GT(first_units.size(), 5u) << made.output;
    }

    // The clean second start, over the clean first start's folder: what the store holds at the
    // end, and the writes to refuse.
    void CleanSecondStart() {
        const fs::path played = shared_start::Of("second", [this](const fs::path& folder) {
            clean_start::Play(folder, first_start, scripts / "road_2.txt");
        });
        const clean_start start = clean_start::Read(played);
        clean = start.run;
        ASSERT_EQ(clean.status, 0) << Telling(clean.output);
        EXPECT_EQ(start.notices, 0);
        kept = start.kept;
        EXPECT_NE(kept.find("game_saved_data 0, game_pers_saved_game 0, finished 1"),
                  std::string::npos)
            << kept;
        units = UnitsOf(clean.output);
        ASSERT_GT(units.size(), 5u) << clean.output;
    }

    // The first start's runs answered with `button`, each from a fresh folder.
    void SweepFirstStart(const char* button) {
        start_sweep sweep(first_units, first_kept, GameLines(made.output), button);
        sweep.run_all([&](run_seen start, int n) {
            const fs::path home =
                fs::path(scratch.Path()) / ("first_" + std::string(button) + std::to_string(n));
            const road_run refused =
                RunProgram(home, scripts / "road_1.txt", "", &DrawAnsweringNotices, start);
            EXPECT_TRUE(ReachedTheEnd(refused)) << WhyNotAtTheEnd(refused);
            return StoredState(home / data_folder);
        });
    }

    // The second start's runs answered with `button`, each over a copy of the clean first
    // start's folder; started again on a good disk, Play starts a new game in the hall, the
    // story stored as finished. What a restart does follows from the store it finds, which the
    // state read holds whole (every value of the player, the current player, the score table):
    // one restart for each store the runs left, apart from the time played, is a restart after
    // every run.
    void SweepSecondStart(const char* button) {
        std::map<std::string, fs::path> stores;
        start_sweep sweep(units, kept, GameLines(clean.output), button);
        sweep.run_all([&](run_seen start, int n) {
            const fs::path home = CopyOfFirstStart(button + std::to_string(n));
            const road_run refused =
                RunProgram(home, scripts / "road_2.txt", "", &DrawAnsweringNotices, start);
            EXPECT_TRUE(ReachedTheEnd(refused)) << WhyNotAtTheEnd(refused);
            const std::string stored = StoredState(home / data_folder);
            int seconds = 0;
            stores.emplace(WithoutTimePlayed(stored, &seconds), home);
            return stored;
        });
        for (const auto& [stored, home] : stores) {
            SCOPED_TRACE("restarted over " + home.filename().string() + ": " + stored);
            RunProgram(home, fs::path(), "", &DrawPlayAndReadTheScene);
            EXPECT_EQ(Seen().scene, "hall");
        }
    }

    fs::path scripts;
    fs::path data_folder;
    road_run made;
    std::string first_kept;
    std::vector<write_unit> first_units;
    road_run clean;
    std::string kept;
    std::vector<write_unit> units;
};

// Each way of answering is a test of its own: they share the clean first start, and run side
// by side.
TEST_F(RefusalRoadPlay, EveryRefusalOfTheFirstStartTriedAgainIsToldOrCarriedAndStored) {
    SweepFirstStart("button1");
}

TEST_F(RefusalRoadPlay, EveryRefusalOfTheFirstStartPlayedOnIsToldOnceAndCarriedByTheNextCommit) {
    SweepFirstStart("button2");
}

TEST_F(RefusalRoadPlay,
       EveryRefusalOfTheSecondStartTriedAgainIsToldOrCarriedAndTheStoryEndsStored) {
    ASSERT_NO_FATAL_FAILURE(CleanSecondStart());
    SweepSecondStart("button1");

    // The end of the story on a full disk: from the first write after the landing's window is
    // clicked (the time played, the last unit stored before the end is scored) the disk
    // refuses every write until the player, told, makes room and answers Try again. One full
    // disk, one notice, whose Try again stores the time played and the end; the store and the
    // score table end as the clean run's.
    SCOPED_TRACE("the end on a full disk");
    const size_t end = FirstUnitAfter(clean.output, kStoryEndLine);
    ASSERT_LT(end, units.size()) << "no write after \"" << kStoryEndLine << "\"";
    ASSERT_GT(end, 0u);
    const size_t click = end - 1;
    std::vector<bool> chosen(units.size(), false);
    chosen[click] = true;
    Plan().reset(units, chosen, GameLines(clean.output));
    {
        const std::lock_guard<std::mutex> hold(Plan().lock);
        Plan().full_from = (long long)click;
    }
    const fs::path home = CopyOfFirstStart("full");
    KS50::SetStorageFaultChooser(&RefuseChosenUnits);
    const road_run refused = RunProgram(home, scripts / "road_2.txt", "", &DrawAnsweringNotices);
    KS50::SetStorageFaultChooser(nullptr);
    EXPECT_EQ(refused.status, 0) << Telling(refused.output);
    EXPECT_EQ(Plan().refused, std::vector<size_t>{click}) << Named(units, click);
    EXPECT_EQ(Seen().notices, 1) << Named(units, click) << " began a full disk\n"
                                 << Telling(refused.output);
    const std::string stored = StoredState(home / data_folder);
    EXPECT_TRUE(SameStore(stored, kept, Seen().notice_frames))
        << Differences(stored, kept) << Telling(refused.output);
}

// The landing on a disk that fills as it is clicked and stays full, every notice answered with its
// second answer: the level's save is refused, and the work that click goes on to (the time played,
// the end of the story) is refused by the same disk in the same moment. One click, one notice:
// the summary comes up with no notice over it, and the end refused with the level's save waits
// with it for the next commit. Its next try, as the summary closes, is told: the player's next
// click. The high scores then hold no score to submit, since the end never reached the disk.
TEST_F(RefusalRoadPlay, TheLandingOnADiskThatStaysFullIsToldOnce) {
    ASSERT_NO_FATAL_FAILURE(CleanSecondStart());
    const size_t end = FirstUnitAfter(clean.output, kStoryEndLine);
    ASSERT_GE(end, 2u);
    // The level's save: the unit before the time played.
    const long long level_save = WriteEndingUnit(clean.output, end - 2);
    ASSERT_GT(level_save, 0);
    run_seen start;
    start.press = "button2";
    start.second_always = true;
    const fs::path home = CopyOfFirstStart("stays_full");
    const road_run run =
        RunProgram(home, scripts / "road_2.txt", ("full:" + std::to_string(level_save)).c_str(),
                   &DrawAnsweringNotices, start);
    std::string told;
    for (const run_seen::notice& notice : Seen().answered_notices) {
        told += "\n  " +
                (notice.over_summary < 0 ? std::string("over the game: ")
                                         : "over the summary after " +
                                               std::to_string(notice.over_summary) + " frames: ") +
                notice.words;
    }
    EXPECT_NE(WhyNotAtTheEnd(run).find("server_submit_window did not exist"), std::string::npos)
        << WhyNotAtTheEnd(run) << told;
    ASSERT_EQ(Seen().answered_notices.size(), 2u) << told << "\n" << Telling(run.output);
    EXPECT_LT(Seen().answered_notices[0].over_summary, 0) << told;
    // The summary's own close comes a few frames after it shows, at the road's click.
    const int over_summary = Seen().answered_notices[1].over_summary;
    EXPECT_TRUE(over_summary < 0 || over_summary > 3)
        << "a second notice as the summary came up:" << told << "\n"
        << Telling(run.output);
    std::printf("the landing on a full disk, notices:%s\n", told.c_str());
}

// Played on, the end of the story among the rest: the summary and the credits follow, and the
// end is carried by the next commit that succeeds.
TEST_F(RefusalRoadPlay, EveryRefusalOfTheSecondStartPlayedOnIsToldOnceAndCarriedByTheNextCommit) {
    ASSERT_NO_FATAL_FAILURE(CleanSecondStart());
    SweepSecondStart("button2");
}

// The storage a refused unit of the reading's test writes, as a run's storage shows it while the
// unit is written: a transaction of the players' file, its frames in the log after one a stored
// transaction ended, the last frame's page not written yet; or a file's new copy beside it, open.
class shown_storage {
public:
    // "transaction P..." (the pages its frames write) or "file NAME": the unit written, the
    // storage hook asked for each of its writes; whether it was refused.
    bool write(const std::string& unit) {
        std::istringstream words(unit);
        std::string kind;
        words >> kind;
        if (kind == "file") {
            std::string name;
            words >> name;
            const std::string copy =
                folder_ / ("." + name + "." + std::to_string(getpid()) + ".0.tmp");
            const int open_copy = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const bool refused = RefuseChosenUnits(0, "file");
            close(open_copy);
            std::remove(copy.c_str());
            return refused;
        }
        const std::vector<uint32_t> pages(std::istream_iterator<uint32_t>(words), {});
        std::string log = Header();
        Frame(&log, 1, true, true);
        for (size_t i = 0; i < pages.size(); ++i) {
            Frame(&log, pages[i], i + 1 == pages.size(), i + 1 < pages.size());
        }
        std::ofstream(folder_ / "prefsdb.dat-wal", std::ios::binary) << log;
        const int open_log = open((folder_ / "prefsdb.dat-wal").c_str(), O_RDONLY);
        for (size_t i = 0; i < pages.size(); ++i) {
            RefuseChosenUnits(0, "prefsdb.dat-wal frame");
        }
        const bool refused = RefuseChosenUnits(0, "prefsdb.dat-wal commit");
        close(open_log);
        return refused;
    }

private:
    static constexpr size_t kPage = 512;

    std::string Header() {
        std::string header(kWalHeader, '\0');
        Put(&header, 0, kWalMagic);
        Put(&header, 8, kPage);
        Put(&header, 16, 0x1234abcd);
        Put(&header, 20, 0x5678ef01);
        sum_[0] = sum_[1] = 0;
        WalChecksum(header, 0, 24, false, sum_);
        Put(&header, 24, sum_[0]);
        Put(&header, 28, sum_[1]);
        return header;
    }
    // A frame of `page`, ending a transaction or not, its page written or not yet.
    void Frame(std::string* log, uint32_t page, bool ends, bool written) {
        const size_t at = log->size();
        log->append(kWalFrameHeader, '\0');
        Put(log, at, page);
        Put(log, at + 4, ends ? 4 : 0);
        const std::string salts = log->substr(16, 8);
        log->replace(at + 8, 8, salts);
        if (!written) {
            return;
        }
        log->append(kPage, char(page));
        WalChecksum(*log, at, 8, false, sum_);
        WalChecksum(*log, at + kWalFrameHeader, kPage, false, sum_);
        Put(log, at + 16, sum_[0]);
        Put(log, at + 20, sum_[1]);
    }
    static void Put(std::string* bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            (*bytes)[at + size_t(i)] = char(value >> (24 - 8 * i));
        }
    }

    port_test::TempFolder temp_;
    fs::path folder_ = temp_.Path();
    uint32_t sum_[2] = {0, 0};
};

// The sweeps' own reading of a run, fed as a run feeds it: the game's lines and the writes as
// they come. A refusal the game swallows (no line names it, or it was named and never waited to
// be told) is a fault even when the run then goes unsaved; one waiting to be told is not, nor one
// carried by it: a refusal named later that wrote its file again, or every page its transaction
// wrote. A Try again's retry is the next unit of its kind only in the frames right after its
// click: a Try again that wrote nothing leaves the next unit of the kind a unit of its own.
TEST(RefusalRoadReading, ARefusalTheGameSwallowsFailsAndARetryCountsOnlyRightAfterItsClick) {
    const std::string line = "game: a step";
    // The units of the clean run that the steps write, each refused.
    const auto start = [&line](const std::vector<std::string>& steps) {
        std::vector<write_unit> units;
        std::map<std::string, int> after_line;
        for (const std::string& step : steps) {
            const std::string kind = step.rfind("file ", 0) == 0          ? "a file rewritten"
                                     : step.rfind("transaction ", 0) == 0 ? "a transaction"
                                                                          : "";
            if (!kind.empty()) {
                units.push_back({kind, line, after_line[kind]++});
            }
        }
        Plan().reset(units, std::vector<bool>(units.size(), true), {line});
        GameLineToError(line.c_str(), 0);
    };
    shown_storage storage;
    // A step is a unit written ("transaction P...", "file NAME") or else a game line.
    const auto play = [&storage](const std::vector<std::string>& steps) {
        for (const std::string& step : steps) {
            if (step.rfind("file ", 0) == 0 || step.rfind("transaction ", 0) == 0) {
                ASSERT_TRUE(storage.write(step)) << step;
            } else {
                GameLineToError(step.c_str(), 0);
            }
        }
    };
    const std::string named = "pers: The options could not be stored: database or disk is full";
    const std::string waiting = "pers: A save was refused: database or disk is full";
    const std::string volumes = "options: user:flashvolume.xml could not be written: full";
    struct swallow_case {
        const char* what;
        std::vector<std::string> steps;  // before the run goes unsaved
        std::vector<size_t> swallowed;
    };
    const swallow_case swallows[] = {
        {"told by no line", {"transaction 2"}, {0}},
        {"named, never waiting", {"transaction 2", named}, {0}},
        {"named and waiting", {"transaction 2", named, waiting}, {}},
        {"carried by a later one waiting",
         {"transaction 2", "transaction 2 3", named, waiting},
         {}},
        {"carried by a later one never waiting",
         {"transaction 2", "transaction 2 3", named},
         {0, 1}},
        {"a later one waiting writes other pages",
         {"transaction 2", "transaction 3", named, waiting},
         {0}},
        {"a later one waiting writes some of its pages",
         {"transaction 2 4", "transaction 2 3", named, waiting},
         {0}},
        {"a file, then a transaction waiting",
         {"file flashvolume.xml", "transaction 2", named, waiting},
         {0}},
        {"a transaction, then a file waiting",
         {"transaction 2", "file flashvolume.xml", volumes, waiting},
         {0}},
        {"a file, then another file waiting",
         {"file hiscore.dat", "file flashvolume.xml", volumes, waiting},
         {0}},
        {"a file carried by its own rewrite waiting",
         {"file flashvolume.xml", "file flashvolume.xml", volumes, waiting},
         {}},
        {"passed over, then carried by a later one waiting",
         {"transaction 2", "file flashvolume.xml", volumes, waiting, "transaction 2 3", named,
          waiting},
         {}},
    };
    for (const swallow_case& c : swallows) {
        SCOPED_TRACE(c.what);
        start(c.steps);
        ASSERT_NO_FATAL_FAILURE(play(c.steps));
        GameLineToError(kUnsavedLine, 0);
        EXPECT_EQ(Swallowed(Plan()), c.swallowed);
    }

    struct retry_case {
        const char* what;
        long long frames;  // from the click to the next transaction
        bool retried;      // the transaction is the retry, let through
        std::vector<size_t> missed;
    };
    const retry_case retries[] = {
        {"right after the click", 3, true, {}},
        {"long after the click", kRetryFrames + 1, false, {0}},
    };
    for (const retry_case& c : retries) {
        SCOPED_TRACE(c.what);
        start({"transaction 2", "transaction 2"});
        ASSERT_NO_FATAL_FAILURE(play({"transaction 2", named, waiting}));
        NoticeAnswered(false, true);
        Plan().frame += c.frames;
        // The second unit is refused when it is taken for a unit of its own.
        EXPECT_EQ(storage.write("transaction 2"), !c.retried);
        EXPECT_EQ(Plan().retries_missed, c.missed);
    }
    Plan().reset({}, {}, {});
}

// A new player's first values, made in a run of their own: the folder the runs below start
// from.
fs::path FolderWithAPlayer(const fs::path& home, fs::path* data_folder) {
    run_seen start;
    start.make_player = "Ann";
    RunProgram(home, fs::path(), "", &game_draw, start, "--multiple options=quitafterframe=2");
    *data_folder = fs::relative(Seen().data_folder, home);
    return home;
}

// A hint and a skip used, then the pause screen's Main menu: the save is refused, and the
// notice's Leave unsaved says the last saved progress is kept. The counts go with the session
// left unsaved: nothing later stores them (the game variables' own save at the exit among
// them), and the game a restart resumes never had them.
struct LeftUnsaved : ProgramRuns {};

TEST_F(LeftUnsaved, TheHintsAndSkipsUsedInTheSessionAreNotStored) {
    fs::path data_folder;
    const fs::path home = FolderWithAPlayer(fs::path(scratch.Path()) / "home", &data_folder);
    run_seen start;
    start.press = "button2";
    start.fault_when_left = "full:1";
    const road_run run =
        RunProgram(home, fs::path(), "full:1000000000", &DrawHintSkipThenMainMenu, start);
    EXPECT_EQ(run.status, 0);
    EXPECT_GE(Seen().notices, 1);
    EXPECT_EQ(Seen().buttons, (std::vector<std::string>{"Try again", "Leave unsaved"}));
    EXPECT_EQ(Seen().unsaid, std::vector<std::string>{});
    EXPECT_TRUE(Seen().menu_after) << Telling(run.output);
    const std::string stored = StoredState(home / data_folder);
    EXPECT_NE(stored.find("game_saved_data 0"), std::string::npos) << stored;
    EXPECT_NE(stored.find("help_tips 0, puzzle_skips 0"), std::string::npos) << stored;
}

// The desktop closes the program a while into a game: the game saves and quits. The time
// played goes into the save's own commit: with the disk refusing any one commit of the close,
// the refusal is told and its Try again stores the time with the game; nothing of it is lost
// without a word as the program ends.
struct ClosingSave : ProgramRuns {};

TEST_F(ClosingSave, TheTimePlayedIsStoredWithTheGameOrToldWhenRefused) {
    fs::path data_folder;
    const fs::path seed = FolderWithAPlayer(fs::path(scratch.Path()) / "seed", &data_folder);
    const auto copy = [&seed, this](const std::string& name) {
        const fs::path home = fs::path(scratch.Path()) / name;
        fs::copy(seed, home, fs::copy_options::recursive);
        return home;
    };
    run_seen counting;
    counting.fault_when_left = "count";
    const fs::path clean_home = copy("clean");
    const road_run clean =
        RunProgram(clean_home, fs::path(), "full:1000000000", &DrawPlayThenClose, counting);
    ASSERT_EQ(clean.status, 0);
    ASSERT_TRUE(Seen().left);
    const std::string kept = StoredState(clean_home / data_folder);
    ASSERT_NE(kept.find("game_pers_saved_game 1"), std::string::npos) << kept;
    ASSERT_EQ(kept.find("time_played 0,"), std::string::npos) << kept;
    const std::vector<chosen_write> writes = CommitsOf(clean.output);
    ASSERT_FALSE(writes.empty()) << clean.output;
    for (const chosen_write& write : writes) {
        SCOPED_TRACE("write " + std::to_string(write.n) + " of the close (" + write.writes +
                     ", after \"" + write.after + "\") refused");
        run_seen refusing;
        refusing.fault_when_left = "refuse:" + std::to_string(write.n);
        const fs::path home = copy("refused_" + std::to_string(write.n));
        const road_run refused =
            RunProgram(home, fs::path(), "full:1000000000", &DrawPlayThenClose, refusing);
        EXPECT_EQ(refused.status, 0);
        const std::string stored = StoredState(home / data_folder);
        EXPECT_NE(stored.find("game_pers_saved_game 1"), std::string::npos) << stored;
        EXPECT_EQ(stored.find("time_played 0,"), std::string::npos) << stored << "\n"
                                                                    << Telling(refused.output);
    }
}

// The system ends the program a while into a game (SIGTERM at the machine's shutdown, SIGINT
// from a terminal), the disk full from that moment: the close's save is tried once and refused,
// nothing is asked of a player who is not there, and the program ends by its main loop with the
// store as last committed, the log saying so.
struct SystemEndsTheGame : ProgramRuns {};

TEST_F(SystemEndsTheGame, OnAFullDiskTheClosesSaveIsTriedOnceAndTheStoreStaysAsLastCommitted) {
    fs::path data_folder;
    const fs::path home = FolderWithAPlayer(fs::path(scratch.Path()) / "home", &data_folder);
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        run_seen start;
        start.fault_when_left = "full:1";
        start.close_signal = signal;
        const road_run run =
            RunProgram(home, fs::path(), "full:1000000000", &DrawPlayThenClose, start);
        EXPECT_EQ(run.status, 0) << Telling(run.output);
        EXPECT_TRUE(Seen().left);
        EXPECT_EQ(Seen().notices, 0) << Telling(run.output);
        const auto count = [&run](const std::string& line) {
            size_t n = 0;
            for (size_t at = run.output.find(line); at != std::string::npos;
                 at = run.output.find(line, at + 1)) {
                ++n;
            }
            return n;
        };
        EXPECT_EQ(count("game: pers: The save of game_ could not be stored"), 1u)
            << Telling(run.output);
        EXPECT_EQ(count("game: pers: The system ends the program: the close's save was refused"),
                  1u)
            << Telling(run.output);
        const std::string stored = StoredState(home / data_folder);
        ASSERT_FALSE(Seen().stored_at_signal.empty());
        EXPECT_EQ(stored, Seen().stored_at_signal) << Differences(stored, Seen().stored_at_signal);
    }
}

}  // namespace
