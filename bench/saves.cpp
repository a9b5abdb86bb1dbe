// Saving and loading the game's progress.
//
// Saving 40 scenes of 4 KiB: each frame serialises one scene's table and holds its text
// (target: under 2 ms a frame); the final commit writes the 40 texts with the key list and the
// flags in one transaction (target: within 1.5 times raw SQLite inserting the same enciphered
// bytes in one transaction, BM_RawSqliteCommit).
//
// Loading a 100 KiB stored text through the separate state and copying its table into the
// game's script (target: within 2 times compiling and running the same text in the game's
// own state, BM_LoadChunkInGameState).
#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <algorithm>
#include <vector>

#include "core/crypto/cipher.h"
#include "core/files/file_index.h"
#include "core/script/script.h"
#include "core/settings/settings.h"
#include "game/flow/game_profiles.h"
#include "game/flow/pers_io.h"
#include "game/flow/pers_manager.h"
#include "game/flow/saved_chunk.h"
#include "bench/player_folder.h"

namespace {

constexpr int kScenes = 40;
constexpr int kSceneBytes = 4 * 1024;
constexpr int kChunkBytes = 100 * 1024;
constexpr const char* kKey = "QmVuY2hLZXkx";

// A scratch "user:" folder, the game's assets, a player, a script and a manager of the set
// "game" over the real database.
class save_world {
public:
    save_world() : folder_("ks50_saves_XXXXXX", kKey) {
        if (!folder_.made()) {
            return;
        }
        players_.init(1, nullptr);
        profiles::install(&players_);
        players_.add_user("Bench");
        manager.init("game", "lv", &script);
    }
    ~save_world() { profiles::install(nullptr); }
    bool ready() const { return folder_.made() && folder_.has_assets() && manager.save_table_fn; }
    const std::string& folder() const { return folder_.path(); }

    // Makes the global `name` a table whose saved text is about `bytes` long.
    void make_table(const char* name, int bytes) {
        script.DoLuaString((std::string(name) + " = {}").c_str());
        lua_State* state = script.GetState();
        const std::string fill = std::string("local t = ") + name +
                                 " for i = #t + 1, #t + 20 do t[i] = {x = i * 1.5, y = i / 3, "
                                 "name = 'object number ' .. i, shown = i % 2 == 0} end";
        std::string text;
        while (int(text.size()) < bytes) {
            script.DoLuaString(fill.c_str());
            manager.save_table("probe", name);
            text = manager.io->read("game_probe").CStr();
            (void)state;
        }
    }

    KS50::TScript script;
    pers_manager manager;

private:
    // The scratch folder the profiles and the manager stand on.
    bench_saves::player_folder folder_;
    game_profiles players_;
};

// Saves one scene per frame, round and round; never finishes on its own.
struct scenes_module : pers_mod {
    int save_step() override {
        manager->save_table(KS50::TString("scene") + std::to_string(next).c_str(), "scene_state");
        next = (next + 1) % kScenes;
        return 1;
    }
    int next = 0;
};

void BM_SaveSceneFrame(benchmark::State& state) {
    save_world world;
    if (!world.ready()) {
        state.SkipWithError("no folder or no assets/misc/utils.lua");
        return;
    }
    world.make_table("scene_state", kSceneBytes);
    scenes_module scenes;
    world.manager.add_module(&scenes);
    world.manager.start_save(nullptr, false);
    std::vector<double> frames;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        world.manager.step();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        frames.push_back(took.count());
    }
    std::sort(frames.begin(), frames.end());
    if (!frames.empty()) {
        state.counters["p99_ms"] = frames[frames.size() * 99 / 100];
        state.counters["slowest_ms"] = frames.back();
    }
    state.counters["text_bytes"] = double(world.manager.io->read("game_scene0").ByteLength());
}
BENCHMARK(BM_SaveSceneFrame)->Unit(benchmark::kMicrosecond);

