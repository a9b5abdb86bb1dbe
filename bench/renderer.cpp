// Frame cost of the renderer: 10,000 textured, alpha-blended 32 x 32 sprites per frame at
// 1024 x 768, each handed to TRenderer::DrawVertices as four kind-2 vertices through the
// default 2D effect (blend mode 0), on the OpenGL device. The argument is how many sprites
// share one texture before the next texture is selected: 10000 is one sprite sheet, 1 changes
// texture on every draw (two textures alternating). Reports milliseconds per frame (real
// time, the frame finished on the GPU), device calls and draw calls per frame.
//
// The screen fill: an opaque colour over the whole screen once a frame, as the game screen
// paints its window, drawn as a rectangle (FillRect, argument 0) or by the device's clear
// (ClearViewport, argument 1). Milliseconds per frame, real time and the program's own CPU
// time (with the rasterizer's threads), apart.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/model3d/effect_2d.h"
#include "core/model3d/vertex_set.h"
#include "core/render/renderer.h"
#include "core/render/surface_texture.h"
#include "platform/renderer_impl.h"
#include "platform/texture_device.h"
#include "port/gfx/gl/gl_device.h"
#include "port/gfx/gl/sdl_gl_context.h"
#include "bench/bench_renderer.h"

namespace {

using namespace KS50;
namespace gfx = port::gfx;

constexpr int kWidth = 1024, kHeight = 768, kQuads = 10000, kSprite = 32;

// A soft round sprite: alpha falls off towards the edge.
std::shared_ptr<TSurfaceTexture> MakeSprite(uint32_t tint) {
    auto sprite = TSurfaceTexture::CreateEmpty(kSprite, kSprite, true, kEmptyManaged, false, true);
    uint32_t* bits = nullptr;
    int pitch = 0;
    if (!sprite || !sprite->Lock(&bits, &pitch, kLockReadWrite)) {
        return nullptr;
    }
    for (int y = 0; y < kSprite; ++y) {
        for (int x = 0; x < kSprite; ++x) {
            const int dx = x - 16, dy = y - 16;
            const int a = std::max(0, 255 - (dx * dx + dy * dy));
            bits[y * pitch + x] = (uint32_t(a) << 24) | tint;
        }
    }
    sprite->Unlock();
    return sprite;
}

// Draws frames with `draw` inside a 2D section until the state ends, each presented and
// finished on the GPU, and reports the device calls and draw calls per frame.
template <typename Draw>
void RunFrames(benchmark::State& state, ks50_bench::TBenchRenderer& bench, Draw draw) {
    gfx::gl::GlDevice* device = bench.device.get();
    TRenderer* renderer = bench.renderer;
    uint64_t calls = 0, draws = 0, frames = 0;
    for (auto _ : state) {
        device->ResetStats();
        renderer->LockAndBeginDraw();
        renderer->Begin2d();
        draw();
        renderer->End2d();
        renderer->EndDraw();
        device->Present(nullptr);
        bench.finish();
        calls += device->GetStats().calls;
        draws += device->GetStats().drawCalls;
        ++frames;
    }
    const double n = double(frames ? frames : 1);
    state.counters["device_calls_per_frame"] = double(calls) / n;
    state.counters["draw_calls_per_frame"] = double(draws) / n;
}

void BM_RendererSprites(benchmark::State& state) {
    const int perTexture = int(state.range(0));
    std::string error;
    ks50_bench::TBenchRenderer bench;
    if (!bench.Open(kWidth, kHeight, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    TRenderer* renderer = bench.renderer;

    const std::shared_ptr<TTexture> sprites[2] = {MakeSprite(0x80C0FF), MakeSprite(0xFFC080)};
    if (!sprites[0] || !sprites[1]) {
        state.SkipWithError("no sprite texture");
        return;
    }
    std::vector<TVertex2d> quads(size_t(kQuads) * 4);
    uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245 + 12345) >> 8; };
    for (int q = 0; q < kQuads; ++q) {
        const float x = float(next() % (kWidth - kSprite)), y = float(next() % (kHeight - kSprite));
        const TColor32 color(0xFF000000u | (next() & 0xFFFFFF));
        TVertex2d* c = &quads[size_t(q) * 4];
        c[0] = {x, y, 0.1f, color, 0, 0};
        c[1] = {x + kSprite, y, 0.1f, color, 1, 0};
        c[2] = {x + kSprite, y + kSprite, 0.1f, color, 1, 1};
        c[3] = {x, y + kSprite, 0.1f, color, 0, 1};
    }

    RunFrames(state, bench, [&] {
        auto effect = renderer->GetDefault2dEffect();
        effect->SetBlendMode(0);
        for (int q = 0; q < kQuads; ++q) {
            effect->SetTexture(sprites[(q / perTexture) & 1]);
            TVertexSet set(&quads[size_t(q) * 4], 4);
            renderer->DrawVertices(kPrimTriangleFan, &set);
        }
    });
}

BENCHMARK(BM_RendererSprites)->Arg(10000)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RendererScreenFill(benchmark::State& state) {
    const bool clear = state.range(0) != 0;
    std::string error;
    ks50_bench::TBenchRenderer bench;
    if (!bench.Open(kWidth, kHeight, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    TRenderer* renderer = bench.renderer;
    const TColor black(0.0f, 0.0f, 0.0f, 1.0f);
    RunFrames(state, bench, [&] {
        if (clear) {
            renderer->ClearViewport(black);
        } else {
            renderer->FillRect(TRect(0, 0, kWidth, kHeight), black, nullptr);
        }
    });
    state.SetLabel(clear ? "ClearViewport" : "FillRect");
}

BENCHMARK(BM_RendererScreenFill)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
