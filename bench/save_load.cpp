// A scene's saved state through the board's persistence modules: a scene of 200 sprite objects
// whose every object the player changed (a flag, a number, a fraction, a text and its picture's
// place in its list of pictures).
//
// BM_SaveSceneStep200: one save step of the scenes module, the frame in which that scene's
// changed properties are written as text and stored (target: under 2 ms).
// BM_LoadSceneFrame200: the longest frame of a load of that scene from its script with its
// stored changes (every object made and declared from the script; the changes read through the
// separate state, init, on_load) (target: under 5 ms); beside it
// BM_LoadSceneFrame200Unchanged, the same frame with nothing stored (the scene from its
// script alone, bench/scene_loading.cpp's figure).
// BM_RawLuaSceneText200: the same stored text compiled and run as plain Lua in the game's
// script, beside them.
//
// Stored texts stay in memory here: bench/saves.cpp measures the database.
// Run: scripts/bench bench_save_load
#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <png.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/board_world.h"
#include "bench/bench_renderer.h"
#include "bench/scenes.h"
#include "core/files/file_index.h"
#include "core/script/script.h"
#include "core/window/screen.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "game/flow/game_board.h"
#include "game/flow/pers_io.h"
#include "game/flow/scene.h"
#include "game/model/ent_container.h"
#include "game/model/path_helper.h"
#include "game/objects/object.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kObjects = 200;

// Stored texts by key, kept in memory.
class memory_io : public pers_io {
public:
    void set_user(const KS50::TString&) override {}
    bool has_saved_data() override { return !texts.empty(); }
    void write(const KS50::TString& key, const void* bytes, int length) override {
        texts[key.CStr()] = std::string(static_cast<const char*>(bytes), length);
    }
    KS50::TString read(const KS50::TString& key) override {
        auto found = texts.find(key.CStr());
        return found == texts.end()
                   ? KS50::TString()
                   : KS50::TString(found->second.data(), static_cast<int>(found->second.size()));
    }
    void clear() override { texts.clear(); }
    std::map<std::string, std::string> texts;
};

