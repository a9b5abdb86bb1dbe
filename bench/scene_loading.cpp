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
struct TSceneBench {
    ks50_bench::TBenchRenderer bench;
    std::string folder;
    std::unique_ptr<KS50::TWindowManager> windows;
    ent_container layer;
    std::unique_ptr<game_board> game;
    std::string error;

    bool Open() {
        if (!bench.Open(kWidth, kHeight, error)) {
            return false;
        }
        KS50::PublishTextureDevice(bench.device.get(), false, false);
        std::string pattern = (fs::temp_directory_path() / "ks50-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            error = "no scratch folder";
            return false;
        }
        folder = pattern;
        Write("scenes/groups.lua", "levels = { load = { 'big' }, frame = { 'busy' } }\n");
        Write("scenes/big/scene.lua", SceneScript(kLoadObjects));
        Write("scenes/busy/scene.lua", SceneScript(kFrameObjects));
        if (!WritePicture(folder + "/scenes/pic.png")) {
            error = "no picture";
            return false;
        }
        KS50::TFileSystemRoots roots;
        roots.working = folder.c_str();
        roots.assets = folder.c_str();
        KS50::SetFileSystemRoots(roots);
        KS50::IndexFolder(folder.c_str(), "");

        windows = std::make_unique<KS50::TWindowManager>();
        auto* screen = new KS50::TScreen;  // the manager owns it
        windows->SetRootWindow(screen);
        screen->SetSize(kWidth, kHeight);
        windows->SetScript(std::make_unique<KS50::TWindowScript>());
        // Names resolve as given first, as start-up sets it.
        if (path_helper::default_slot() == 0) {
            path_helper::init();
        }
        game = std::make_unique<game_board>();
        game->ui_layer = &layer;
        game->setup("game", "lv");
        return true;
    }

    void Write(const std::string& name, const std::string& text) {
        const fs::path path = fs::path(folder) / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    static bool WritePicture(const std::string& file) {
        std::vector<std::uint8_t> pixels(bench::kSpriteSide * bench::kSpriteSide * 4, 200);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = bench::kSpriteSide;
        image.height = bench::kSpriteSide;
        image.format = PNG_FORMAT_RGBA;
        return png_image_write_to_file(&image, file.c_str(), 0, pixels.data(), 0, nullptr) != 0;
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

    ~TSceneBench() {
        game.reset();
        windows.reset();
        KS50::ClearFileIndex();
        KS50::SetFileSystemRoots(KS50::TFileSystemRoots());
        if (!folder.empty()) {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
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
