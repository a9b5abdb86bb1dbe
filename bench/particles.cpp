// A particle effect per frame: 10,000 live particles of a 32 x 32 texture under gravity with a
// colour fade, updated (the script's Update and the animation program) and drawn (the quads
// filled and handed to the renderer) on the OpenGL device at 1024 x 768. Reports the update
// and the submission apart, in milliseconds per frame, beside the whole frame: "fill_ms" is our
// own part of the submission (the quads filled and handed to the renderer), "submit_ms" adds
// the renderer's flush to the device. LÖVE's ParticleSystem on the same work:
//   love bench/peers/particles [SECONDS]
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/assets/asset_manager.h"
#include "core/particles/particle_renderer.h"
#include "core/particles/particle_system.h"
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
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1024, kHeight = 768, kSprite = 32;

constexpr const char* kEffect = R"lua(
pVelocity = Allocate(2)
pAge = Allocate(1)
SetNumParticles(10000)
pPosition:Init(fRange(Vec2(0, 0), Vec2(1024, 768)))
pVelocity:Init(fRange(Vec2(-50, -100), Vec2(50, 0)))
SetUpGravity(98)
pPosition:Anim(pPosition + fTimeScale(pVelocity))
pAge:Anim(pAge + fAge())
pColor:Anim(fFade(pAge, Color(1, 1, 1, 1), 100000, Color(1, 0.5, 0, 0)))
CreateParticles(10000)
)lua";

std::shared_ptr<TSurfaceTexture> MakeSprite() {
    auto sprite = TSurfaceTexture::CreateEmpty(kSprite, kSprite, true, kEmptyManaged, false, true);
    uint32_t* bits = nullptr;
    int pitch = 0;
    if (!sprite || !sprite->Lock(&bits, &pitch, kLockReadWrite)) {
        return nullptr;
    }
    for (int y = 0; y < kSprite; ++y) {
        for (int x = 0; x < kSprite; ++x) {
            const int dx = x - 16, dy = y - 16;
            bits[y * pitch + x] =
                (uint32_t(std::max(0, 255 - (dx * dx + dy * dy))) << 24) | 0xFFFFFF;
        }
    }
    sprite->Unlock();
    return sprite;
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_ParticleFrame(benchmark::State& state) {
    std::string error;
    ks50_bench::TBenchRenderer bench;
    if (!bench.Open(kWidth, kHeight, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    gfx::gl::GlDevice* device = bench.device.get();
    TRenderer* renderer = bench.renderer;
    void (*finish)() = bench.finish;
    {
        TLuaParticleSystem system;
        system.GetRenderer()->SetTexture(MakeSprite());
        system.LoadScript(kEffect);
        const TVec3 at(0, 0, 0);
        double update = 0, submit = 0, fill = 0;
        uint64_t frames = 0;
        for (auto _ : state) {
            const auto t0 = Clock::now();
            system.Update(16);
            const auto t1 = Clock::now();
            renderer->LockAndBeginDraw();
            renderer->Begin2d();
            const auto t2 = Clock::now();
            system.Draw(&at);
            const auto t2b = Clock::now();
            TRendererData::Get()->FlushDrawCache();
            const auto t3 = Clock::now();
            renderer->End2d();
            renderer->EndDraw();
            device->Present(nullptr);
            finish();
            update += Ms(t1 - t0);
            submit += Ms(t3 - t2);
            fill += Ms(t2b - t2);
            ++frames;
        }
        const double n = double(frames ? frames : 1);
        state.counters["update_ms"] = update / n;
        state.counters["submit_ms"] = submit / n;
        state.counters["fill_ms"] = fill / n;
        state.counters["particles"] = system.GetParticleCount();
    }
}

BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
