// The players' store held against a model of what the game promised its player. An input is
// a sequence of steps, a byte each (some take the next byte too), played on the game's players,
// its score table and its game save, not on its windows: a new player, a rename, a delete, a
// choice, a game save of the progress, a value of the player's, the story's end and the
// summary's close after it, a disk that fills (at once or after some writes) and one freed, the
// quit and the next start. A refusal the game tells waits as its notice does, kept on top: the
// next step answers it, Try again or Play on, unless the disk's room changes meanwhile; so do
// the game save's own notice (under which the game may write its level's table) and the quit's
// (Try again or Quit unsaved).
//
// After every step the store is read back from the file as another program reads it, the score
// table with it, and held against what every answer promised:
// - the stored current player is one the store holds, or nobody;
// - every stored player is one the game made and kept, with a name and values written for it,
//   never for another player;
// - what the game shows is what the player did, every refusal played on included;
// - with nothing waiting unstored, the store holds what the player did: the players in their
//   order, their names and values (the newest write of each, whatever was put back), and the
//   player last chosen as the current one;
// - a score row is one per end of the story stored: never two, never for an end not stored,
//   and the start finds the row of the end of the player it greets;
// - once the run goes on unsaved (a refused new player played on), nothing more reaches the
//   store or the score table.
// The target counts its work and never reads the clock: an input plays the same every time.
// With STORE_MODEL_TRACE set, the steps and the game's lines go to the standard error.
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/crypto/cipher.h"
#include "core/files/file_index.h"
#include "core/files/storage_faults.h"
#include "core/settings/settings.h"
#include "core/text/format.h"
#include "game/flow/game_profiles.h"
#include "game/flow/pers_io_refusals.h"
#include "game/flow/pers_manager.h"
#include "game/flow/score_system.h"
#include "game/model/game_log.h"
#include "services/hiscores/hiscore_documents.h"
#include "services/hiscores/local_store.h"
#include "tests/fuzz/game_fuzz_support.h"

namespace {

using KS50::TString;

// Rules the store once broke, each with its reproducers in regressions/store_model_fuzz/. A
// switch turned off has the model accept the broken behaviour on that one road and nothing
// more, to look past it while it is mended again.
//
// A refused new player played on leaves the run unsaved, and what earlier Play ons kept waiting
// is still stored once the disk takes it: the quit on a disk with room stores it.
constexpr bool kUnsavedNewcomerKeepsEarlierPromises = true;
// An end of the story stored while another player is current gets its score row all the same.
constexpr bool kEveryStoredEndGetsItsRow = true;
// A write equal to the stored value still replaces an older one that waits or is put back: the
// stored player chosen again after a refused choice of another stays the current one, and a
// level set back to the stored one under a refused save's notice is not undone by its Play on.
constexpr bool kEqualWriteReplacesAWaitingOne = true;

constexpr const char* kGameKey = "UXVlbm5hcnlLZXkx";
// A player's mark of who it is, written with its first values: the store's players are known
// by it whatever their names and indexes.
constexpr const char* kIdKey = "fuzz_id";
constexpr const char* kNameKey = "name";
constexpr const char* kTipsKey = "help_tips";
constexpr const char* kLevelKey = "game_level";
constexpr const char* kFinishedKey = "finished";
constexpr const char* kEndKey = profile_score_hook::kStoryEndKey;
// The values the model follows, with a new player's own (empty: none).
const std::pair<const char*, const char*> kFollowed[] = {
    {kTipsKey, "0"}, {kLevelKey, ""}, {kFinishedKey, "0"}, {kEndKey, ""}};

constexpr int kMaxSteps = 64;
constexpr int kMaxPlayers = 6;
const char* const kNames[] = {"Ann", "Bob", "Cid", "Dan", "Eve", "ann", " Fay ", ""};

bool Tracing() {
    static const bool tracing = std::getenv("STORE_MODEL_TRACE") != nullptr;
    return tracing;
}

void Trace(const std::string& line) {
    if (Tracing()) {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "store model: %s\n", what.c_str());
    std::abort();
}

// The disk under the stored files: full from some write on, until freed. Every write of stored
// data (the players' file and its log, the score table) asks it.
struct disk_state {
    bool full = false;
    long long fills_at = -1;  // the write that fills it; -1: none
    long long writes = 0;
};
disk_state gDisk;

bool RefuseWrite() {
    ++gDisk.writes;
    if (gDisk.fills_at >= 0 && gDisk.writes >= gDisk.fills_at) {
        gDisk.full = true;
        gDisk.fills_at = -1;
    }
    return gDisk.full;
}

// Every player the game made (a refused one among them), by its mark: the name it was made
// with.
std::map<int, std::string> gMade;
int gNextId = 0;

class model_players : public game_profiles {
protected:
    void new_user_values(int index) override {
        game_profiles::new_user_values(index);
        gMade[gNextId] = user_name(index).CStr();
        write_new(index, kIdKey, gNextId++);
    }
};

// The score system with ends of the story scored by number, not by a new random guid.
class model_scores : public game_score_system {
public:
    TString take_story_end() override { return std::exchange(end_, TString()); }
    TString end_;
};

// The game's progress in one text, saved as a module of the game save writes its table.
struct level_module : pers_mod {
    int save_step() override {
        manager->write_blob(manager->key_prefix + "level", level.data(), int(level.size()));
        return 0;
    }
    std::string level;
};

const std::string& StoreFolder() {
    static const std::string folder = ks50_fuzz::ScratchFolder() + "/store";
    return folder;
}

// --- The store as another program reads it ----------------------------------------------------

struct stored_player {
    int id = -1;  // -1: no mark
    std::map<std::string, std::string> values;
};

struct stored_state {
    std::vector<stored_player> players;
    int current = -1;
    // The score table's rows, by guid.
    std::vector<std::string> rows;

