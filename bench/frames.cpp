// Whole frames as a game draws them, for the side-by-side comparison with LÖVE in bench/peers:
// an empty frame, 1,000 / 10,000 / 50,000 alpha-blended 32 x 32 sprites through DrawSprite,
// and the text paragraph of bench/text.cpp at 500 / 2,000 / 8,000 / 32,000 characters, laid
// out and drawn every frame. 1024 x 768, offscreen, vsync off; each frame is cleared, drawn
// and presented, and never waited for (as a game loop runs), so the time per frame is the
// pipeline's throughput. Present hands each frame to the rasterizer, as a swap on a visible
// window does, and holds the game at most two frames ahead of it, so wall time is that of the
// slower of the calling thread and the rasterizer; the letterboxed rows wait at every Present,
// where the copy reads the frame just drawn. Besides wall time per frame it reports the calling
// thread's and the process's CPU time per frame, device draw calls per frame and heap
// allocations per frame (operator new, counted over the measured frames), and the process's
// page faults per frame.
//
// The peer programs draw the same pictures: the same sprite pixels, positions (a Park-Miller
// sequence both sides can compute exactly), blend and point sampling.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/model3d/effect_2d.h"
#include "core/render/renderer.h"
#include "core/render/surface_texture.h"
#include "core/text/font_table.h"
#include "core/text/mini_vec_draw.h"
#include "core/text/text_graphic.h"
#include "platform/renderer_impl.h"
#include "platform/texture_device.h"
#include "port/gfx/gl/gl_device.h"
#include "port/gfx/gl/sdl_gl_context.h"
#include "bench/scenes.h"

namespace {
std::atomic<std::uint64_t> gAllocations{0};
}  // namespace

// Only the plain forms are replaced: the array forms call them. Kept out of line, so that the
// compiler does not pair the free inside with a new expression it inlined.
[[gnu::noinline]] void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace KS50;

constexpr int kWidth = 1024, kHeight = 768, kSprite = 32;

struct TScene {
    std::unique_ptr<port::gfx::gl::SdlGlContext> context;
    std::unique_ptr<port::gfx::gl::GlDevice> device;
    std::unique_ptr<TAssetManager> manager;
    std::shared_ptr<TTexture> sprite;
    std::unique_ptr<TTextGraphic> text;
    TRenderer* renderer = nullptr;
    std::vector<float> positions;
    std::string error;

    bool Open() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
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
        manager = std::make_unique<TAssetManager>();
        TRenderer::SetImplFactory(&TGfxRendererImpl::Create);
        renderer = TRenderer::Instance();
        TGfxRendererImpl::Get()->SetDevice(device.get());
        TGfxRendererImpl::Get()->SetScreenSize(kWidth, kHeight);
        renderer->SetOption("width", "1024");
        renderer->SetOption("height", "768");
        renderer->PushViewport(TRect(0, 0, kWidth, kHeight));
        renderer->PushClipRect(TRect(0, 0, kWidth, kHeight));
        PublishTextureDevice(device.get(), false, false);
        InstallDeviceTextureData();
        return true;
    }

    bool MakeSprites(int count) {
        sprite = bench::MakeSoftSprite();
        if (!sprite) {
            error = "no sprite texture";
            return false;
        }
        // DrawSprite centres the sprite: the top-left corners land on whole pixels.
        positions = bench::SpritePositions(count, kWidth, kHeight);
        return true;
    }

    bool MakeText(size_t characters) {
        text.reset(TTextGraphic::Create(bench::Paragraph(characters).c_str(), 1000, 1 << 20, 0,
                                        kBuiltInFontName, 20, TColor(1, 1, 1, 1)));
        TLhMiniVecDraw::Instance();
        return text != nullptr;
    }

    // Null: the whole window, drawn into directly. Otherwise a letterbox that the back buffer
    // is copied into.
    const port::gfx::Rect* destination = nullptr;

    void Frame() {
        renderer->LockAndBeginDraw();
        device->Clear(0, nullptr, port::gfx::clear::Target, 0xFF000000, 1.0f, 0);
        renderer->Begin2d();
        // Point sampling, as the peer draws: the 2D default is bilinear, which costs the
        // rasterizer more per pixel for the same picture at whole-pixel positions.
        if (std::shared_ptr<T2dEffect> effect = renderer->GetDefault2dEffect())
            effect->SetTextureFilter(0);
        for (size_t i = 0; i + 1 < positions.size(); i += 2)
            sprite->DrawSprite(positions[i], positions[i + 1], 1.0f, 1.0f, 0.0f, 0);
        if (text) {
            text->Layout();
            text->Draw(TVec2(10, 10), 1u << 30, 1.0f, 1.0f, nullptr);
        }
        renderer->End2d();
        renderer->EndDraw();
        device->Present(destination);
    }

    ~TScene() {
        text.reset();
        sprite.reset();
        TLhMiniVecDraw::DestroyInstance();
        TRenderer::DestroyInstance();
        TRenderer::SetImplFactory(nullptr);
        DestroyFontTable();
        manager.reset();
        WithdrawTextureDevice();
        SetTextureDataFactory(nullptr);
        device.reset();
        context.reset();
    }
};

constexpr int kWarmUpFrames = 30;

// Minor page faults of the whole process so far: memory the driver hands back to the system
// and touches again shows here.
double PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_minflt);
}

void RunFrames(benchmark::State& state, TScene& scene) {
    for (int i = 0; i < kWarmUpFrames; ++i)
        scene.Frame();
    std::uint64_t draws = 0, frames = 0;
    const std::uint64_t allocationsBefore = gAllocations.load();
    const bench::FrameClocks clocks;
    const double faults0 = PageFaults();
    for (auto _ : state) {
        scene.device->ResetStats();
        scene.Frame();
        draws += scene.device->GetStats().drawCalls;
        ++frames;
    }
    clocks.Report(state, frames);
    const double n = double(frames ? frames : 1);
    state.counters["draw_calls"] = double(draws) / n;
    state.counters["page_faults"] = (PageFaults() - faults0) / n;
    state.counters["allocations"] = double(gAllocations.load() - allocationsBefore) / n;
}

void BM_Empty(benchmark::State& state) {
    TScene scene;
    if (!scene.Open()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    RunFrames(state, scene);
}

void BM_Sprites(benchmark::State& state) {
    TScene scene;
    if (!scene.Open() || !scene.MakeSprites(int(state.range(0)))) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    RunFrames(state, scene);
}

// The sprites presented through the copy into a letterbox: what the copy costs the calling
// thread beside the direct frames above.
void BM_SpritesLetterboxed(benchmark::State& state) {
    TScene scene;
    const port::gfx::Rect letterbox{64, 48, kWidth - 64, kHeight - 48};
    scene.destination = &letterbox;
    if (!scene.Open() || !scene.MakeSprites(int(state.range(0)))) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    RunFrames(state, scene);
}

void BM_Text(benchmark::State& state) {
    TScene scene;
    if (!scene.Open() || !scene.MakeText(size_t(state.range(0)))) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    RunFrames(state, scene);
}

BENCHMARK(BM_Empty)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sprites)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SpritesLetterboxed)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Text)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Arg(32000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