// The game's serialiser, "misc/utils.lua" of the assets beside the program or above it.
std::string ReadSerialiser() {
    std::error_code error;
    fs::path at = fs::canonical("/proc/self/exe", error);
    for (; !at.empty() && at != at.root_path(); at = at.parent_path()) {
        std::ifstream in(at / "assets" / "misc" / "utils.lua", std::ios::binary);
        if (in) {
            return std::string((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        }
    }
    return std::string();
}

std::string SceneScript() {
    const std::vector<float> places = bench::SpritePositions(kObjects, kWidth, kHeight);
    std::string text = "level = {\n";
    for (int i = 0; i < kObjects; ++i) {
        text += "  { kind = 'sprite', name = 'o" + std::to_string(i) +
                "', active = true, free_text = 'plain', pointer_id = 2, sprites = { { filename "
                "= 'scenes/pic.png', x_rational = " +
                std::to_string(places[2 * i]) +
                ", y_rational = " + std::to_string(places[2 * i + 1]) + " } } },\n";
    }
    return text + "}\n";
}

struct save_bench : bench::board_world {
    memory_io* io = nullptr;

    bool Open() {
        if (!OpenFolder(kWidth, kHeight)) {
            return false;
        }
        const std::string serialiser = ReadSerialiser();
        if (serialiser.empty()) {
            error = "no assets/misc/utils.lua";
            return false;
        }
        Write("misc/utils.lua", serialiser);
        Write("scenes/groups.lua", "levels = { load = { 'big' } }\n");
        Write("scenes/big/scene.lua", SceneScript());
        if (!WritePicture()) {
            return false;
        }
        StartBoard(kWidth, kHeight);
        auto stored = std::make_unique<memory_io>();
        io = stored.get();
        game->pers.io = std::move(stored);
        return true;
    }

    // The longest frame of one load, in this thread's CPU time and on the wall clock apart
    // (the two need not be the same frame), and how many frames the load took.
    struct load_frames {
        double cpu = 0;
        double wall = 0;
        int count = 0;
    };

    // A load of the level (restoring what is stored), stepped until its task has run.
    load_frames Load() {
        game->start_session("load", false, true, false);
        load_frames longest;
        do {
            const double cpu0 = bench::Seconds(CLOCK_THREAD_CPUTIME_ID);
            const double wall0 = bench::Seconds(CLOCK_MONOTONIC);
            game->update();
            longest.wall = std::max(longest.wall, bench::Seconds(CLOCK_MONOTONIC) - wall0);
            longest.cpu = std::max(longest.cpu, bench::Seconds(CLOCK_THREAD_CPUTIME_ID) - cpu0);
            ++longest.count;
        } while (game->pers_status != pers_manager::kLoadDone);
        return longest;
    }

    // Every object changed as a player's scripts would change it.
    void Change() {
        scene* shown = game->find_scene("big");
        int i = 0;
        for (const std::unique_ptr<object>& item : shown->objects) {
            item->active = false;
            item->pointer_id = 4;
            item->fade_time = 0.25f * float(i % 8);
            item->free_text = "moved \"once\"";
            item->pos_set(item->x + 10.5f, item->y);
            ++i;
        }
    }

    // The scene's save step alone, as the save's frame runs it.
    void SaveStep() {
        game->scenes_module.scene_index = 0;
        game->scenes_module.save_step();
        game->scenes_module.scene_index = 0;
    }

    // The level loaded, every object changed and the scene saved once.
    bool Prepare(benchmark::State& state) {
        if (!Open()) {
            state.SkipWithError(error.c_str());
            return false;
        }
        Load();
        Change();
        SaveStep();
        return true;
    }

    const std::string& SceneText() { return io->texts["game_big"]; }
};

void BM_SaveSceneStep200(benchmark::State& state) {
    save_bench world;
    if (!world.Prepare(state)) {
        return;
    }
    for (auto _ : state) {
        world.SaveStep();
    }
    state.counters["text_bytes"] = double(world.SceneText().size());
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_SaveSceneStep200)->Unit(benchmark::kMillisecond);

// Each iteration is one whole load; its time is that load's longest frame in CPU time (what
// the frame costs us, whatever else runs on the machine). The counters give the longest frame
// on the wall clock, averaged over the loads, and the frames a load takes.
void LoadFrames(benchmark::State& state, save_bench& world, bool stored) {
    double wall = 0;
    int frames = 0;
    for (auto _ : state) {
        world.game->unload_all_scenes();
        if (!stored) {
            world.io->texts.clear();
        }
        const save_bench::load_frames longest = world.Load();
        state.SetIterationTime(longest.cpu);
        wall += longest.wall;
        frames = longest.count;
    }
    state.counters["longest_frame_wall_ms"] =
        state.iterations() > 0 ? wall * 1e3 / double(state.iterations()) : 0;
    state.counters["frames"] = frames;
}

void BM_LoadSceneFrame200(benchmark::State& state) {
    save_bench world;
    if (!world.Prepare(state)) {
        return;
    }
    LoadFrames(state, world, true);
    const scene* loaded = world.game->find_scene("big");
    state.counters["objects"] = loaded != nullptr ? double(loaded->objects.size()) : 0;
    state.counters["changed"] =
        loaded != nullptr && !loaded->objects.empty() && !loaded->objects.back()->active ? 1 : 0;
}
BENCHMARK(BM_LoadSceneFrame200)->Unit(benchmark::kMillisecond)->UseManualTime();

// The same load with nothing stored: the scene from its script alone, so that the difference
// is what the stored changes cost.
void BM_LoadSceneFrame200Unchanged(benchmark::State& state) {
    save_bench world;
    if (!world.Prepare(state)) {
        return;
    }
    LoadFrames(state, world, false);
}
BENCHMARK(BM_LoadSceneFrame200Unchanged)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_RawLuaSceneText200(benchmark::State& state) {
    save_bench world;
    if (!world.Prepare(state)) {
        return;
    }
    const std::string text = world.SceneText();
    lua_State* lua = world.game->script_get()->GetState();
    for (auto _ : state) {
        if (luaL_loadbuffer(lua, text.data(), text.size(), "=diff") != 0 ||
            lua_pcall(lua, 0, 0, 0) != 0) {
            state.SkipWithError("the stored text does not run");
            lua_pop(lua, 1);
            return;
        }
    }
    state.counters["text_bytes"] = double(text.size());
}
BENCHMARK(BM_RawLuaSceneText200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
