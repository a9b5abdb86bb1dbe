// The game's windows per frame, over the recording device (what is measured is our code: the
// window tree, the effects, the renderer's bookkeeping, not a GPU):
// - MainMenuFrame: the title screen of 12 buttons with labels, three window effects (fade-in,
//   move, background), the logo's frames and the glow, with a 640 x 360 background clip the
//   benchmark makes; one frame is the window manager's update (the clip decodes there) and
//   draw. With arg 0 the clip is left out: what the frame costs besides the decoder.
//   Target: under 1 ms of CPU time besides device and decoder.
// - DispatcherUpdate: one update of a window's pointer dispatcher over 1,000 entities in 4
//   layers, the pointer over the last one it tries. Target: under 60 us.
// Reports CPU time.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_platform.h"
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
#include "game/model/ent_container.h"
#include "game/model/entity.h"
#include "game/model/mouse_state.h"
#include "game/windows/game_button.h"
#include "game/windows/win_effect.h"
#include "game/windows/win_main_menu.h"
#include "game/windows/win_theora_plus.h"
#include "platform/texture_device.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/core/window/theora_clips.h"
#include "tests/port/gfx/recording_device.h"

namespace {

using namespace KS50;

constexpr int kWidth = 1024, kHeight = 768;

int gNow = 0;
int Now() {
    return gNow;
}

std::string MenuScript(bool withClip) {
    std::string script =
        "win_main_menu{ name = 'menu_window', x = 0, y = 0, w = 1024, h = 768,\n"
        "  buttons_base_img = 'glow.png', buttons_base_x = 512, buttons_base_y = 450,\n"
        "  logo_anim_path = 'logo/logo', logo_anim_ext = 'png', logo_anim_x = 512,\n"
        "  logo_anim_y = 120, logo_anim_speed = 8,\n";
    if (withClip) {
        script += "  video_1 = 'back.ogv', video_2 = 'back.ogv',\n";
    }
    script +=
        "  effects = { { type = 'fade_in', fading_time = 1000 },\n"
        "              { type = 'move', moving_time = 1000, from_x = 0, from_y = -50 },\n"
        "              { type = 'background', background_file = 'glow.png',\n"
        "                fading_time = 1000 } },\n";
    for (int i = 0; i < 12; ++i) {
        script += "  GameButton{ name = 'b" + std::to_string(i) +
                  "', x = " + std::to_string(100 + (i % 3) * 280) +
                  ", y = " + std::to_string(250 + (i / 3) * 80) +
                  ", w = 240, h = 44, graphics = { 'button.png', 'button.png', 'button.png' },\n"
                  "    Text{ name = 'label', w = 240, h = 44, label = '#Button " +
                  std::to_string(i) + "', flags = kHAlignCenter + kVAlignCenter } },\n";
    }
    script += "}()\n";
    return script;
}

void WritePicture(const char* name, int width, int height, std::uint32_t colour) {
    std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height, colour);
    SavePngImage(TString("user:") + name, width, height, width * 4,
                 reinterpret_cast<const std::uint8_t*>(pixels.data()));
}

// The menu in a window manager over the recording device, its files in a scratch folder.
class TMenuScene {
public:
    explicit TMenuScene(bool withClip) {
        // Pictures are written as the player's files would be, into the scratch folder.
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
        WritePicture("glow.png", 300, 400, 0x40FFFFFFu);
        WritePicture("button.png", 240, 44, 0xFF304080u);
        for (int i = 0; i < 4; ++i) {
            WritePicture(("logo/logo000" + std::to_string(i) + ".png").c_str(), 360, 90,
                         0xFFC09040u + i);
        }
        if (withClip) {
            test::TClipOptions clip;
            clip.width = 640;
            clip.height = 360;
            clip.frames = 50;
            clip.keyframeInterval = 25;
            clip.colour = [](int frame, int x, int y) {
                return test::TYuv{std::uint8_t(32 + (x + y + frame * 3) % 160), 128, 128};
            };
            scratch_.Write("back.ogv", test::MakeTheoraClip(clip));
        }
        scratch_.Write("menu.lua", MenuScript(withClip));  // indexes the pictures as well
        win_fx_dispenser_set(std::make_unique<somnar_win_effects>());
        manager_ = std::make_unique<TWindowManager>();
        auto* screen = new TScreen;
        manager_->SetRootWindow(screen);
        screen->SetSize(kWidth, kHeight);
        manager_->SetScript(std::make_unique<TWindowScript>());
        manager_->RegisterWindowType(win_main_menu::kTypeName, win_main_menu::ClassId());
        manager_->RegisterWindowType(GameButton::kTypeName, GameButton::ClassId());
        manager_->RegisterWindowType(win_theora_plus::kTypeName, win_theora_plus::ClassId());
        auto* modal = new TModalWindow;
        manager_->PushModal(modal);
        manager_->CreateWindowsFromFile(modal, "menu.lua");
        menu_ = modal->FindChild("menu_window", -1);
    }
    ~TMenuScene() {
        manager_.reset();
        win_fx_dispenser_set(nullptr);
        TLhMiniVecDraw::DestroyInstance();
        DestroyFontTable();
        assets_.reset();
        ks50_bench::WithdrawRenderer();
        SetTextureDataFactory(nullptr);
        SetAppTimeSource(previousTime_);
    }
    bool Ready() const { return menu_ != nullptr; }

    void Frame() {
        gNow += 16;
        manager_->Invalidate();
        manager_->Update(0.016f);
        manager_->Draw();
        recording_.ClearRecord();
    }

private:
    TBenchPlatform platform_;
    test::TScratchAssets scratch_;
    port::gfx::test::RecordingDevice recording_;
    TRenderer* renderer_ = nullptr;
    std::unique_ptr<TAssetManager> assets_;
    std::unique_ptr<TWindowManager> manager_;
    TWindow* menu_ = nullptr;
    TAppTimeSource previousTime_ = nullptr;
};

void BM_MainMenuFrame(benchmark::State& state) {
    TMenuScene scene(state.range(0) != 0);
    if (!scene.Ready()) {
        state.SkipWithError("the menu was not made");
        return;
    }
    for (int i = 0; i < 10; ++i) {
        scene.Frame();  // the first frames load the pictures and the fonts
    }
    for (auto _ : state) {
        scene.Frame();
    }
}
BENCHMARK(BM_MainMenuFrame)->ArgName("clip")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// A clickable 20 x 20 entity.
class bench_entity : public ent_2d {
public:
    bench_entity(float px, float py) {
        pos_set(px, py);
        size_set(20, 20);
        clickable = true;
    }
};

void BM_DispatcherUpdate(benchmark::State& state) {
    ent_container container;
    std::vector<std::unique_ptr<bench_entity>> entities;
    for (int layer = 0; layer < 4; ++layer) {
        const int index = container.layer_add(nullptr);
        for (int i = 0; i < 250; ++i) {
            entities.push_back(std::make_unique<bench_entity>(
                static_cast<float>(30 + (i % 25) * 38),
                static_cast<float>(30 + layer * 180 + (i / 25) * 16)));
            container.entity_add(index, entities.back().get());
        }
    }
    // The picking runs from the last layer and entity to the first: the first entity is the
    // last one tried.
    float px = 0, py = 0;
    entities.front()->pos_get(px, py);
    mouse_state::get().move(px, py);
    for (auto _ : state) {
        container.update();
    }
    for (int layer = 0; layer < 4; ++layer) {
        container.layer_clear(layer);
    }
    mouse_state::get().reset();
}
BENCHMARK(BM_DispatcherUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