    bool operator==(const stored_state& other) const {
        if (current != other.current || rows != other.rows ||
            players.size() != other.players.size()) {
            return false;
        }
        for (size_t i = 0; i < players.size(); ++i) {
            if (players[i].id != other.players[i].id ||
                players[i].values != other.players[i].values) {
                return false;
            }
        }
        return true;
    }
};

std::string Describe(const stored_state& state) {
    std::string text = "current " + std::to_string(state.current) + ";";
    for (const stored_player& player : state.players) {
        text += " [#" + std::to_string(player.id);
        for (const auto& [key, value] : player.values) {
            if (key != kIdKey) {
                text += " " + key + "=" + value;
            }
        }
        text += "]";
    }
    text += "; rows";
    for (const std::string& row : state.rows) {
        text += " " + row.substr(row.size() - 4);
    }
    return text;
}

std::string TextOf(const std::vector<uint8_t>& plain) {
    size_t length = 0;
    while (length < plain.size() && plain[length] != 0) {
        ++length;
    }
    return std::string(plain.begin(), plain.begin() + std::ptrdiff_t(length));
}

struct statement {
    statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &handle, nullptr) != SQLITE_OK) {
            Fail(std::string("the store cannot be read: ") + sqlite3_errmsg(db));
        }
    }
    ~statement() { sqlite3_finalize(handle); }
    bool row() {
        const int code = sqlite3_step(handle);
        if (code != SQLITE_ROW && code != SQLITE_DONE) {
            Fail(std::string("the store cannot be read: ") + sqlite3_errstr(code));
        }
        return code == SQLITE_ROW;
    }
    std::vector<uint8_t> blob(int column) {
        const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(handle, column));
        return std::vector<uint8_t>(bytes, bytes + sqlite3_column_bytes(handle, column));
    }
    sqlite3_stmt* handle = nullptr;
};

// The players' file read with SQLite alone, read-only and past the storage hook: the check
// writes nothing and counts as no write of the game's.
void ReadPlayers(stored_state& state) {
    const std::string path = StoreFolder() + "/prefsdb.dat";
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) {
        return;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        Fail("the players' file cannot be opened to be read");
    }
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> closing(db, &sqlite3_close);
    {
        statement tables(db, "SELECT count(*) FROM sqlite_master WHERE name = 'install'");
        if (!tables.row() || sqlite3_column_int(tables.handle, 0) == 0) {
            return;  // made empty: nothing stored yet
        }
    }
    statement installs(db, "SELECT id FROM install");
    if (!installs.row()) {
        return;
    }
    const sqlite3_int64 install = sqlite3_column_int64(installs.handle, 0);
    if (installs.row()) {
        Fail("the players' file holds two installations");
    }
    static KS50::TCipher cipher(kGameKey);
    statement users(db, "SELECT idx FROM users WHERE install = ?1 ORDER BY idx");
    sqlite3_bind_int64(users.handle, 1, install);
    while (users.row()) {
        if (sqlite3_column_int(users.handle, 0) != int(state.players.size())) {
            Fail("the stored players are not numbered from 0 in order");
        }
        state.players.emplace_back();
    }
    statement values(db, "SELECT idx, key, value FROM user WHERE install = ?1");
    sqlite3_bind_int64(values.handle, 1, install);
    while (values.row()) {
        const int index = sqlite3_column_int(values.handle, 0);
        const unsigned char* name = sqlite3_column_text(values.handle, 1);
        const std::string key = name != nullptr ? reinterpret_cast<const char*>(name) : "";
        const std::vector<uint8_t> enciphered = values.blob(2);
        if (index < 0 || index >= int(state.players.size())) {
            Fail("a stored value belongs to no stored player (index " + std::to_string(index) +
                 ", " + key + ")");
        }
        const std::string text =
            TextOf(cipher.DecryptBinary(enciphered.data(), int(enciphered.size())));
        if (key == kIdKey) {
            state.players[size_t(index)].id = std::atoi(text.c_str());
        }
        if (key == kIdKey || key == kNameKey ||
            std::any_of(std::begin(kFollowed), std::end(kFollowed),
                        [&](const auto& followed) { return key == followed.first; })) {
            state.players[size_t(index)].values[key] = text;
        }
    }
    statement current(db, "SELECT value FROM globals WHERE install = ?1 AND key = 'curuser'");
    sqlite3_bind_int64(current.handle, 1, install);
    if (current.row()) {
        const std::vector<uint8_t> enciphered = current.blob(0);
        state.current = std::atoi(
            TextOf(cipher.DecryptBinary(enciphered.data(), int(enciphered.size()))).c_str());
    }
}

