// Frame cost of text: a paragraph of 2,000 characters in the built-in default font at size 20,
// laid out and drawn every frame through the renderer on the OpenGL device (1024 x 768,
// headless), as the game's text windows do.
//
// - ColdFrame: the glyph cache is emptied before each frame, so every glyph is scan-converted.
// - SteadyFrame: the cache holds the paragraph's glyphs; drawing replays spans.
// - ScaleAnimated: the scale changes every frame (a zooming text), so glyphs miss the cache;
//   the cache's entry and span counts are reported against their bounds.
// Times are per frame, real time, with the frame finished on the GPU. "cpu_only" variants run
// the same work with the renderer drawing nothing (no device), to separate layout and
// rasterization from the device's line drawing.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/render/renderer.h"
#include "core/text/font_table.h"
#include "core/text/mini_vec_draw.h"
#include "core/text/text_graphic.h"
#include "platform/renderer_impl.h"
#include "port/gfx/gl/gl_device.h"
#include "port/gfx/gl/sdl_gl_context.h"
#include "bench/scenes.h"

namespace {

using namespace KS50;

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kParagraphLength = 2000;

std::string Paragraph() {
    return bench::Paragraph(kParagraphLength);
}

// A renderer over a hidden OpenGL window (or over no device at all).
struct Screen {
    std::unique_ptr<port::gfx::gl::SdlGlContext> context;
    std::unique_ptr<port::gfx::gl::GlDevice> device;
    void (*finish)() = nullptr;
    TRenderer* renderer = nullptr;

    bool Open(bool withDevice, std::string& error) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (withDevice) {
            context = port::gfx::gl::SdlGlContext::CreateHidden(kWidth, kHeight, error);
            if (!context)
                return false;
            port::gfx::PresentParameters params;
            params.backBufferWidth = kWidth;
            params.backBufferHeight = kHeight;
            if (port::gfx::gl::GlDevice::Create(*context, params, device, error) !=
                port::gfx::Result::Ok) {
                return false;
            }
            finish = reinterpret_cast<void (*)()>(context->GetProcAddress("glFinish"));
        }
        TRenderer::SetImplFactory(&TGfxRendererImpl::Create);
        renderer = TRenderer::Instance();
        TGfxRendererImpl* impl = TGfxRendererImpl::Get();
        impl->SetDevice(device.get());
        impl->SetScreenSize(kWidth, kHeight);
        renderer->SetOption("width", "1024");
        renderer->SetOption("height", "768");
        renderer->PushViewport(TRect(0, 0, kWidth, kHeight));
        renderer->PushClipRect(TRect(0, 0, kWidth, kHeight));
        return true;
    }

    ~Screen() {
        TLhMiniVecDraw::DestroyInstance();
        if (TGfxRendererImpl* impl = TGfxRendererImpl::Get())
            impl->SetDevice(nullptr);
        TRenderer::DestroyInstance();
        TRenderer::SetImplFactory(nullptr);
        DestroyFontTable();
    }

    template <typename F>
    void Frame(F draw) {
        const bool drawing = renderer->LockAndBeginDraw();
        const bool in2d = drawing ? renderer->Begin2d() : false;
        draw();
        if (in2d)
            renderer->End2d();
        if (drawing)
            renderer->EndDraw();
        if (finish)
            finish();
    }
};

enum Mode { kCold, kSteady, kScaleAnimated };

void RunTextFrames(benchmark::State& state, Mode mode, bool withDevice) {
    Screen screen;
    std::string error;
    if (!screen.Open(withDevice, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    TLhMiniVecDraw* drawer = TLhMiniVecDraw::Instance();
    std::unique_ptr<TTextGraphic> graphic(TTextGraphic::Create(
        Paragraph().c_str(), 1000, 740, 0, kBuiltInFontName, 20, TColor(1, 1, 1, 1)));
    size_t spans = 0;
    drawer->SetSpanListener([&spans](int, int, int, TColor32) { ++spans; });
    screen.Frame([&] { graphic->Draw(TVec2(10, 10), kHeight, 1, 1, nullptr); });

    size_t frames = 0, mostEntries = 0, mostSpans = 0;
    for (auto _ : state) {
        if (mode == kCold)
            drawer->ClearCache();
        float scale = mode == kScaleAnimated ? 0.5f + 0.001f * float(frames % 1000) : 1.0f;
        spans = 0;
        screen.Frame([&] {
            graphic->Layout();
            graphic->Draw(TVec2(10, 10), kHeight, scale, 1, nullptr);
        });
        ++frames;
        mostEntries = std::max(mostEntries, drawer->GetCacheEntryCount());
        mostSpans = std::max(mostSpans, drawer->GetCachedSpanCount());
    }
    state.counters["lines"] = double(graphic->GetLineCount());
    state.counters["spans_per_frame"] = double(spans);
    state.counters["cache_entries_max"] = double(mostEntries);
    state.counters["cache_spans_max"] = double(mostSpans);
    state.counters["cache_flushes"] = double(drawer->GetCacheFlushes());
    state.counters["entry_bound"] = double(TLhMiniVecDraw::kMaxCacheEntries);
    state.counters["span_bound"] = double(TLhMiniVecDraw::kMaxCachedSpans);
}

void BM_ColdFrame(benchmark::State& state) {
    RunTextFrames(state, kCold, true);
}
void BM_SteadyFrame(benchmark::State& state) {
    RunTextFrames(state, kSteady, true);
}
void BM_ScaleAnimated(benchmark::State& state) {
    RunTextFrames(state, kScaleAnimated, true);
}
void BM_ColdFrame_cpu_only(benchmark::State& state) {
    RunTextFrames(state, kCold, false);
}
void BM_SteadyFrame_cpu_only(benchmark::State& state) {
    RunTextFrames(state, kSteady, false);
}

BENCHMARK(BM_ColdFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SteadyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScaleAnimated)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(400);
BENCHMARK(BM_ColdFrame_cpu_only)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SteadyFrame_cpu_only)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