// The texts of 40 scenes, held by a running save, then stored in its one commit.
void BM_SaveFinalCommit(benchmark::State& state) {
    save_world world;
    if (!world.ready()) {
        state.SkipWithError("no folder or no assets/misc/utils.lua");
        return;
    }
    const std::string text(kSceneBytes, 'x');
    for (auto _ : state) {
        state.PauseTiming();
        world.manager.io->begin_save(&world.manager);
        for (int i = 0; i < kScenes; ++i) {
            world.manager.io->write(("game_scene" + std::to_string(i)).c_str(), text.data(),
                                    int(text.size()));
        }
        state.ResumeTiming();
        world.manager.io->end_save("game_pers_saved_game");
    }
}
BENCHMARK(BM_SaveFinalCommit)->Unit(benchmark::kMillisecond)->UseRealTime();

// Raw SQLite on the same storage settings: the same 40 enciphered values in one transaction.
void BM_RawSqliteCommit(benchmark::State& state) {
    save_world world;
    if (!world.ready()) {
        state.SkipWithError("no folder");
        return;
    }
    sqlite3* db = bench_saves::open_raw_prefs(world.folder() + "/raw.db");
    if (db == nullptr) {
        state.SkipWithError("no database");
        return;
    }
    KS50::TCipher cipher(kKey);
    const std::string text(kSceneBytes, 'x');
    const std::vector<uint8_t> enciphered = cipher.EncryptBinary(text.data(), int(text.size()));
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO user VALUES(1, 0, ?, ?)", -1, &insert, nullptr);
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = 0; i < kScenes; ++i) {
            const std::string key = "game_scene" + std::to_string(i);
            sqlite3_bind_text(insert, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_blob(insert, 2, enciphered.data(), int(enciphered.size()), SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}
BENCHMARK(BM_RawSqliteCommit)->Unit(benchmark::kMillisecond)->UseRealTime();

// A stored text of about 100 KiB, as the serialiser writes it.
std::string chunk_text(save_world& world) {
    world.make_table("big", kChunkBytes);
    return world.manager.io->read("game_probe").CStr();
}

// Loads the 100 KiB chunk through the separate state, copying the table of the name asked for
// (none when the text defines no such table).
void load_chunk_rows(benchmark::State& state, const char* table) {
    save_world world;
    if (!world.ready()) {
        state.SkipWithError("no folder or no assets/misc/utils.lua");
        return;
    }
    const std::string text = chunk_text(world);
    const KS50::TString chunk(text.data(), int(text.size()));
    for (auto _ : state) {
        benchmark::DoNotOptimize(load_saved_chunk(world.script, "game_big", chunk, table));
    }
    state.counters["chunk_bytes"] = double(text.size());
}

void BM_LoadChunkSeparateState(benchmark::State& state) {
    load_chunk_rows(state, "big");
}
BENCHMARK(BM_LoadChunkSeparateState)->Unit(benchmark::kMicrosecond);

// The separate state's run alone: the text defines no table of the name asked for.
void BM_RunChunkSeparateStateNoCopy(benchmark::State& state) {
    load_chunk_rows(state, "other");
}
BENCHMARK(BM_RunChunkSeparateStateNoCopy)->Unit(benchmark::kMicrosecond);

void BM_LoadChunkInGameState(benchmark::State& state) {
    save_world world;
    if (!world.ready()) {
        state.SkipWithError("no folder or no assets/misc/utils.lua");
        return;
    }
    const std::string text = chunk_text(world);
    lua_State* lua = world.script.GetState();
    for (auto _ : state) {
        if (luaL_loadbuffer(lua, text.data(), text.size(), "=saved data") == 0) {
            lua_pcall(lua, 0, 0, 0);
        } else {
            lua_pop(lua, 1);
        }
    }
    state.counters["chunk_bytes"] = double(text.size());
}
BENCHMARK(BM_LoadChunkInGameState)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