stored_state ReadStore() {
    stored_state state;
    ReadPlayers(state);
    static KS50::TCipher cipher(kGameKey);
    KS50::THiscoreLocalData scores;
    KS50::LoadLocalStore(scores, cipher);
    for (const auto& [mode, table] : scores.tables) {
        for (const KS50::TScoreRow& row : table.rows) {
            state.rows.emplace_back(row.guid.CStr());
        }
    }
    std::sort(state.rows.begin(), state.rows.end());
    return state;
}

// --- The model -----------------------------------------------------------------------------

struct model_player {
    int id = -1;
    std::map<std::string, std::string> values;  // name and the values followed (empty: none)
};

// What the player did, and so what the game promised to keep.
struct promise {
    std::vector<model_player> players;
    int current = -1;  // the id of the player last chosen; -1: nobody

    int index_of(int id) const {
        for (size_t i = 0; i < players.size(); ++i) {
            if (players[i].id == id) {
                return int(i);
            }
        }
        return -1;
    }
    model_player* find(int id) {
        const int index = index_of(id);
        return index < 0 ? nullptr : &players[size_t(index)];
    }
};

model_player NewPlayer(int id, const std::string& name) {
    model_player player;
    player.id = id;
    player.values[kNameKey] = name;
    for (const auto& [key, first] : kFollowed) {
        player.values[key] = first;
    }
    return player;
}

// The store's players and values as a promise (the last commit is all the player keeps).
promise FromStore(const stored_state& state) {
    promise kept;
    for (const stored_player& player : state.players) {
        model_player made;
        made.id = player.id;
        made.values[kNameKey] = "";
        for (const auto& [key, first] : kFollowed) {
            made.values[key] = "";
        }
        for (const auto& [key, value] : player.values) {
            if (key != kIdKey) {
                made.values[key] = value;
            }
        }
        kept.players.push_back(made);
    }
    if (state.current >= 0 && state.current < int(state.players.size())) {
        kept.current = state.players[size_t(state.current)].id;
    }
    return kept;
}

// Values a read may also find for a key while a write equal to the stored value (not
// replacing an older one waiting, with its switch off) is not followed by another: by player id and key; "" for the
// choice of the current player (ids).
using alternatives = std::map<std::pair<int, std::string>, std::set<std::string>>;

// The first difference between the store and a promise; empty when none.
std::string Difference(const stored_state& store, const promise& want, const alternatives& also) {
    if (store.players.size() != want.players.size()) {
        return "the store holds " + std::to_string(store.players.size()) + " players, not " +
               std::to_string(want.players.size());
    }
    for (size_t i = 0; i < want.players.size(); ++i) {
        const stored_player& stored = store.players[i];
        const model_player& wanted = want.players[i];
        if (stored.id != wanted.id) {
            return "player " + std::to_string(i) + " is #" + std::to_string(stored.id) +
                   " in the store, not #" + std::to_string(wanted.id);
        }
        for (const auto& [key, value] : wanted.values) {
            auto found = stored.values.find(key);
            const std::string held = found == stored.values.end() ? "" : found->second;
            auto other = also.find({wanted.id, key});
            if (held != value && (other == also.end() || other->second.count(held) == 0)) {
                return "#" + std::to_string(wanted.id) + "'s " + key + " is \"" + held +
                       "\" in the store, not \"" + value + "\"";
            }
        }
    }
    const int current = store.current >= 0 && store.current < int(store.players.size())
                            ? store.players[size_t(store.current)].id
                            : -1;
    auto other = also.find({-1, ""});
    if (current != want.current &&
        (other == also.end() || other->second.count(std::to_string(current)) == 0)) {
        return "the store's current player is #" + std::to_string(current) + ", not #" +
               std::to_string(want.current);
    }
    return std::string();
}

