// The diary device, over the recording device (what is measured is our code: the window tree,
// the button column, the applications' fades, the renderer's bookkeeping, not a GPU):
// - DiaryOpen: the diary opened from its description (the device picture, the effect layer,
//   three buttons with labels, three applications, the glyphex one with its eight parts, the
//   message and instructions texts), its first frame drawn, and closed again; one iteration is
//   one opening (after a first one that loads the fonts). Target: under 10 ms. The counters
//   give the loader thread's time per opening (running, and waiting for a CPU).
// - DiaryFrame: one frame of the open diary while the button column moves (another application
//   is chosen every 20 frames, so the buttons glide and the chosen application fades in).
//   Target: under 0.5 ms of CPU time. The counters give the device's draw calls and
//   operations per frame; the wall time is reported beside the CPU time.
// The progress and places applications are plain applications here (fading, no content of
// their own): only the glyphex application draws its parts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_platform.h"
#include "bench/loader_times.h"
#include "bench/bench_renderer.h"
#include "core/assets/asset_manager.h"
#include "core/files/file_index.h"
#include "core/image/image_files.h"
#include "core/render/texture_data.h"
#include "core/text/font_table.h"
#include "core/text/mini_vec_draw.h"
#include "core/time/app_time.h"
#include "core/window/modal_window.h"
#include "core/window/screen.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "game/flow/game_vars.h"
#include "game/windows/game_entry.h"
#include "game/windows/win_effect.h"
#include "game/windows/win_ipad.h"
#include "game/windows/win_ipad_app.h"
#include "platform/texture_device.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/port/gfx/recording_device.h"

namespace {

using namespace KS50;

constexpr int kWidth = 1024, kHeight = 768;
constexpr const char* kPlainApp = "bench_ipad_app";

int gNow = 0;
int Now() {
    return gNow;
}

std::string DiaryScript() {
    std::string script =
        "ipad = { app_height = 330, button_height = 60, center_y = 384, button_force = 8,\n"
        "         effect_layer_alpha = 0.35, app_alpha_time = 0.4 }\n"
        "win_ipad{ name = 'ipad_window', w = 1024, h = 768,\n"
        "  Bitmap{ name = 'ipad_ipad', x = 112, y = 84, w = 800, h = 600, image = 'ipad.png' },\n"
        "  Bitmap{ name = 'ipad_effect', x = 124, y = 97, w = 776, h = 574,\n"
        "          image = 'effect.png' },\n";
    for (const char* button : {"ipad_progress", "ipad_places", "ipad_glyphex"}) {
        script += std::string("  GameButton{ name = '") + button +
                  "', x = 150, y = 354, w = 200, h = 50,\n"
                  "    graphics = { 'button.png', 'button.png', 'button.png' },\n"
                  "    Text{ name = 'label', w = 200, h = 50, label = '#" +
                  button + "', flags = kHAlignCenter + kVAlignCenter } },\n";
    }
    for (int app = 1; app <= 2; ++app) {
        script += std::string("  ") + kPlainApp + "{ name = 'ipad_app" + std::to_string(app) +
                  "', x = 150, y = 200, w = 720, h = 320,\n"
                  "    Text{ name = 'title', w = 500, h = 30, label = '#Application' } },\n";
    }
    script += "  win_ipad_glyphex{ name = 'ipad_app3', x = 150, y = 314, w = 720, h = 320,\n";
    for (int part = 1; part <= 8; ++part) {
        const std::string prefix = "ipad_app3_f" + std::to_string(part);
        script += "    Window{ name = '" + prefix +
                  "', x = " + std::to_string(80 + (part - 1) % 4 * 120) +
                  ", y = " + std::to_string(40 + (part - 1) / 4 * 130) +
                  ", w = 110, h = 120,\n"
                  "      Button{ name = '" +
                  prefix +
                  "_button', w = 100, h = 100,\n"
                  "              graphics = { 'part.png', 'part.png', 'part.png' } },\n"
                  "      Bitmap{ name = '" +
                  prefix +
                  "_led_on', x = 47, y = 104, w = 16, h = 16,\n"
                  "              image = 'led.png' } },\n";
    }
    script +=
        "    Text{ name = 'ipad_app3_last', y = 296, w = 500, h = 24, label = '#Last' } },\n"
        "  Text{ name = 'ipad_message', x = 150, y = 300, w = 720, h = 120 },\n"
        "  Text{ name = 'ipad_instructions', x = 150, y = 630, w = 540, h = 30,\n"
        "        label = '#Choose an application.' },\n"
        "}()\n";
    return script;
}

void WritePicture(const std::string& name, int width, int height, std::uint32_t colour) {
    std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height, colour);
    SavePngImage(TString("user:") + name.c_str(), width, height, width * 4,
                 reinterpret_cast<const std::uint8_t*>(pixels.data()));
}

