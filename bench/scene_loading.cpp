// Scene figures, on the game board as the game window drives it: a scene of 200 sprite objects
// from its script to `start` (the scenes module's load: the script run twice, every object
// made, its properties read, its saved values recorded, init and on_init, the scene's
// on_load), target under 20 ms; and one frame of a scene of 300 sprite objects (the board's
// update, pre_draw and draw: object updates, the scene's pointer step, the flow states, every
// object drawn), target under 2 ms. The objects share one 32 x 32 picture at the Park-Miller
// places of bench/frames.cpp. 1024 x 768 offscreen; the frame is timed around the board's
// three calls (its `board_ms`), the wall and CPU clocks per frame beside it include the
// clear and the present.
// Run: scripts/bench bench_scene_loading
#include <benchmark/benchmark.h>
#include <png.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/board_world.h"
#include "bench/bench_renderer.h"
#include "bench/scenes.h"
#include "core/files/file_index.h"
#include "core/window/screen.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "game/flow/game_board.h"
#include "game/flow/scene.h"
#include "game/model/ent_container.h"
#include "game/model/frame_time.h"
#include "game/model/path_helper.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kLoadObjects = 200;
constexpr int kFrameObjects = 300;
constexpr float kFrameSeconds = 1.0f / 60.0f;

// A scene script of `count` sprite objects with one picture each.
std::string SceneScript(int count) {
    const std::vector<float> places = bench::SpritePositions(count, kWidth, kHeight);
    std::string text = "level = {\n";
    for (int i = 0; i < count; ++i) {
        text += "  { kind = 'sprite', name = 'o" + std::to_string(i) +
                "', active = true, sprites = { { filename = 'scenes/pic.png', x_rational = " +
                std::to_string(places[2 * i]) +
                ", y_rational = " + std::to_string(places[2 * i + 1]) + " } } },\n";
    }
    return text + "  on_load_fnc = function() loaded = (loaded or 0) + 1 end,\n}\n";
}

// A scratch game folder with the two scenes, the picture and the levels; the board on the
// window system over it.
struct TSceneBench : bench::board_world {
    bool Open() {
        if (!OpenFolder(kWidth, kHeight)) {
            return false;
        }
        Write("scenes/groups.lua", "levels = { load = { 'big' }, frame = { 'busy' } }\n");
        Write("scenes/big/scene.lua", SceneScript(kLoadObjects));
        Write("scenes/busy/scene.lua", SceneScript(kFrameObjects));
        if (!WritePicture()) {
            return false;
        }
        StartBoard(kWidth, kHeight);
        return true;
    }

    // A fresh load of the level, stepped until its task has entered the scene.
    void Load(const char* level) {
        game->start_session(level, false, false, false);
        do {
            game->update();
        } while (game->pers_status != pers_manager::kLoadDone);
    }

    void Frame(double& board_seconds) {
        game_frame_time_set(kFrameSeconds);
        bench.renderer->LockAndBeginDraw();
        bench.device->Clear(0, nullptr, port::gfx::clear::Target, 0xFF000000, 1.0f, 0);
        const double t0 = bench::Seconds(CLOCK_MONOTONIC);
        bench.renderer->Begin2d();
        game->update();
        game->pre_draw();
        bench.renderer->End2d();
        bench.renderer->Begin2d();
        game->draw();
        bench.renderer->End2d();
        board_seconds += bench::Seconds(CLOCK_MONOTONIC) - t0;
        bench.renderer->EndDraw();
        bench.device->Present(nullptr);
    }
};

void BM_SceneFromScriptToStart200(benchmark::State& state) {
    TSceneBench scene;
    if (!scene.Open()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    scene.Load("load");  // the picture and the scripts warm
    for (auto _ : state) {
        state.PauseTiming();
        scene.game->unload_all_scenes();
        state.ResumeTiming();
        scene.Load("load");
    }
    state.SetItemsProcessed(state.iterations() * kLoadObjects);
}
BENCHMARK(BM_SceneFromScriptToStart200)->Unit(benchmark::kMillisecond);

void BM_SceneFrame300(benchmark::State& state) {
    TSceneBench scene;
    if (!scene.Open()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    scene.Load("frame");
    double board_seconds = 0;
    for (int i = 0; i < 30; ++i) {
        scene.Frame(board_seconds);
    }
    board_seconds = 0;
    std::uint64_t frames = 0, draws = 0;
    const bench::FrameClocks clocks;
    for (auto _ : state) {
        scene.bench.device->ResetStats();
        scene.Frame(board_seconds);
        draws += scene.bench.device->GetStats().drawCalls;
        ++frames;
    }
    clocks.Report(state, frames);
    state.counters["draw_calls"] = double(draws) / double(frames ? frames : 1);
    const ::scene* shown = scene.game->current_scene_get();
    state.counters["objects"] = shown != nullptr ? double(shown->objects.size()) : 0;
    state.counters["board_ms"] = board_seconds * 1e3 / double(frames ? frames : 1);
}
BENCHMARK(BM_SceneFrame300)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