// --- The game ------------------------------------------------------------------------------

class world {
public:
    explicit world(ks50_fuzz::byte_reader& input) : in_(input) {}

    void start() {
        refused_saves_clear();
        players_ = std::make_unique<model_players>();
        players_->init(1, nullptr);
        profiles::install(players_.get());
        // As the game's start: the score system follows the player greeted, whose end stored by
        // an earlier run reaches the table.
        scores_ = std::make_unique<model_scores>();
        players_->set_score_hook(scores_.get());
        scores_->set_player(profiles::current_user_name());
        scores_->settle_story_end();
        game_ = std::make_unique<pers_manager>();
        game_->init("game", "lv", nullptr);
        game_->add_module(&level_);
        started_ = true;
    }

    void stop() {
        game_.reset();
        players_->set_score_hook(nullptr);
        scores_.reset();
        profiles::install(nullptr);
        players_.reset();
    }

    // The whole input, a step at a time, each checked.
    void play() {
        start();
        seen_ = ReadStore();
        promised_ = FromStore(seen_);
        check("the first start");
        for (int step = 0; step < kMaxSteps && in_.more(); ++step) {
            const std::string what = one_step();
            check(what);
        }
        // The run ends as the game ends: the notices left played on, the quit, and a start that
        // finds what it left.
        for (int left = 0; notice_waiting() && left < 8; ++left) {
            answer(false);
            check("Play on");
        }
        if (!notice_waiting()) {
            check(quit_and_start());
        }
        stop();
    }

private:
    bool notice_waiting() const { return refused_save_waiting(); }

    // What a step does while a notice is on show: one of its two buttons, or the disk's room
    // changed meanwhile (by another program, or by the player making room). Past the input's
    // end the second button, which gives up: the run ends.
    enum class answer_byte { again, give_up, freed, filled };
    answer_byte read_answer() {
        if (!in_.more()) {
            return answer_byte::give_up;
        }
        return answer_byte(in_.next() % 4);
    }
    std::string disk_changed(answer_byte change) {
        gDisk.full = change == answer_byte::filled;
        gDisk.fills_at = -1;
        return gDisk.full ? "the disk is full" : "the disk is freed";
    }

    // One step of the player's, or the answer to the notice on show.
    std::string one_step() {
        if (notice_waiting()) {
            const answer_byte chosen = read_answer();
            if (chosen != answer_byte::again && chosen != answer_byte::give_up) {
                return disk_changed(chosen);
            }
            answer(chosen == answer_byte::again);
            return chosen == answer_byte::again ? "Try again" : "Play on";
        }
        const uint8_t op = in_.next();
        const int count = profiles::num_users();
        switch (op % 12) {
            case 0:
                return add(kNames[in_.next() % std::size(kNames)]);
            case 1: {
                const int index = count > 0 ? in_.next() % count : 0;
                return rename(index, kNames[in_.next() % std::size(kNames)]);
            }
            case 2:
                return remove(count > 0 ? in_.next() % count : 0);
            case 3:
                return choose(int(in_.next() % uint8_t(count + 1)) - 1);
            case 4:
                return save_progress();
            case 5:
                return set_tips(in_.next());
            case 6:
                return end_story();
            case 7:
                return close_summary();
            case 8:
                return disk_changed(answer_byte::filled);
            case 9: {
                const int after = 1 + in_.next() % 12;
                gDisk.fills_at = gDisk.writes + after;
                return "the disk fills at write " + std::to_string(after) + " from now";
            }
            case 10:
                return disk_changed(answer_byte::freed);
            default:
                return quit_and_start();
        }
    }

    // The refusals waiting, joined into one notice as the game shows them, answered.
    void answer(bool again) {
        const bool unsaved = players_->run_unsaved();
        const promise before = promised_;
        refused_saves_join_since(0);
        const refused_save notice = refused_save_take();
        if (again && notice.retry) {
            notice.retry();
        } else if (!again && notice.give_up) {
            notice.give_up();
        }
        follow_newcomers();
        if (!unsaved && players_->run_unsaved()) {
            went_unsaved(before, notice.play_on_unsaved && !again);
        }
    }

