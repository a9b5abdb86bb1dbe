// A frame of the credits roll: a credits file of 500 lines (a bracketed header every tenth
// line) in the window's roll at 1024 x 768, font size 24, so that about 32 lines are visible.
// The clock moves 16 ms per frame, so the roll really scrolls. Each frame is cleared, the
// window tree drawn (the credits window's own draw, its effects step and the roll) and
// presented, on the OpenGL device, offscreen, vsync off. Target: under 1 ms of our CPU time.
//
// Reported per frame: the window tree's draw as the calling thread's CPU time
// ("submit_cpu_ms") and wall time ("submit_ms"); the calling thread's and the process's CPU
// time and the wall time of the whole frame, present included ("thread_cpu_ms",
// "process_cpu_ms", "wall_ms"); device draw calls ("draw_calls"); the lines laid out
// ("lines"). The LÖVE peer (bench/peers/love, "text N") draws a paragraph of N characters,
// comparable to the roll's visible ~1,000.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/bench_renderer.h"
#include "bench/scenes.h"
#include "core/text/font_table.h"
#include "core/text/mini_vec_draw.h"
#include "core/text/text_graphic.h"
#include "core/time/app_time.h"
#include "game/windows/win_credits.h"
#include "platform/texture_device.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/core/window/fake_platform_services.h"
#include "tests/core/window/scripted_screen.h"

namespace {

using namespace KS50;

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kLines = 500;
constexpr int kFrameMs = 16;
constexpr int kWarmUpFrames = 30;

int gNow = 1000;
int Now() {
    return gNow;
}

std::string CreditsText() {
    std::string text;
    for (int i = 0; i < kLines; ++i) {
        if (i % 10 == 0) {
            text += "  [Part " + std::to_string(i / 10) + "]\n";
        } else {
            text += "The contributor of line " + std::to_string(i) + " and friends\n";
        }
    }
    return text;
}

struct TScene {
    ks50_bench::TBenchRenderer bench;
    FakePlatformServices platform;
    test::TScratchAssets assets;
    std::unique_ptr<test::TScriptedScreen> scripted;
    win_credits* credits = nullptr;
    TAppTimeSource previous_time = nullptr;
    std::string error;
    double submitted = 0;
    double submitted_cpu = 0;

    bool Open() {
        if (!bench.Open(kWidth, kHeight, error)) {
            return false;
        }
        PublishTextureDevice(bench.device.get(), false, false);
        // The text drawer calibrates outside a frame, as start-up makes it.
        TLhMiniVecDraw::Instance();
        previous_time = SetAppTimeSource(&Now);

        assets.Write("credits.txt", CreditsText());
        scripted = std::make_unique<test::TScriptedScreen>();
        scripted->manager.RegisterWindowType(win_credits::kTypeName, win_credits::ClassId());
        scripted->script->DoLuaString(
            "win_credits{ name = 'credits', x = 0, y = 0, w = 1024, h = 768, time = 60000,\n"
            "  fontsize = 24, file = 'credits.txt', headercolor = { 1, 0.8, 0.3, 1 } }()\n");
        credits = static_cast<win_credits*>(scripted->screen->FindChild("credits", -1));
        if (credits == nullptr || credits->text_get().graphic_get() == nullptr) {
            error = "the credits window was not made";
            return false;
        }
        return true;
    }

    void Frame() {
        gNow += kFrameMs;
        bench.renderer->LockAndBeginDraw();
        bench.device->Clear(0, nullptr, port::gfx::clear::Target, 0xFF000000, 1.0f, 0);
        const double start = bench::Seconds(CLOCK_MONOTONIC);
        const double start_cpu = bench::Seconds(CLOCK_THREAD_CPUTIME_ID);
        scripted->screen->DrawTree(0);
        submitted += bench::Seconds(CLOCK_MONOTONIC) - start;
        submitted_cpu += bench::Seconds(CLOCK_THREAD_CPUTIME_ID) - start_cpu;
        bench.renderer->EndDraw();
        bench.device->Present(nullptr);
    }

    ~TScene() {
        if (scripted) {
            scripted->manager.Shutdown();
            scripted.reset();
        }
        SetAppTimeSource(previous_time);
        TLhMiniVecDraw::DestroyInstance();
        DestroyFontTable();
        WithdrawTextureDevice();
    }
};

void BM_CreditsFrame(benchmark::State& state) {
    TScene scene;
    if (!scene.Open()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    for (int i = 0; i < kWarmUpFrames; ++i)
        scene.Frame();
    scene.submitted = 0;
    scene.submitted_cpu = 0;
    std::uint64_t draws = 0, frames = 0;
    const bench::FrameClocks clocks;
    for (auto _ : state) {
        scene.bench.device->ResetStats();
        scene.Frame();
        draws += scene.bench.device->GetStats().drawCalls;
        ++frames;
    }
    clocks.Report(state, frames);
    const double n = double(frames ? frames : 1);
    state.counters["submit_ms"] = scene.submitted * 1e3 / n;
    state.counters["submit_cpu_ms"] = scene.submitted_cpu * 1e3 / n;
    state.counters["draw_calls"] = double(draws) / n;
    state.counters["lines"] = double(scene.credits->text_get().graphic_get()->GetLineCount());
}

BENCHMARK(BM_CreditsFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
