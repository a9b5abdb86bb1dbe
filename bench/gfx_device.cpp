// Frame cost of the OpenGL device: 10,000 textured, alpha-blended 32 x 32 quads at 1024 x 768,
// drawn as kind-2 vertices (position, packed colour, one texture coordinate) from client
// memory. The argument is the number of quads per draw call: 1 is a naive sprite loop (one
// triangle fan each), larger values are what a batching draw cache sends (triangle lists).
// Reports milliseconds per frame (real time, the frame finished on the GPU) and device calls
// per frame.
// BM_FullScreenPictures: four pictures over the whole 1024 x 768 screen a frame, as a scene's
// ground and its layers come, drawn with the 2D renderer's alpha blending; the picture's texels
// all opaque (1) or not (0), sampled nearest (0) or linearly (1). An opaque picture is the
// same drawn unblended, which the device does and a software rasterizer fills several times
// faster; its time per frame against the translucent picture's shows the gain.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "port/gfx/gl/gl_device.h"
#include "port/gfx/gl/sdl_gl_context.h"

namespace {

using namespace port::gfx;

constexpr uint32_t kWidth = 1024, kHeight = 768, kQuads = 10000, kSprite = 32;

struct Vertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};

Matrix Ortho2d(float width, float height) {
    const float l = 0.5f, r = width + 0.5f, t = 0.5f, b = height + 0.5f;
    Matrix m;
    m.m[0][0] = 2.0f / (r - l);
    m.m[1][1] = 2.0f / (t - b);
    m.m[3][0] = (l + r) / (l - r);
    m.m[3][1] = (t + b) / (b - t);
    return m;
}

// A device on a hidden 1024 x 768 window, and the driver's glFinish to end a frame with.
struct BenchDevice {
    std::unique_ptr<gl::SdlGlContext> context;
    std::unique_ptr<gl::GlDevice> device;
    void (*finish)() = nullptr;

    // False (the benchmark skipped with the reason) when there is no OpenGL.
    bool Open(benchmark::State& state) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::string error;
        context = gl::SdlGlContext::CreateHidden(int(kWidth), int(kHeight), error);
        PresentParameters params;
        params.backBufferWidth = kWidth;
        params.backBufferHeight = kHeight;
        if (!context || gl::GlDevice::Create(*context, params, device, error) != Result::Ok) {
            state.SkipWithError(error.c_str());
            return false;
        }
        finish = reinterpret_cast<void (*)()>(context->GetProcAddress("glFinish"));
        return true;
    }
};

// Opens a frame as the 2D renderer draws: cleared, no depth, alpha blending, kind-2 vertices.
void BeginBlended2dFrame(gl::GlDevice& device) {
    device.ResetStats();
    device.BeginScene();
    device.Clear(0, nullptr, clear::Target, 0xFF203040, 1.0f, 0);
    device.SetTransform(TransformType::World, Matrix{});
    device.SetTransform(TransformType::View, Matrix{});
    device.SetTransform(TransformType::Projection, Ortho2d(float(kWidth), float(kHeight)));
    device.SetRenderState(RenderState::ZEnable, value::ZFalse);
    device.SetRenderState(RenderState::CullMode, value::CullNone);
    device.SetRenderState(RenderState::Lighting, 0);
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    device.SetRenderState(RenderState::SrcBlend, value::BlendSrcAlpha);
    device.SetRenderState(RenderState::DestBlend, value::BlendInvSrcAlpha);
    device.SetTextureStageState(0, TextureStageState::AlphaOp, value::TopModulate);
    device.SetFVF(fvf::Xyz | fvf::Diffuse | fvf::Tex1);
}