    // A refused new player the answer made (Try again) or made for this run only (Play on):
    // current, as New makes it.
    void follow_newcomers() {
        for (auto name = awaited_.begin(); name != awaited_.end();) {
            const int index = profiles::user_index(TString(name->c_str()));
            if (index == profiles::kNoUser) {
                ++name;
                continue;
            }
            const int id = game_id(index);
            if (promised_.find(id) == nullptr) {
                if (gMade.count(id) == 0 || index != int(promised_.players.size())) {
                    Fail("the player \"" + *name +
                         "\" made at the notice's answer is not the one "
                         "New asked for");
                }
                promised_.players.push_back(NewPlayer(id, *name));
                chose(id);
            }
            name = awaited_.erase(name);
        }
    }

    void went_unsaved(const promise& before, bool told) {
        if (!told) {
            Fail("the run went on unsaved without a notice that said so");
        }
        unsaved_ = true;
        frozen_ = ReadStore();
        // What the Play ons before it kept waiting.
        kept_before_unsaved_ = before;
        const std::string lost = Difference(frozen_, before, choices_also_);
        if (!lost.empty()) {
            Trace("  the earlier promises are not stored as the run goes unsaved: " + lost);
        }
    }

    int game_id(int index) const {
        int id = -1;
        profiles::as_user(index, [&id] { id = profiles::get_user_int(kIdKey, -1); });
        return id;
    }

    std::string add(const char* name) {
        const TString tidy = profiles::tidy_name(name);
        if (profiles::num_users() >= kMaxPlayers ||
            profiles::check_name(name) != profiles::name_verdict::ok) {
            return std::string("New \"") + name + "\": refused by name";
        }
        const int id = gNextId;
        if (players_->add_user(tidy)) {
            promised_.players.push_back(NewPlayer(id, tidy.CStr()));
            chose(id);
            return std::string("New \"") + tidy.CStr() + "\"";
        }
        awaited_.push_back(tidy.CStr());
        return std::string("New \"") + tidy.CStr() + "\" refused";
    }

    std::string rename(int index, const char* name) {
        if (!players_->rename_user(index, name)) {
            return "rename " + std::to_string(index) + ": refused by name";
        }
        const std::string tidy = profiles::tidy_name(name).CStr();
        write(promised_.players.at(size_t(index)).id, kNameKey, tidy);
        return "rename " + std::to_string(index) + " to \"" + tidy + "\"";
    }

    std::string remove(int index) {
        if (!players_->delete_user(index)) {
            return "delete " + std::to_string(index) + ": nobody";
        }
        promised_.players.erase(promised_.players.begin() + index);
        const int left = int(promised_.players.size());
        const int chosen = left == 0 ? -1 : (index - 1 >= 0 ? index - 1 : left - 1);
        chose(chosen < 0 ? -1 : promised_.players[size_t(chosen)].id);
        return "delete " + std::to_string(index);
    }

    std::string choose(int index) {
        players_->select_user(index);
        chose(index < 0 ? -1 : promised_.players.at(size_t(index)).id);
        return "choose " + std::to_string(index);
    }

    // The game's own save of its progress: refused, its notice comes first, and its answer is
    // the next step's byte (Try again saves again; Play on keeps what it wrote waiting). While
    // it is up the disk's room may change, and the game itself may write its level's table (a
    // level left), with a new level or set back to the stored one.
    std::string save_progress() {
        const std::string level = "L" + std::to_string(++tokens_);
        level_.level = level;
        game_->start_save(nullptr, false);
        write(promised_.current, kLevelKey, level);
        std::string what = "save " + level;
        for (int status = game_->step(); status != pers_manager::kIdle; status = game_->step()) {
            if (status != pers_manager::kSaveFailed) {
                continue;
            }
            const uint8_t choice = in_.more() ? in_.next() : 1;
            if (choice % 6 >= 4) {
                what += ", " + write_level(choice % 6 == 5);
                continue;
            }
            const auto chosen = answer_byte(choice % 6);
            if (chosen == answer_byte::freed || chosen == answer_byte::filled) {
                what += ", " + disk_changed(chosen);
            } else if (chosen == answer_byte::again) {
                what += ", Try again";
                game_->retry_save();
            } else {
                what += ", Play on";
                game_->abandon_save(true);
            }
        }
        return what;
    }

    // The level's table written outside a save, as the game writes it when a level is left.
    std::string write_level(bool set_back) {
        std::string level = "L" + std::to_string(++tokens_);
        const std::string stored = stored_value(promised_.current, kLevelKey);
        if (set_back && stored != "(none)" && !stored.empty()) {
            level = stored;
        }
        level_.level = level;
        game_->write_blob(game_->key_prefix + "level", level.data(), int(level.size()));
        write(promised_.current, kLevelKey, level);
        return "the game writes " + level;
    }

