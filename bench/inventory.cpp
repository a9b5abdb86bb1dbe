// The inventory bar's frame: its update and draw with 16 picked items in flight, each with its
// particle trail, over ten held items whose uses labels show, target under 0.3 ms. A flight
// that lands is started again at once, so 16 always fly. Beside it the same bar with nothing
// flying, for the cost of the flights. 1024 x 768, offscreen; frames are cleared, drawn and
// presented and never waited for. Reported per frame: the bar's update and draw calls
// (bar_ms, the figure the target is about; bar_update_ms its update alone), the whole frame's
// wall time, the calling thread's and the process's CPU time, and device draw calls.
// Run: SDL_VIDEODRIVER=offscreen build/release/bench/bench_inventory
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_renderer.h"
#include "bench/scenes.h"
#include "game/flow/inventory_manager.h"
#include "game/model/frame_time.h"
#include "game/objects/object_kinds_2d.h"
#include "game/objects/sprite_manager_2d.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kHeld = 10;
constexpr int kFlying = item_flight_ring::kSize;
constexpr int kWarmUpFrames = 30;
constexpr float kFrameSeconds = 1.0f / 60.0f;
// The demo's trail (misc/inventory/getting_trail.lua) as text: two sparks a frame.
constexpr const char* kTrail =
    "pAge = Allocate(1)\nSetNumParticles(48)\npPosition:Init(dLocus)\npScale:Init(5)\n"
    "pAge:Anim(pAge + fAge())\nAnim(fExpire(fGreater(pAge, 250)))\n"
    "function Update(elapsed) if gActive then CreateParticles(2) end end\n";

using bench::Seconds;

struct TInventoryScene {
    ks50_bench::TBenchRenderer bench;
    std::shared_ptr<KS50::TTexture> sprite;
    std::vector<std::unique_ptr<obj_item_2d>> held;
    std::vector<std::unique_ptr<obj_item_2d>> flying;
    inventory_manager bar;
    std::string error;
    int next_pick = 0;
    // The bar's own update and draw calls, summed.
    double bar_seconds = 0;
    double update_seconds = 0;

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
        bar.size_set(1024, 100);
        bar.pos_set(512, 718);
        bar.attach(nullptr);
        bar.max_slots = kHeld + kFlying;
        bar.items_window = kHeld;
        bar.slot_x = 64;
        bar.slot_w = 84;
        bar.slot_h = 100;
        bar.flights.init(0.8f, kTrail);
        for (int i = 0; i < kHeld; ++i) {
            held.push_back(MakeItem());
            held.back()->current_uses = 2 + i;  // every label shows
            bar.add_item_once(held.back().get());
        }
        bar.recount();
        for (int i = 0; i < kFlying; ++i) {
            flying.push_back(MakeItem());
        }
        return true;
    }

    std::unique_ptr<obj_item_2d> MakeItem() {
        auto item = std::make_unique<obj_item_2d>();
        auto& list = static_cast<sprite_manager_2d&>(item->sprite_list());
        auto picture = std::make_unique<ent_masked_sprite>();
        picture->texture_set(sprite);
        list.sprite_add(std::move(picture));
        item->active = true;
        item->init();
        return item;
    }

    // Keeps 16 flights going: each landed one is picked again from the top of the screen.
    void Refill(bool with_flights) {
        while (with_flights && bar.flights.running() < kFlying) {
            obj_item_2d* item = flying[next_pick % kFlying].get();
            const float x0 = 64.0f * static_cast<float>(next_pick % kFlying);
            bar.start_flight(item, x0, 100, kHeld + next_pick % kFlying, false);
            ++next_pick;
        }
    }

    void Frame(bool with_flights) {
        game_frame_time_set(kFrameSeconds);
        Refill(with_flights);
        bench.renderer->LockAndBeginDraw();
        bench.device->Clear(0, nullptr, port::gfx::clear::Target, 0xFF000000, 1.0f, 0);
        bench.renderer->Begin2d();
        const double start = Seconds(CLOCK_MONOTONIC);
        bar.update();
        const double updated = Seconds(CLOCK_MONOTONIC);
        bar.draw();
        const double drawn = Seconds(CLOCK_MONOTONIC);
        update_seconds += updated - start;
        bar_seconds += drawn - start;
        bench.renderer->End2d();
        bench.renderer->EndDraw();
        bench.device->Present(nullptr);
    }

    ~TInventoryScene() {
        bar.finish_flights();
        bar.clear();
        held.clear();
        flying.clear();
        sprite.reset();
    }
};

void RunFrames(benchmark::State& state, bool with_flights) {
    TInventoryScene scene;
    if (!scene.Open()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    for (int i = 0; i < kWarmUpFrames; ++i) {
        scene.Frame(with_flights);
    }
    std::uint64_t draws = 0, frames = 0;
    scene.bar_seconds = 0;
    scene.update_seconds = 0;
    const bench::FrameClocks clocks;
    for (auto _ : state) {
        scene.bench.device->ResetStats();
        scene.Frame(with_flights);
        draws += scene.bench.device->GetStats().drawCalls;
        ++frames;
    }
    const double n = double(frames ? frames : 1);
    state.counters["bar_ms"] = scene.bar_seconds * 1e3 / n;
    state.counters["bar_update_ms"] = scene.update_seconds * 1e3 / n;
    clocks.Report(state, frames);
    state.counters["draw_calls"] = double(draws) / n;
    state.counters["flying"] = scene.bar.flights.running();
}

void BM_InventoryFrame16Flights(benchmark::State& state) {
    RunFrames(state, true);
}

void BM_InventoryFrameNoFlights(benchmark::State& state) {
    RunFrames(state, false);
}

BENCHMARK(BM_InventoryFrame16Flights)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_InventoryFrameNoFlights)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
