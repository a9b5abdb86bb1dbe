// A change of player with game variables of a long playthrough: 500 glyphex parts (active and
// solved) and 500 places for each of two players. One switch saves the old player's variables
// (serialised, enciphered and committed to the preferences database) and loads the new
// player's (read, deciphered, run apart and copied into the game's script). Target: under
// 10 ms a switch, reported beside raw SQLite writing and reading the same enciphered bytes
// (BM_RawSqliteSwitchBytes). The leaving player has moved on since their last save (their
// last place visited is new), so the save has something to write: the database leaves pages
// written over with the same bytes untouched, and a save of unchanged variables would reach
// the disk with nothing. The new current player's index goes to the disk in the same commit
// as the old player's variables; BM_SwitchVariablesOnly leaves the index out.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "core/crypto/cipher.h"
#include "core/script/script.h"
#include "game/flow/game_profiles.h"
#include "game/flow/game_vars.h"
#include "game/flow/pers_io.h"
#include "bench/player_folder.h"

namespace {

constexpr int kEntries = 500;
constexpr const char* kKey = "QmVuY2hLZXky";

// Two players over the real database in a scratch "user:" folder, each with their variables
// stored, Al current at the start.
class switch_world {
public:
    switch_world() : folder_("ks50_switch_XXXXXX", kKey) {
        if (!folder_.made() || !folder_.has_assets()) {
            return;
        }
        players.init(1, nullptr);
        profiles::install(&players);
        vars.init(&script);
        players.set_vars_hook(&vars);
        for (const char* name : {"Bob", "Al"}) {
            players.add_user(name);
            for (int i = 1; i <= kEntries; ++i) {
                vars.glyphex_enable_part(i);
                vars.glyphex_solve_part(i);
                vars.active_places.push_back(
                    (std::string(name) + "_place_" + std::to_string(i)).c_str());
            }
            vars.save();
        }
    }
    ~switch_world() {
        players.set_vars_hook(nullptr);
        vars.shutdown();
        profiles::install(nullptr);
    }
    bool ready() const { return folder_.made() && vars.manager && vars.manager->save_table_fn; }
    const std::string& folder() const { return folder_.path(); }
    std::string stored_text() const { return vars.manager->io->read("vars_globals").CStr(); }

private:
    // Made first, gone last: everything below stands on it.
    bench_saves::player_folder folder_;

public:
    KS50::TScript script;
    game_profiles players;
    game_vars vars;
};

// A last place visited that no save has held before.
KS50::TString moved_on(int count) {
    return KS50::TString(("place_" + std::to_string(count)).c_str());
}

void BM_ProfileSwitch(benchmark::State& state) {
    switch_world world;
    if (!world.ready()) {
        state.SkipWithError("no folder or no assets/misc/utils.lua");
        return;
    }
    int next = 0;
    int moved = 0;
    for (auto _ : state) {
        world.vars.last_place_visited = moved_on(moved++);
        world.players.select_user(next);
        next = 1 - next;
    }
    if (world.vars.active_places.size() != size_t(kEntries)) {
        state.SkipWithError("a switch lost variables");
    }
    state.counters["text_bytes"] = double(world.stored_text().size());
}
BENCHMARK(BM_ProfileSwitch)->Unit(benchmark::kMillisecond)->UseRealTime();

// The variables' part of the switch alone: the old player's save and the new player's load,
// without the profiles' own commit of the current player's index (not timed).
void BM_SwitchVariablesOnly(benchmark::State& state) {
    switch_world world;
    if (!world.ready()) {
        state.SkipWithError("no folder or no assets/misc/utils.lua");
        return;
    }
    int next = 0;
    int moved = 0;
    for (auto _ : state) {
        world.vars.last_place_visited = moved_on(moved++);
        world.vars.save();
        state.PauseTiming();
        world.players.set_vars_hook(nullptr);
        world.players.select_user(next);
        world.players.set_vars_hook(&world.vars);
        state.ResumeTiming();
        world.vars.select_user();
        next = 1 - next;
    }
    if (world.vars.active_places.size() != size_t(kEntries)) {
        state.SkipWithError("a switch lost variables");
    }
}
BENCHMARK(BM_SwitchVariablesOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// Raw SQLite on the same storage settings: the old player's enciphered text written in one
// transaction, the new player's read back and deciphered.
void BM_RawSqliteSwitchBytes(benchmark::State& state) {
    switch_world world;
    if (!world.ready()) {
        state.SkipWithError("no folder");
        return;
    }
    const std::string text = world.stored_text();
    sqlite3* db = bench_saves::open_raw_prefs(world.folder() + "/raw.db");
    if (db == nullptr) {
        state.SkipWithError("no database");
        return;
    }
    KS50::TCipher cipher(kKey);
    const std::vector<uint8_t> enciphered = cipher.EncryptBinary(text.data(), int(text.size()));
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO user VALUES(1, ?, 'vars_globals', ?)", -1,
                       &insert, nullptr);
    sqlite3_prepare_v2(db, "SELECT value FROM user WHERE install = 1 AND idx = ? AND key = ?", -1,
                       &select, nullptr);
    for (int idx : {0, 1}) {
        sqlite3_bind_int(insert, 1, idx);
        sqlite3_bind_blob(insert, 2, enciphered.data(), int(enciphered.size()), SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    int next = 0;
    size_t read = 0;
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_int(insert, 1, 1 - next);
        sqlite3_bind_blob(insert, 2, enciphered.data(), int(enciphered.size()), SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_bind_int(select, 1, next);
        sqlite3_bind_text(select, 2, "vars_globals", -1, SQLITE_STATIC);
        if (sqlite3_step(select) == SQLITE_ROW) {
            const std::vector<uint8_t> plain = cipher.DecryptBinary(
                sqlite3_column_blob(select, 0), sqlite3_column_bytes(select, 0));
            read = plain.size();
        }
        sqlite3_reset(select);
        next = 1 - next;
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(select);
    sqlite3_close(db);
    state.counters["text_bytes"] = double(read);
}
BENCHMARK(BM_RawSqliteSwitchBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
