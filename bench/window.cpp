// Cost of the window system on a large tree, over the recording device (what is measured is
// the window system and the renderer's bookkeeping, not a GPU):
// - a dialog holding 20 panels of 10 groups of 9 controls (2,020 windows), and a dialog
//   holding 2,000 controls side by side;
// - one frame: TWindowManager::Update and Draw;
// - FindWindowAt of the deepest window under a point in the last panel the search meets;
// - TWindowManager::HandleEvent of a mouse move there that no window takes, so it bubbles.
// Reports CPU time.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_platform.h"
#include "bench/bench_renderer.h"
#include "core/input/event.h"
#include "core/render/renderer.h"
#include "core/thread/task_list.h"
#include "core/window/modal_window.h"
#include "core/window/platform_services.h"
#include "core/window/screen.h"
#include "core/window/window_manager.h"
#include "platform/renderer_impl.h"
#include "tests/port/gfx/recording_device.h"

namespace {

using namespace KS50;

constexpr int kWidth = 1024, kHeight = 768;

TWindow* Place(TWindow* parent, int left, int top, int width, int height) {
    auto* window = new TWindow;
    window->SetPosition(left, top);
    window->SetSize(width, height);
    parent->AdoptChild(window, false);
    return window;
}

// Fills `parent` with a columns x rows grid of windows and hands each to `fill`.
template <typename Fill>
void Grid(TWindow* parent, int columns, int rows, Fill fill) {
    const int width = parent->GetWidth() / columns, height = parent->GetHeight() / rows;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            fill(Place(parent, column * width, row * height, width - 2, height - 2));
        }
    }
}

// A renderer over a recording device, a window manager with a root screen and one dialog.
class TWindowScene {
public:
    explicit TWindowScene(bool nested) {
        renderer_ = ks50_bench::InstallRenderer(&device_, kWidth, kHeight);
        manager_ = std::make_unique<TWindowManager>();
        manager_->SetRootWindow(new TScreen);
        dialog_ = new TModalWindow;
        manager_->PushModal(dialog_);
        if (nested) {
            Grid(dialog_, 5, 4, [](TWindow* panel) {
                Grid(panel, 2, 5, [](TWindow* group) { Grid(group, 3, 3, [](TWindow*) {}); });
            });
        } else {
            Grid(dialog_, 50, 40, [](TWindow*) {});
        }
    }
    ~TWindowScene() {
        manager_.reset();
        ks50_bench::WithdrawRenderer();
    }

    void Frame() {
        manager_->Update(0.016f);
        manager_->Draw();
        device_.ClearRecord();
    }
    TModalWindow* Dialog() const { return dialog_; }
    TWindowManager& Manager() const { return *manager_; }

private:
    TBenchPlatform platform_;
    port::gfx::test::RecordingDevice device_;
    TRenderer* renderer_;
    std::unique_ptr<TWindowManager> manager_;
    TModalWindow* dialog_;
};

// The search meets the front of each list first: the first windows made lie at the back, so
// the top-left corner is the last place it finds.
constexpr TPoint kDeepPoint{5, 5};

void BM_WindowFrame(benchmark::State& state) {
    TWindowScene scene(state.range(0) != 0);
    for (auto _ : state) {
        scene.Frame();
    }
}
BENCHMARK(BM_WindowFrame)->ArgName("nested")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_WindowFindDeepest(benchmark::State& state) {
    TWindowScene scene(state.range(0) != 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.Dialog()->FindWindowAt(kDeepPoint, -1));
    }
}
BENCHMARK(BM_WindowFindDeepest)->ArgName("nested")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_WindowMouseMove(benchmark::State& state) {
    TWindowScene scene(state.range(0) != 0);
    TEvent move;
    move.kind = kEventMouseMove;
    move.x = kDeepPoint.x;
    move.y = kDeepPoint.y;
    for (auto _ : state) {
        scene.Manager().HandleEvent(move);
    }
}
BENCHMARK(BM_WindowMouseMove)->ArgName("nested")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
