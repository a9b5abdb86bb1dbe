// A nine-slice frame as a resizable window draws it, for the side-by-side comparison with LÖVE
// ("love bench/peers/love nine_slice 458", or "scripts/bench peers 5 2 nine_slice"): an
// 800 x 600 frame in the middle of a 1024 x 768 screen, cut from nine 32 x 32 pieces (the soft
// round sprite of bench/scenes.h in nine colours), its centre tiled 15 pixels inside the frame
// (25 x 18 tiles, the last column and row cut to the area) under the four stretched edges and
// the four corners: 458 alpha-blended quads a frame. Offscreen, vsync off, point sampling;
// each frame is cleared, drawn and presented.
//
// Reported per frame: the submission, from the frame's first draw to the end of the 2D section
// (what the peer times around its draws and the flush of its batch), as the calling thread's
// CPU time ("submit_cpu_ms") and wall time ("submit_ms"); the calling thread's and the
// process's CPU time and the wall time of the whole frame, present included
// ("thread_cpu_ms", "process_cpu_ms", "wall_ms"); device draw calls ("draw_calls").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "bench/bench_renderer.h"
#include "bench/scenes.h"
#include "core/model3d/effect_2d.h"
#include "core/render/renderer.h"
#include "game/windows/win_resizable.h"
#include "platform/texture_device.h"

namespace {

using namespace KS50;

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kFrameWidth = 800, kFrameHeight = 600;
constexpr int kWarmUpFrames = 30;
// The pieces' colours in piece order, as the peer fills its nine images.
constexpr std::uint32_t kColours[resizable::piece_count] = {
    0x80C0FF, 0xFFC080, 0x80FFC0, 0xC080FF, 0xC0C0C0, 0xFF8080, 0x80FF80, 0x8080FF, 0xFFFF80};

// The frame over bare pictures: the pieces are the textures themselves, placed by the same
// geometry that places a window's piece windows.
class picture_frame : public resizable {
public:
    explicit picture_frame(const std::shared_ptr<TTexture> (&pieces)[piece_count]) {
        for (int p = 0; p < piece_count; ++p) {
            textures_[p] = pieces[p];
            rects_[p] = TRect(0, 0, pieces[p]->GetWidth(), pieces[p]->GetHeight());
        }
        left_ = rects_[left].Width();
        top_ = rects_[top].Height();
        right_ = rects_[right].Width();
        bottom_ = rects_[bottom].Height();
    }
    void layout() override {
        const auto planned = planned_rects();
        std::copy(planned.begin(), planned.end(), rects_);
    }
};

struct TScene {
    ks50_bench::TBenchRenderer bench;
    std::shared_ptr<TTexture> pieces[resizable::piece_count];
    std::unique_ptr<picture_frame> frame;
    std::string error;
    double submitted = 0;
    double submitted_cpu = 0;

    bool Open() {
        if (!bench.Open(kWidth, kHeight, error)) {
            return false;
        }
        PublishTextureDevice(bench.device.get(), false, false);
        for (int p = 0; p < resizable::piece_count; ++p) {
            pieces[p] = bench::MakeSoftSprite(kColours[p]);
            if (!pieces[p]) {
                error = "no piece texture";
                return false;
            }
        }
        frame = std::make_unique<picture_frame>(pieces);
        frame->pos_set((kWidth - kFrameWidth) / 2, (kHeight - kFrameHeight) / 2);
        frame->size_set(kFrameWidth, kFrameHeight);
        frame->layout();
        return true;
    }

    void Frame() {
        TRenderer* renderer = bench.renderer;
        renderer->LockAndBeginDraw();
        bench.device->Clear(0, nullptr, port::gfx::clear::Target, 0xFF000000, 1.0f, 0);
        renderer->Begin2d();
        // Point sampling, as the peer draws.
        if (std::shared_ptr<T2dEffect> effect = renderer->GetDefault2dEffect()) {
            effect->SetTextureFilter(0);
        }
        const double start = bench::Seconds(CLOCK_MONOTONIC);
        const double start_cpu = bench::Seconds(CLOCK_THREAD_CPUTIME_ID);
        frame->draw_tiled(win_resizable::kTileInset, win_resizable::kTileInset);
        renderer->End2d();
        submitted += bench::Seconds(CLOCK_MONOTONIC) - start;
        submitted_cpu += bench::Seconds(CLOCK_THREAD_CPUTIME_ID) - start_cpu;
        renderer->EndDraw();
        bench.device->Present(nullptr);
    }

    ~TScene() {
        frame.reset();
        for (auto& piece : pieces) {
            piece.reset();
        }
    }
};

void BM_NineSlice(benchmark::State& state) {
    TScene scene;
    if (!scene.Open()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    bench::RunSubmitFrames(state, scene, *scene.bench.device, kWarmUpFrames);
}

BENCHMARK(BM_NineSlice)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
