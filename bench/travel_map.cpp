// The travel map drawn as a scene draws it: an `obj_map` of 8 x 8 JPEG tiles of 256 x 256
// (a 2048 x 2048 picture) seen through an 800 x 600 frame, panned and zoomed every frame on the
// offscreen OpenGL device (1024 x 768, vsync off). Each frame the zoom level swings between
// fully in and fully out and the view centre circles the picture, so the set of visible tiles
// and their crops change every frame: from about 12 tiles at level 0 to all 64 at level 1.
// Each frame is cleared, drawn and presented.
//
// Reported per frame: our own work, the view's placement and the map's draw (crop, placement
// and the renderer's queuing of each tile), as the calling thread's CPU time ("map_cpu_ms",
// target under 0.5 ms); the same up to the end of the 2D section, where the queued quads go to
// the device, as CPU time ("submit_cpu_ms") and wall time ("map_ms"); the calling thread's and the
// process's CPU time and the wall time of the whole frame, present included ("thread_cpu_ms",
// "process_cpu_ms", "wall_ms"); device draw calls ("draw_calls"); the tiles drawn ("tiles");
// and the distinct tile textures ("textures", 64: each tile file is decoded once, the textures
// stay the same from the first frame to the last).
// Run: build/release/bench/bench_travel_map
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_renderer.h"
#include "bench/scenes.h"
#include "core/files/file_index.h"
#include "core/image/image_files.h"
#include "core/model3d/effect_2d.h"
#include "core/render/texture.h"
#include "core/text/format.h"
#include "game/model/frame_time.h"
#include "game/model/path_helper.h"
#include "game/objects/obj_map.h"

namespace {

using namespace KS50;

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kTiles = 8;
constexpr int kTileSide = 256;
// One full swing of the zoom and one circle of the centre take this many frames. The warm-up
// runs one whole cycle, so every tile has been drawn (and its picture sent to the device) once;
// the measured frames are whole cycles.
constexpr int kCycleFrames = 240;
constexpr int kWarmUpFrames = kCycleFrames;
constexpr int kMeasuredFrames = 3 * kCycleFrames;

struct TMapScene {
    ks50_bench::TBenchRenderer gfx;
    std::string folder;
    std::unique_ptr<obj_map> map;
    std::vector<const TTexture*> loaded;
    std::string error;
    double map_wall = 0;
    double map_cpu = 0;
    double submit_cpu = 0;
    std::uint64_t tiles_drawn = 0;
    int frame = 0;

    // Writes the tiles, each in a colour of its own, into a fresh "user:" folder.
    bool WriteTiles() {
        char pattern[] = "/tmp/ks50_bench_map_XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            error = "no temporary folder";
            return false;
        }
        folder = pattern;
        ClearFileIndex();
        TFileSystemRoots roots;
        roots.working = folder.c_str();
        roots.user = folder.c_str();
        SetFileSystemRoots(roots);
        path_helper::reset();
        std::vector<std::uint8_t> pixels(size_t(kTileSide) * kTileSide * 4);
        for (int r = 0; r < kTiles; ++r) {
            for (int c = 0; c < kTiles; ++c) {
                for (size_t at = 0; at < pixels.size(); at += 4) {
                    pixels[at] = std::uint8_t(40 + 25 * c);
                    pixels[at + 1] = std::uint8_t(40 + 25 * r);
                    pixels[at + 2] = std::uint8_t((at / 4 % kTileSide) & 0xFF);
                    pixels[at + 3] = 255;
                }
                if (!SaveJpegImage(Format("user:map_%02d%02d.jpg", r, c), 0.9f, kTileSide,
                                   kTileSide, kTileSide * 4, pixels.data())) {
                    error = "cannot write a tile";
                    return false;
                }
            }
        }
        return true;
    }