    // A value of the player's written at once (the hints used): a new count, or the count
    // the store holds for the player (a count set back).
    std::string set_tips(uint8_t choice) {
        std::string value = std::to_string(1000 + ++tokens_);
        const int index = promised_.index_of(promised_.current);
        if ((choice & 1) != 0 && index >= 0 && index < int(seen_.players.size()) &&
            seen_.players[size_t(index)].id == promised_.current) {
            auto found = seen_.players[size_t(index)].values.find(kTipsKey);
            if (found != seen_.players[size_t(index)].values.end()) {
                value = found->second;
            }
        }
        profiles::set_user_int(kTipsKey, std::atoi(value.c_str()));
        write(promised_.current, kTipsKey, value);
        return "hints " + value;
    }

    // The summary's score of the end, and the end stored as the game stores it.
    std::string end_story() {
        KS50::TKeptScore kept;
        char guid[40];
        std::snprintf(guid, sizeof guid, "%032d", ++tokens_);
        kept.guid = guid;
        kept.score = tokens_;
        const std::string end = KS50::FormatKeptScore(kept).CStr();
        scores_->end_ = end.c_str();
        players_->finish_playthrough(nullptr);
        finished(end);
        return "the story's end " + std::to_string(tokens_);
    }

    std::string close_summary() {
        players_->finish_playthrough(nullptr);
        finished(std::string());
        return "the summary's close";
    }

    void finished(const std::string& end) {
        if (promised_.find(promised_.current) == nullptr) {
            return;
        }
        write(promised_.current, kFinishedKey, "1");
        write(promised_.current, kTipsKey, "0");
        if (!end.empty()) {
            write(promised_.current, kEndKey, end);
        }
    }

    // The menu's quit: what waits unstored is committed, and refused, its notice asks Try
    // again or Quit unsaved. Then the next start.
    std::string quit_and_start() {
        std::string what = "quit";
        bool given_up = false;
        if (!players_->run_unsaved() && profiles::unstored() && !profiles::commit(true)) {
            for (;;) {
                const answer_byte chosen = read_answer();
                if (chosen == answer_byte::freed || chosen == answer_byte::filled) {
                    what += ", " + disk_changed(chosen);
                    continue;
                }
                if (chosen == answer_byte::give_up) {
                    what += ", Quit unsaved";
                    given_up = true;
                    break;
                }
                what += ", Try again";
                if (profiles::commit(true)) {
                    break;
                }
            }
        }
        const bool room = !gDisk.full;
        stop();
        const stored_state left = ReadStore();
        if (unsaved_) {
            check_unsaved(left, "the quit");
            if (kUnsavedNewcomerKeepsEarlierPromises && room) {
                const std::string lost = Difference(left, kept_before_unsaved_, choices_also_);
                if (!lost.empty()) {
                    Fail(
                        "the quit of a run left unsaved by a new player drops what earlier "
                        "answers kept waiting: " +
                        lost);
                }
            }
        }
        if (!unsaved_ && !given_up) {
            // The quit stored what waited, or nothing waited.
            const std::string lost = Difference(left, promised_, choices_also_);
            if (!lost.empty()) {
                Fail(what + ": the quit leaves what the player did unstored: " + lost +
                     " (stored: " + Describe(left) + ")");
            }
        }
        // The next start has what the store holds (a run left unsaved, or one quit unsaved,
        // was told so).
        promised_ = FromStore(left);
        choices_also_.clear();
        unsaved_ = false;
        awaited_.clear();
        seen_ = left;
        start();
        if (players_->run_unsaved()) {
            // The start told it: nothing of this run is stored.
            unsaved_ = true;
            frozen_ = ReadStore();
            kept_before_unsaved_ = promised_;
        }
        started_ = true;
        return what + ", and the next start";
    }

    // The promise's newest value of a player's key, and what a read may also find meanwhile.
    void write(int id, const char* key, const std::string& value) {
        model_player* player = promised_.find(id);
        if (player == nullptr) {
            return;
        }
        written_[{id, key}].insert(value);
        note_equal_write({id, key}, player->values[key], value, stored_value(id, key));
        player->values[key] = value;
    }

    void chose(int id) {
        note_equal_write({-1, ""}, std::to_string(promised_.current), std::to_string(id),
                         std::to_string(stored_current()));
        promised_.current = id;
    }

    // A write equal to the stored value while another waits: with its switch off, the one
    // waiting may still be stored after it.
    void note_equal_write(const std::pair<int, std::string>& at, const std::string& before,
                          const std::string& value, const std::string& stored) {
        if (kEqualWriteReplacesAWaitingOne || unsaved_) {
            return;
        }
        if (value == stored && before != stored) {
            choices_also_[at].insert(before);
        } else if (value != stored) {
            choices_also_.erase(at);
        }
    }

