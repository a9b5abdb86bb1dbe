// Frame animations as a scene draws them, for the side-by-side comparison with LÖVE
// ("love bench/peers/love animations 2000"): 2,000 `ent_animation`s of four 32 x 32 frames, each
// mixing two consecutive frames (mix 1), so that every frame of the benchmark submits 4,000
// alpha-blended quads through the entities' own drawing (counter step, frame selection, alpha,
// picture draw). 1024 x 768, offscreen, vsync off; each frame is cleared, drawn and presented.
//
// The counters stand still (frame time 0) at positions spread over the middle steps, so that
// every entity draws exactly two quads and the peer can draw the same ones: entity i stands at
// step 1 + (i mod 200) / 100 and fraction (i mod 100) / 100.
//
// Reported per frame: the submission, from the first entity's draw to the end of the 2D section
// (what the peer times around its draws and the flush of its batch), as the calling thread's
// CPU time ("submit_cpu_ms") and wall time ("submit_ms"); the calling thread's and the
// process's CPU time and the wall time of the whole frame, present included
// ("thread_cpu_ms", "process_cpu_ms", "wall_ms"); device draw calls ("draw_calls").
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/scenes.h"
#include "core/assets/asset_manager.h"
#include "core/model3d/effect_2d.h"
#include "core/render/renderer.h"
#include "core/render/surface_texture.h"
#include "game/model/ent_animation.h"
#include "game/model/ent_texture.h"
#include "game/model/frame_time.h"
#include "platform/renderer_impl.h"
#include "platform/texture_device.h"
#include "port/gfx/gl/gl_device.h"
#include "port/gfx/gl/sdl_gl_context.h"

namespace {

using namespace KS50;

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kFrames = 4;
// The frames' colours, as the peer fills its four images.
constexpr std::uint32_t kColours[kFrames] = {0x80C0FF, 0xFFC080, 0x80FFC0, 0xC080FF};
constexpr int kWarmUpFrames = 30;

struct TScene {
    std::unique_ptr<port::gfx::gl::SdlGlContext> context;
    std::unique_ptr<port::gfx::gl::GlDevice> device;
    std::unique_ptr<TAssetManager> manager;
    std::shared_ptr<TTexture> frames[kFrames];
    std::vector<std::unique_ptr<ent_animation>> animations;
    TRenderer* renderer = nullptr;
    std::string error;
    double submitted = 0;
    double submitted_cpu = 0;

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
        game_frame_time_set(0);
        return true;
    }

    bool MakeAnimations(int count) {
        for (int f = 0; f < kFrames; ++f) {
            frames[f] = bench::MakeSoftSprite(kColours[f]);
            if (!frames[f]) {
                error = "no frame texture";
                return false;
            }
        }
        const std::vector<float> positions = bench::SpritePositions(count, kWidth, kHeight);
        for (int i = 0; i < count; ++i) {
            auto animation = std::make_unique<ent_animation>();
            for (int f = 0; f < kFrames; ++f) {
                auto frame = std::make_unique<ent_texture>();
                frame->texture_set(frames[f]);
                animation->add_frame(std::move(frame));
            }
            animation->mix = 1;
            animation->anim.loop = true;
            animation->anim.position = 1.0f + float(i % 200) / 100.0f;
            animation->pos_set(positions[2 * i], positions[2 * i + 1]);
            animations.push_back(std::move(animation));
        }
        return true;
    }

    void Frame() {
        renderer->LockAndBeginDraw();
        device->Clear(0, nullptr, port::gfx::clear::Target, 0xFF000000, 1.0f, 0);
        renderer->Begin2d();
        // Point sampling, as the peer draws.
        if (std::shared_ptr<T2dEffect> effect = renderer->GetDefault2dEffect())
            effect->SetTextureFilter(0);
        const double start = bench::Seconds(CLOCK_MONOTONIC);
        const double start_cpu = bench::Seconds(CLOCK_THREAD_CPUTIME_ID);
        for (const auto& animation : animations)
            animation->draw_at(animation->x, animation->y);
        renderer->End2d();
        submitted += bench::Seconds(CLOCK_MONOTONIC) - start;
        submitted_cpu += bench::Seconds(CLOCK_THREAD_CPUTIME_ID) - start_cpu;
        renderer->EndDraw();
        device->Present(nullptr);
    }

    ~TScene() {
        animations.clear();
        for (auto& frame : frames)
            frame.reset();
        TRenderer::DestroyInstance();
        TRenderer::SetImplFactory(nullptr);
        manager.reset();
        WithdrawTextureDevice();
        SetTextureDataFactory(nullptr);
        device.reset();
        context.reset();
    }
};

void BM_MixedAnimations(benchmark::State& state) {
    TScene scene;
    if (!scene.Open() || !scene.MakeAnimations(int(state.range(0)))) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    bench::RunSubmitFrames(state, scene, *scene.device, kWarmUpFrames);
}

BENCHMARK(BM_MixedAnimations)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