void BM_TexturedAlphaQuads(benchmark::State& state) {
    const uint32_t perCall = uint32_t(state.range(0));
    BenchDevice bench;
    if (!bench.Open(state))
        return;
    gl::GlDevice* device = bench.device.get();

    // A soft round sprite: alpha falls off towards the edge.
    std::shared_ptr<Texture> sprite;
    device->CreateTexture(kSprite, kSprite, 1, 0, Format::A8R8G8B8, Pool::Managed, sprite);
    LockedRect locked;
    sprite->LockRect(0, locked, nullptr, 0);
    for (uint32_t y = 0; y < kSprite; ++y) {
        for (uint32_t x = 0; x < kSprite; ++x) {
            const int dx = int(x) - 16, dy = int(y) - 16;
            const int a = std::max(0, 255 - (dx * dx + dy * dy));
            locked.bits[y * locked.pitch + x] = (uint32_t(a) << 24) | 0x80C0FF;
        }
    }
    sprite->UnlockRect(0);

    // Quads laid out as triangle lists (6 vertices each) and as fans (4 each).
    std::vector<Vertex> lists(kQuads * 6), fans(kQuads * 4);
    uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245 + 12345) >> 8; };
    for (uint32_t q = 0; q < kQuads; ++q) {
        const float x = float(next() % (kWidth - kSprite)), y = float(next() % (kHeight - kSprite));
        const uint32_t color = 0xFF000000 | (next() & 0xFFFFFF);
        const Vertex c[4] = {{x, y, 0.1f, color, 0, 0},
                             {x + kSprite, y, 0.1f, color, 1, 0},
                             {x + kSprite, y + kSprite, 0.1f, color, 1, 1},
                             {x, y + kSprite, 0.1f, color, 0, 1}};
        const int order[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i)
            lists[q * 6 + i] = c[order[i]];
        for (int i = 0; i < 4; ++i)
            fans[q * 4 + i] = c[i];
    }

    uint64_t calls = 0, frames = 0;
    for (auto _ : state) {
        BeginBlended2dFrame(*device);
        device->SetRenderState(RenderState::AlphaTestEnable, 1);
        device->SetRenderState(RenderState::AlphaRef, 1);
        device->SetRenderState(RenderState::AlphaFunc, value::CmpGreaterEqual);
        device->SetSamplerState(0, SamplerState::MinFilter, value::FilterLinear);
        device->SetSamplerState(0, SamplerState::MagFilter, value::FilterLinear);
        device->SetTexture(0, sprite);
        if (perCall == 1) {
            for (uint32_t q = 0; q < kQuads; ++q) {
                device->DrawPrimitiveUP(PrimitiveType::TriangleFan, 2, &fans[q * 4],
                                        sizeof(Vertex));
            }
        } else {
            for (uint32_t q = 0; q < kQuads; q += perCall) {
                const uint32_t n = std::min(perCall, kQuads - q);
                device->DrawPrimitiveUP(PrimitiveType::TriangleList, n * 2, &lists[q * 6],
                                        sizeof(Vertex));
            }
        }
        device->EndScene();
        device->Present(nullptr);
        bench.finish();
        calls += device->GetStats().calls;
        ++frames;
    }
    state.counters["device_calls_per_frame"] = double(calls) / double(frames ? frames : 1);
    state.counters["quads_per_call"] = double(perCall);
}

void BM_FullScreenPictures(benchmark::State& state) {
    const bool opaque = state.range(0) != 0, linear = state.range(1) != 0;
    BenchDevice bench;
    if (!bench.Open(state))
        return;
    gl::GlDevice* device = bench.device.get();
    std::shared_ptr<Texture> picture;
    device->CreateTexture(kWidth, kHeight, 1, 0, Format::A8R8G8B8, Pool::Managed, picture);
    LockedRect locked;
    picture->LockRect(0, locked, nullptr, 0);
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            const uint32_t alpha = opaque ? 0xFF : 0x80 + (x ^ y) % 0x7F;
            locked.bits[y * locked.pitch + x] = (alpha << 24) | ((x * 7 + y * 13) & 0xFFFFFF);
        }
    }
    picture->UnlockRect(0);
    const float w = float(kWidth), h = float(kHeight);
    const Vertex quad[6] = {{0, 0, 0.1f, 0xFFFFFFFF, 0, 0}, {w, 0, 0.1f, 0xFFFFFFFF, 1, 0},
                            {w, h, 0.1f, 0xFFFFFFFF, 1, 1}, {0, 0, 0.1f, 0xFFFFFFFF, 0, 0},
                            {w, h, 0.1f, 0xFFFFFFFF, 1, 1}, {0, h, 0.1f, 0xFFFFFFFF, 0, 1}};
    uint64_t unblended = 0, frames = 0;
    auto frame = [&] {
        BeginBlended2dFrame(*device);
        const uint32_t filter = linear ? value::FilterLinear : value::FilterPoint;
        device->SetSamplerState(0, SamplerState::MinFilter, filter);
        device->SetSamplerState(0, SamplerState::MagFilter, filter);
        device->SetSamplerState(0, SamplerState::AddressU, value::AddressClamp);
        device->SetSamplerState(0, SamplerState::AddressV, value::AddressClamp);
        device->SetTexture(0, picture);
        for (int layer = 0; layer < 4; ++layer)
            device->DrawPrimitiveUP(PrimitiveType::TriangleList, 2, quad, sizeof(Vertex));
        device->EndScene();
        device->Present(nullptr);
        bench.finish();
    };
    // The rasterizer compiles its code for the states at their first draw.
    frame();
    for (auto _ : state) {
        frame();
        unblended += device->GetStats().unblendedDraws;
        ++frames;
    }
    state.counters["unblended_draws_per_frame"] = double(unblended) / double(frames ? frames : 1);
}

BENCHMARK(BM_FullScreenPictures)
    ->ArgNames({"opaque", "linear"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_TexturedAlphaQuads)
    ->Arg(1)
    ->Arg(100)
    ->Arg(2000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