    std::string stored_value(int id, const char* key) const {
        for (const stored_player& player : seen_.players) {
            if (player.id == id) {
                auto found = player.values.find(key);
                return found == player.values.end() ? "" : found->second;
            }
        }
        return "(none)";
    }

    int stored_current() const {
        return seen_.current >= 0 && seen_.current < int(seen_.players.size())
                   ? seen_.players[size_t(seen_.current)].id
                   : -1;
    }

    // --- The checks after every step ---------------------------------------------------------

    void check(const std::string& what) {
        Trace("step: " + what);
        const stored_state store = ReadStore();
        if (Tracing()) {
            Trace("  stored: " + Describe(store));
        }
        // The stored current player is one the store holds, or nobody.
        if (store.current < -1 || store.current >= int(store.players.size())) {
            Fail(what + ": the store's current player " + std::to_string(store.current) +
                 " is none of its " + std::to_string(store.players.size()) + " players");
        }
        check_kept(store, what);
        check_rows(store, what);
        check_shown(what);
        if (unsaved_) {
            check_unsaved(store, what);
        } else if (!notice_waiting() && !profiles::unstored() && !players_->making_waits()) {
            // Nothing waits: the store holds what the player did.
            const std::string difference = Difference(store, promised_, choices_also_);
            if (!difference.empty()) {
                Fail(what + ": with nothing waiting unstored, " + difference +
                     " (stored: " + Describe(store) + ")");
            }
        }
        if (started_) {
            check_start_row(store, what);
            started_ = false;
        }
        seen_ = store;
    }

    // Every stored player is one the game made and kept, its values written for it.
    void check_kept(const stored_state& store, const std::string& what) {
        std::set<int> ids;
        for (const stored_player& player : store.players) {
            if (player.id < 0 || gMade.count(player.id) == 0) {
                Fail(what + ": the store holds a player the game never made (" + Describe(store) +
                     ")");
            }
            if (!ids.insert(player.id).second) {
                Fail(what + ": the store holds player #" + std::to_string(player.id) + " twice");
            }
            if (kept_.count(player.id) == 0 && promised_.find(player.id) == nullptr) {
                Fail(what + ": the store holds #" + std::to_string(player.id) +
                     ", a new player refused and never kept");
            }
            kept_.insert(player.id);
            for (const auto& [key, value] : player.values) {
                if (key == kIdKey) {
                    continue;
                }
                const bool first =
                    key == kNameKey ? value == gMade[player.id] : value == FirstValue(key);
                if (!first && written_[{player.id, key}].count(value) == 0) {
                    Fail(what + ": #" + std::to_string(player.id) + "'s " + key + " is \"" + value +
                         "\" in the store, a value never written for that player");
                }
            }
            auto end = player.values.find(kEndKey);
            if (end != player.values.end()) {
                KS50::TKeptScore kept;
                if (KS50::ParseKeptScore(TString(end->second.c_str()), kept)) {
                    ends_stored_.insert(kept.guid.CStr());
                }
            }
        }
    }

    static std::string FirstValue(const std::string& key) {
        for (const auto& [followed, first] : kFollowed) {
            if (key == followed) {
                return first;
            }
        }
        return std::string();
    }

    // One score row per stored end: never two, never one for an end never stored.
    void check_rows(const stored_state& store, const std::string& what) {
        for (size_t i = 0; i < store.rows.size(); ++i) {
            if (i > 0 && store.rows[i] == store.rows[i - 1]) {
                Fail(what + ": two score rows for one end (" + store.rows[i] + ")");
            }
            if (ends_stored_.count(store.rows[i]) == 0) {
                Fail(what + ": a score row for an end never stored (" + store.rows[i] + ")");
            }
        }
    }

    // A start on a disk with room finds the row of the stored end of the player it greets (of
    // every stored end, unless its switch is off).
    void check_start_row(const stored_state& store, const std::string& what) {
        if (unsaved_ || notice_waiting() || gDisk.full) {
            return;
        }
        for (size_t i = 0; i < store.players.size(); ++i) {
            if (!kEveryStoredEndGetsItsRow && int(i) != store.current) {
                continue;
            }
            auto end = store.players[i].values.find(kEndKey);
            KS50::TKeptScore kept;
            if (end == store.players[i].values.end() ||
                !KS50::ParseKeptScore(TString(end->second.c_str()), kept)) {
                continue;
            }
            if (!std::binary_search(store.rows.begin(), store.rows.end(),
                                    std::string(kept.guid.CStr()))) {
                Fail(what + ": the stored end of #" + std::to_string(store.players[i].id) +
                     " has no score row (" + Describe(store) + ")");
            }
        }
    }

