// Window descriptions on the real OpenGL device, headless: a back buffer of the given size, a
// scripted screen whose window manager takes the window types a test names (or all of the
// game's), and a clock the test moves, so each frame lasts as long as the test says and what it
// drew is read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "core/render/renderer.h"
#include "core/time/app_time.h"
#include "core/window/window.h"
#include "game/windows/game_entry.h"
#include "tests/core/window/fake_platform_services.h"
#include "tests/core/window/scripted_screen.h"
#include "tests/platform/render/renderer_fixture.h"
#include "tests/platform/textures/texture_fixture.h"

namespace screen_gl {

// The time the windows' tasks read; the test moves it.
inline int gNow = 0;
inline int Now() {
    return gNow;
}

using window_type = std::pair<const char*, KS50::TWindowClassId>;

template <int Width, int Height>
class ScreenGl : public KS50::test::RendererOnDeviceTest<
                     KS50::testing_textures::TTextureTestOfSize<Width, Height>> {
    using Device =
        KS50::test::RendererOnDeviceTest<KS50::testing_textures::TTextureTestOfSize<Width, Height>>;

protected:
    static constexpr std::uint32_t kBlack = 0xFF000000u;

    void SetUp() override {
        Device::SetUp();
        if (this->HasFatalFailure()) {
            return;
        }
        previous_time_ = KS50::SetAppTimeSource(&Now);
        gNow = 1000;
    }
    void TearDown() override {
        CloseScreen();
        KS50::SetAppTimeSource(previous_time_);
        Device::TearDown();
    }

    // A scripted screen whose manager takes these window types.
    void OpenScreen(std::initializer_list<window_type> types) {
        scripted_ = std::make_unique<KS50::test::TScriptedScreen>();
        for (const auto& [name, id] : types) {
            scripted_->manager.RegisterWindowType(name, id);
        }
    }
    // A scripted screen whose manager takes every window type of the game.
    void OpenScreen() {
        OpenScreen({});
        for (const game_window_type& type : game_window_types()) {
            scripted_->manager.RegisterWindowType(type.type_name, type.class_id);
        }
    }
    // The manager shut down with every window it held; nothing when no screen is open.
    void CloseScreen() {
        if (scripted_ != nullptr) {
            scripted_->manager.Shutdown();
            scripted_.reset();
        }
    }

    // The clock moved on by `ms` and the windows' tasks run.
    void Step(int ms) {
        gNow += ms;
        scripted_->manager.Update();
    }
    // The tree under `root` (none: nothing) drawn over black and read back, a row at a time.
    std::vector<std::uint32_t> DrawFrame(KS50::TWindow* root) {
        EXPECT_TRUE(this->renderer_->LockAndBeginDraw());
        this->device_->Clear(0, nullptr, port::gfx::clear::Target, kBlack, 1.0f, 0);
        if (root != nullptr) {
            root->DrawTree(0);
        }
        std::vector<std::uint32_t> pixels =
            port::gfx::test::ReadRenderTarget(*this->device_, nullptr, Width, Height);
        this->renderer_->EndDraw();
        return pixels;
    }
    // The whole screen drawn over black and read back.
    std::vector<std::uint32_t> DrawFrame() { return DrawFrame(scripted_->screen); }

    KS50::FakePlatformServices platform_;
    std::unique_ptr<KS50::test::TScriptedScreen> scripted_;

private:
    KS50::TAppTimeSource previous_time_ = nullptr;
};

}  // namespace screen_gl
