// Cost of labels in a dialog: 200 text controls of 16 characters (built-in font, size 16) in
// one modal window, one frame each iteration: the window manager's update and draw, which
// walks the tree and draws each label inside its own viewport and clip rectangle.
//
// - DialogLabels: through the window manager.
// - DirectTextGraphics: the same 200 text graphics drawn straight at their screen positions
//   inside one 2D section: what the labels would cost without the window system.
// On the recording device (what is measured is our code: the window tree, the renderer's
// bookkeeping and the text drawing, not a GPU) and on the OpenGL device (llvmpipe, headless,
// each frame finished on the GPU). Times are per frame, CPU time for the recording device and
// real time for OpenGL.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_renderer.h"
#include "bench/bench_platform.h"
#include "core/render/renderer.h"
#include "core/text/font_table.h"
#include "core/text/mini_vec_draw.h"
#include "core/text/text_graphic.h"
#include "core/thread/task_list.h"
#include "core/window/modal_window.h"
#include "core/window/platform_services.h"
#include "core/window/screen.h"
#include "core/window/text_control.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "platform/renderer_impl.h"
#include "tests/port/gfx/recording_device.h"

namespace {

using namespace KS50;

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kLabels = 200;

// Ten columns of twenty labels, each "Label #" and nine digits.
constexpr const char* kDialogScript =
    "for i = 0, 199 do"
    "  Text{ name = 'label' .. i, x = (i % 10) * 100, y = (i - i % 10) / 10 * 36,"
    "        w = 100, h = 36, label = string.format('Label #%09d', i) }()"
    " end";

// A dialog of labels over a renderer on the recording device or on OpenGL.
class TLabelScene {
public:
    explicit TLabelScene(bool openGl) {
        if (openGl) {
            std::string error;
            if (!gl_.Open(kWidth, kHeight, error)) {
                error_ = error;
                return;
            }
            renderer_ = gl_.renderer;
        } else {
            // Counting only: the device's own copies of every batch are not our cost.
            recording_.recording = false;
            renderer_ = ks50_bench::InstallRenderer(&recording_, kWidth, kHeight);
        }
        manager_ = std::make_unique<TWindowManager>();
        auto* screen = new TScreen;
        manager_->SetRootWindow(screen);
        screen->SetSize(kWidth, kHeight);
        manager_->SetScript(std::make_unique<TWindowScript>());
        dialog_ = new TModalWindow;
        manager_->PushModal(dialog_);
        manager_->GetScript()->DoLuaString(kDialogScript);
        for (int i = 0; i < kLabels; ++i) {
            auto* label = CastToText(dialog_->FindChild(("label" + std::to_string(i)).c_str(), 1));
            if (label != nullptr && label->GetGraphic() != nullptr) {
                labels_.push_back(label);
            }
        }
    }
    ~TLabelScene() {
        manager_.reset();
        TLhMiniVecDraw::DestroyInstance();
        if (gl_.renderer == nullptr && renderer_ != nullptr) {
            ks50_bench::WithdrawRenderer();
        }
        DestroyFontTable();
    }

    const std::string& Error() const { return error_; }
    bool Ready() const { return error_.empty() && labels_.size() == kLabels; }

    void DialogFrame() {
        manager_->Invalidate();
        manager_->Update(0.016f);
        manager_->Draw();
        Finish();
    }

    void DirectFrame() {
        if (renderer_->LockAndBeginDraw()) {
            renderer_->ClearDepth(1.0f);
            const bool in2d = renderer_->Begin2d();
            for (TText* label : labels_) {
                const TRect& at = label->GetRect();
                label->GetGraphic()->Draw(
                    TVec2(static_cast<float>(at.left), static_cast<float>(at.top)),
                    static_cast<unsigned>(at.Height()), 1.0f, 1.0f);
            }
            if (in2d) {
                renderer_->End2d();
            }
            renderer_->EndDraw();
        }
        Finish();
    }

private:
    void Finish() {
        if (gl_.finish != nullptr) {
            gl_.finish();
        }
        recording_.ClearRecord();
    }

    TBenchPlatform platform_;
    port::gfx::test::RecordingDevice recording_;
    ks50_bench::TBenchRenderer gl_;
    TRenderer* renderer_ = nullptr;
    std::unique_ptr<TWindowManager> manager_;
    TModalWindow* dialog_ = nullptr;
    std::vector<TText*> labels_;
    std::string error_;
};

template <void (TLabelScene::*Frame)()>
void RunFrames(benchmark::State& state) {
    TLabelScene scene(state.range(0) != 0);
    if (!scene.Ready()) {
        state.SkipWithError(scene.Error().empty() ? "labels missing" : scene.Error().c_str());
        return;
    }
    for (int warm = 0; warm < 3; ++warm) {
        (scene.*Frame)();  // fills the glyph cache, as every frame after the first finds it
    }
    for (auto _ : state) {
        (scene.*Frame)();
    }
    state.counters["labels"] = kLabels;
}

void BM_DialogLabels(benchmark::State& state) {
    RunFrames<&TLabelScene::DialogFrame>(state);
}
void BM_DirectTextGraphics(benchmark::State& state) {
    RunFrames<&TLabelScene::DirectFrame>(state);
}

BENCHMARK(BM_DialogLabels)->ArgName("opengl")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectTextGraphics)->ArgName("opengl")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DialogLabels)->ArgName("opengl")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DirectTextGraphics)
    ->ArgName("opengl")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