    // What the game shows is what the player did, refusals played on included.
    void check_shown(const std::string& what) {
        const int count = profiles::num_users();
        if (count != int(promised_.players.size())) {
            Fail(what + ": the game shows " + std::to_string(count) + " players, not " +
                 std::to_string(promised_.players.size()));
        }
        for (int i = 0; i < count; ++i) {
            const model_player& wanted = promised_.players[size_t(i)];
            if (game_id(i) != wanted.id) {
                Fail(what + ": the game shows #" + std::to_string(game_id(i)) + " as player " +
                     std::to_string(i) + ", not #" + std::to_string(wanted.id));
            }
            for (const auto& [key, value] : wanted.values) {
                std::string shown;
                profiles::as_user(i, [&shown, key = key] {
                    const int length = profiles::get_user_bytes(key.c_str(), nullptr, 0);
                    if (length > 0) {
                        std::string bytes(size_t(length), '\0');
                        profiles::get_user_bytes(key.c_str(), &bytes[0], length);
                        shown = TextOf(std::vector<uint8_t>(bytes.begin(), bytes.end()));
                    }
                });
                auto other = choices_also_.find({wanted.id, key});
                if (shown != value &&
                    (other == choices_also_.end() || other->second.count(shown) == 0)) {
                    Fail(what + ": the game shows \"" + shown + "\" as #" +
                         std::to_string(wanted.id) + "'s " + key + ", not \"" + value + "\"");
                }
            }
        }
        const int current = profiles::current_user();
        const int shown = current >= 0 && current < count ? game_id(current) : -1;
        if (shown != promised_.current) {
            Fail(what + ": the game's current player is #" + std::to_string(shown) + ", not #" +
                 std::to_string(promised_.current) + ", the one last chosen");
        }
    }

    // Nothing reaches the store or the score table once the run goes on unsaved (but what
    // earlier answers kept waiting, unless its switch is off).
    void check_unsaved(const stored_state& store, const std::string& what) {
        if (store == frozen_) {
            return;
        }
        if (kUnsavedNewcomerKeepsEarlierPromises &&
            Difference(store, kept_before_unsaved_, choices_also_).empty()) {
            return;
        }
        Fail(what + ": the store changed in a run left unsaved (left as " + Describe(frozen_) +
             ", now " + Describe(store) + ")");
    }

    ks50_fuzz::byte_reader& in_;
    std::unique_ptr<model_players> players_;
    std::unique_ptr<model_scores> scores_;
    std::unique_ptr<pers_manager> game_;
    level_module level_;

    promise promised_;
    // Every value written for a player, by id and key.
    std::map<std::pair<int, std::string>, std::set<std::string>> written_;
    alternatives choices_also_;
    // The names of new players refused and waiting for their notice's answer.
    std::vector<std::string> awaited_;
    // Players seen stored once (a delete refused may leave them there a while).
    std::set<int> kept_;
    // The guids of every end seen stored.
    std::set<std::string> ends_stored_;
    // The store at the last check.
    stored_state seen_;
    // A run left unsaved: the store as it was left, and what was promised before.
    bool unsaved_ = false;
    stored_state frozen_;
    promise kept_before_unsaved_;
    // The step is the first after a start.
    bool started_ = false;
    int tokens_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        if (Tracing()) {
            game_log_console_set(
                [](const TString& line, int) { std::fprintf(stderr, "  | %s\n", line.CStr()); });
        } else {
            ks50_fuzz::QuietGameLog();
        }
        KS50::TFileSystemRoots roots;
        roots.working = StoreFolder().c_str();
        roots.user = StoreFolder().c_str();
        roots.assets = StoreFolder().c_str();
        KS50::SetFileSystemRoots(roots);
        KS50::TSettings::Set("encryptionkey", kGameKey);
        // Armed before any store opens: the players' file takes the hook's file layer then.
        KS50::SetStorageFaultChooser([](long long, const char*) { return RefuseWrite(); });
        return true;
    }();
    (void)ready;
    std::error_code ignored;
    std::filesystem::remove_all(StoreFolder(), ignored);
    std::filesystem::create_directories(StoreFolder());
    gDisk = disk_state();
    gMade.clear();
    gNextId = 0;
    ks50_fuzz::byte_reader input{data, data + size};
    world game(input);
    game.play();
    refused_saves_clear();
    return 0;
}

// A run makes and frees many blocks (the database's pages): filling each new block with a
// pattern would take more of it than the game does.
extern "C" const char* __asan_default_options() {
    return "max_malloc_fill_size=0";
}