    bool Open() {
        if (!gfx.Open(kWidth, kHeight, error) || !WriteTiles()) {
            return false;
        }
        PublishTextureDevice(gfx.device.get(), false, false);
        game_frame_time_set(0);
        map = std::make_unique<obj_map>();
        map->name = "map";
        map->size_set(800, 600);
        map->pos_set(512, 384);
        map->rows = kTiles;
        map->columns = kTiles;
        map->gfx_files = "user:map";
        map->active = true;
        map->init();
        map->visible = true;
        for (const ent_map::tile& t : map->view.tiles()) {
            loaded.push_back(t.texture->texture.get());
        }
        if (std::set<const TTexture*>(loaded.begin(), loaded.end()).size() != kTiles * kTiles) {
            error = "the tiles did not load";
            return false;
        }
        return true;
    }

    // The view of this frame: the level swings 0 -> 1 -> 0, the centre circles the middle.
    void Place() {
        const double phase = 2 * M_PI * double(frame % kCycleFrames) / kCycleFrames;
        map->view.zoom_set(float(0.5 - 0.5 * std::cos(phase)));
        map->view.center_on(float(1024 + 700 * std::cos(phase)),
                            float(1024 + 700 * std::sin(phase)));
        ++frame;
    }

    void Frame() {
        gfx.renderer->LockAndBeginDraw();
        gfx.device->Clear(0, nullptr, port::gfx::clear::Target, 0xFF000000, 1.0f, 0);
        gfx.renderer->Begin2d();
        const double start = bench::Seconds(CLOCK_MONOTONIC);
        const double start_cpu = bench::Seconds(CLOCK_THREAD_CPUTIME_ID);
        Place();
        map->draw();
        map_cpu += bench::Seconds(CLOCK_THREAD_CPUTIME_ID) - start_cpu;
        gfx.renderer->End2d();
        map_wall += bench::Seconds(CLOCK_MONOTONIC) - start;
        submit_cpu += bench::Seconds(CLOCK_THREAD_CPUTIME_ID) - start_cpu;
        gfx.renderer->EndDraw();
        gfx.device->Present(nullptr);
    }

    int TilesInView() const {
        const ent_map& v = map->view;
        int n = 0;
        for (const ent_map::tile& t : v.tiles()) {
            const float half = kTileSide / 2.0f;
            n += t.centre_x + half > v.view_x && t.centre_x - half < v.view_x + v.view_width &&
                 t.centre_y + half > v.view_y && t.centre_y - half < v.view_y + v.view_height;
        }
        return n;
    }

    bool SameTextures() const {
        const std::vector<ent_map::tile>& tiles = map->view.tiles();
        for (size_t i = 0; i < tiles.size(); ++i) {
            if (tiles[i].texture->texture.get() != loaded[i]) {
                return false;
            }
        }
        return true;
    }

    ~TMapScene() {
        map.reset();
        gfx.assets.reset();
        if (!folder.empty()) {
            path_helper::reset();
            ClearFileIndex();
            SetFileSystemRoots(TFileSystemRoots());
            std::filesystem::remove_all(folder);
        }
    }
};

void BM_TravelMapPanZoom(benchmark::State& state) {
    TMapScene scene;
    if (!scene.Open()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    for (int i = 0; i < kWarmUpFrames; ++i) {
        scene.Frame();
    }
    scene.map_wall = 0;
    scene.map_cpu = 0;
    scene.submit_cpu = 0;
    std::uint64_t draws = 0, frames = 0, tiles = 0;
    const bench::FrameClocks clocks;
    for (auto _ : state) {
        scene.gfx.device->ResetStats();
        scene.Frame();
        draws += scene.gfx.device->GetStats().drawCalls;
        tiles += std::uint64_t(scene.TilesInView());
        ++frames;
    }
    clocks.Report(state, frames);
    if (!scene.SameTextures()) {
        state.SkipWithError("a tile texture changed: decoded again");
        return;
    }
    const double n = double(frames ? frames : 1);
    state.counters["map_ms"] = scene.map_wall * 1e3 / n;
    state.counters["map_cpu_ms"] = scene.map_cpu * 1e3 / n;
    state.counters["submit_cpu_ms"] = scene.submit_cpu * 1e3 / n;
    state.counters["draw_calls"] = double(draws) / n;
    state.counters["tiles"] = double(tiles) / n;
    state.counters["textures"] = double(scene.loaded.size());
}

BENCHMARK(BM_TravelMapPanZoom)
    ->Iterations(kMeasuredFrames)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