// The diary in a window manager over the recording device, its files in a scratch folder;
// every glyphex part found, half of them solved.
class TDiaryScene {
public:
    TDiaryScene() {
        TFileSystemRoots roots;
        roots.working = scratch_.Path().c_str();
        roots.assets = scratch_.Path().c_str();
        roots.user = scratch_.Path().c_str();
        SetFileSystemRoots(roots);
        previousTime_ = SetAppTimeSource(&Now);
        recording_.recording = false;
        renderer_ = ks50_bench::InstallRenderer(&recording_, kWidth, kHeight);
        InstallDeviceTextureData();
        assets_ = std::make_unique<TAssetManager>();
        WritePicture("ipad.png", 800, 600, 0xFF2C2C36u);
        WritePicture("effect.png", 776, 574, 0xFF3C5A78u);
        WritePicture("button.png", 200, 50, 0xFF3C6E96u);
        WritePicture("part.png", 100, 100, 0xFFC84638u);
        WritePicture("led.png", 16, 16, 0xFFFF503Cu);
        WritePicture(win_ipad::kOverlayPicture, 776, 574, 0x18FFFFFFu);
        WritePicture(win_ipad::kIconPicture, 40, 40, 0xFFFAC83Cu);
        scratch_.Write("diary.lua", DiaryScript());  // indexes the pictures as well
        game_vars& vars = game_vars::get();
        vars.clear();
        for (int part = 1; part <= 8; ++part) {
            vars.glyphex_enable_part(part);
            if (part % 2 == 0) {
                vars.glyphex_solve_part(part);
            }
        }
        win_fx_dispenser_set(std::make_unique<somnar_win_effects>());
        manager_ = std::make_unique<TWindowManager>();
        auto* screen = new TScreen;
        manager_->SetRootWindow(screen);
        screen->SetSize(kWidth, kHeight);
        manager_->SetScript(std::make_unique<TWindowScript>());
        for (const game_window_type& type : game_window_types()) {
            manager_->RegisterWindowType(type.type_name, type.class_id);
        }
        manager_->RegisterWindowType(kPlainApp, win_ipad_app::ClassId());
    }
    ~TDiaryScene() {
        manager_.reset();
        game_vars::get().clear();
        win_fx_dispenser_set(nullptr);
        TLhMiniVecDraw::DestroyInstance();
        DestroyFontTable();
        assets_.reset();
        ks50_bench::WithdrawRenderer();
        SetTextureDataFactory(nullptr);
        SetAppTimeSource(previousTime_);
    }

    win_ipad* Open() {
        auto* modal = new TModalWindow;
        manager_->PushModal(modal);
        manager_->CreateWindowsFromFile(modal, "diary.lua");
        return static_cast<win_ipad*>(modal->FindChild("ipad_window", -1));
    }
    void Close() {
        manager_->PopModal();
        manager_->FlushPendingDestroys();
    }
    void Frame() {
        gNow += 16;
        manager_->Invalidate();
        manager_->Update(0.016f);
        manager_->Draw();
    }
    const port::gfx::DeviceStats& Stats() const { return recording_.GetStats(); }
    void StatsReset() { recording_.ResetStats(); }

private:
    TBenchPlatform platform_;
    test::TScratchAssets scratch_;
    port::gfx::test::RecordingDevice recording_;
    TRenderer* renderer_ = nullptr;
    std::unique_ptr<TAssetManager> assets_;
    std::unique_ptr<TWindowManager> manager_;
    TAppTimeSource previousTime_ = nullptr;
};

void BM_DiaryOpen(benchmark::State& state) {
    TDiaryScene scene;
    // The game has loaded its fonts long before its diary opens: the first opening, which
    // loads them, is not counted.
    if (scene.Open() == nullptr) {
        state.SkipWithError("the diary was not made");
        return;
    }
    scene.Frame();
    scene.Close();
    // The pictures load on the loader's thread while the opening waits for them: its time
    // there is wall time here, beside this thread's CPU time.
    const long loader = ks50_bench::LoaderThreadId();
    const ks50_bench::TThreadTimes before = ks50_bench::ReadThreadTimes(loader);
    for (auto _ : state) {
        if (scene.Open() == nullptr) {
            state.SkipWithError("the diary was not made");
            break;
        }
        scene.Frame();
        scene.Close();
    }
    const ks50_bench::TThreadTimes after = ks50_bench::ReadThreadTimes(loader);
    const double openings = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["loader_run_ms"] = (after.runMs - before.runMs) / openings;
    state.counters["loader_cpu_wait_ms"] = (after.queuedMs - before.queuedMs) / openings;
}
BENCHMARK(BM_DiaryOpen)->Unit(benchmark::kMillisecond);

void BM_DiaryFrame(benchmark::State& state) {
    TDiaryScene scene;
    win_ipad* diary = scene.Open();
    if (diary == nullptr) {
        state.SkipWithError("the diary was not made");
        return;
    }
    for (int i = 0; i < 10; ++i) {
        scene.Frame();  // the first frames load the pictures and the fonts
    }
    scene.StatsReset();
    int frame = 0;
    for (auto _ : state) {
        if (frame % 20 == 0) {
            diary->select_app(frame / 20 % 3 + 1);
        }
        ++frame;
        scene.Frame();
    }
    state.counters["draws"] = benchmark::Counter(static_cast<double>(scene.Stats().drawCalls) /
                                                 static_cast<double>(frame));
    state.counters["device_calls"] =
        benchmark::Counter(static_cast<double>(scene.Stats().calls) / static_cast<double>(frame));
    scene.Close();
}
BENCHMARK(BM_DiaryFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
