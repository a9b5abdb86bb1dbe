// A scene's worth of sprite objects per frame: 1,000 sprite objects of 32 x 32, each updated
// and drawn as the board's frame does it, 50 of them cross-fading between their two sprites
// all the time; beside it the same 1,000 sprites drawn bare (as bench/frames.cpp draws them),
// so one run gives both rows. The LÖVE peer draws the bare row: bench/peers/love "sprites 1000".
// 1024 x 768, offscreen, point sampling, the soft sprite and the Park-Miller positions of
// bench/frames.cpp; frames are cleared, drawn and presented and never waited for. Reported per
// frame: wall time, the calling thread's and the process's CPU time, and device draw calls.
// Run: SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=8 build/release/bench/bench_scene_objects
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_renderer.h"
#include "bench/scenes.h"
#include "core/model3d/effect_2d.h"
#include "game/model/frame_time.h"
#include "game/objects/object_kinds_2d.h"
#include "game/objects/sprite_manager_2d.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kObjects = 1000;
constexpr int kFading = 50;
constexpr int kWarmUpFrames = 30;
// A 60 Hz game's frame: a cross-fade takes 12 frames.
constexpr float kFrameSeconds = 1.0f / 60.0f;

struct TObjectScene {
    ks50_bench::TBenchRenderer bench;
    std::shared_ptr<KS50::TTexture> sprite;
    std::vector<float> positions;
    std::vector<std::unique_ptr<obj_sprite_2d>> objects;
    std::string error;

    bool Open() {
        if (!bench.Open(kWidth, kHeight, error)) {
            return false;
        }
        KS50::PublishTextureDevice(bench.device.get(), false, false);
        sprite = bench::MakeSoftSprite();
        if (!sprite) {
            error = "no sprite texture";
            return false;
        }
        // The places of bench/frames.cpp and the peer.
        positions = bench::SpritePositions(kObjects, kWidth, kHeight);
        return true;
    }

    // The objects: one sprite each, two for the first kFading, which cross-fade.
    void MakeObjects() {
        for (int i = 0; i < kObjects; ++i) {
            auto o = std::make_unique<obj_sprite_2d>();
            auto& list = static_cast<sprite_manager_2d&>(o->sprite_list());
            for (int s = 0; s < (i < kFading ? 2 : 1); ++s) {
                auto picture = std::make_unique<ent_masked_sprite>();
                picture->texture_set(sprite);
                picture->pos_set(positions[2 * i], positions[2 * i + 1]);
                list.sprite_add(std::move(picture));
            }
            o->active = true;
            o->init();
            objects.push_back(std::move(o));
        }
    }

    void Begin() {
        bench.renderer->LockAndBeginDraw();
        bench.device->Clear(0, nullptr, port::gfx::clear::Target, 0xFF000000, 1.0f, 0);
        bench.renderer->Begin2d();
        // Point sampling, as the peer draws.
        if (std::shared_ptr<KS50::T2dEffect> effect = bench.renderer->GetDefault2dEffect()) {
            effect->SetTextureFilter(0);
        }
    }
    void End() {
        bench.renderer->End2d();
        bench.renderer->EndDraw();
        bench.device->Present(nullptr);
    }

    void ObjectFrame() {
        game_frame_time_set(kFrameSeconds);
        Begin();
        for (int i = 0; i < kFading; ++i) {
            auto& list = static_cast<sprite_manager_2d&>(objects[i]->sprite_list());
            if (list.sprite_fade_out.completed) {
                objects[i]->sprite_select(1 - list.current_index());
            }
        }
        for (const auto& o : objects) {
            o->update();
        }
        for (const auto& o : objects) {
            o->draw();
        }
        End();
    }

    void BareFrame() {
        Begin();
        for (size_t i = 0; i + 1 < positions.size(); i += 2) {
            sprite->DrawSprite(positions[i], positions[i + 1], 1.0f, 1.0f, 0.0f, 0);
        }
        End();
    }

    ~TObjectScene() {
        objects.clear();
        sprite.reset();
    }
};

template <typename Frame>
void RunFrames(benchmark::State& state, TObjectScene& scene, Frame frame) {
    for (int i = 0; i < kWarmUpFrames; ++i) {
        frame();
    }
    std::uint64_t draws = 0, frames = 0;
    const bench::FrameClocks clocks;
    for (auto _ : state) {
        scene.bench.device->ResetStats();
        frame();
        draws += scene.bench.device->GetStats().drawCalls;
        ++frames;
    }
    clocks.Report(state, frames);
    state.counters["draw_calls"] = double(draws) / double(frames ? frames : 1);
}

void BM_BareSprites(benchmark::State& state) {
    TObjectScene scene;
    if (!scene.Open()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    RunFrames(state, scene, [&] { scene.BareFrame(); });
}

void BM_SpriteObjects(benchmark::State& state) {
    TObjectScene scene;
    if (!scene.Open()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    scene.MakeObjects();
    RunFrames(state, scene, [&] { scene.ObjectFrame(); });
}

BENCHMARK(BM_BareSprites)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpriteObjects)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
