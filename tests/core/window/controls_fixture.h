// A dialog for control tests: a root screen, a window manager with its window script, one
// modal window on top, and pictures registered by name in an asset manager. Descriptions run
// in the script with the dialog as their parent, as a dialog file's do.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/render/texture.h"
#include "core/time/app_time.h"
#include "core/window/message.h"
#include "core/window/modal_window.h"
#include "core/window/screen.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "tests/core/script/log_capture.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/core/window/fake_platform_services.h"
#include "tests/core/window/scripted_screen.h"

namespace KS50::test {

// A picture held in memory: its size, whether it has alpha, its pixels (ARGB, all white
// until a test paints them) and the draws asked of it.
class TPicture : public TTexture {
public:
    TPicture(const TString& name, int width, int height, bool alpha)
        : name_(name),
          width_(width),
          height_(height),
          alpha_(alpha),
          pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFFFFFFFFu) {
        SetLoadState(kAssetLoaded);
    }
    void Draw(const TDrawParams& params) override { draws.push_back(params); }
    void CopyPixels(int, int, const TRect*, const std::shared_ptr<TTexture>&) override {}
    bool Lock(std::uint32_t** bits, int* pitch, int) override {
        *bits = pixels.data();
        *pitch = width_;
        ++locks;
        return true;
    }
    void Unlock() override { ++unlocks; }
    int GetWidth() override { return width_; }
    int GetHeight() override { return height_; }
    TString GetName() override { return name_; }
    bool IsSlow() override { return false; }
    bool IsRenderTarget() override { return false; }
    bool HasAlpha() override { return alpha_; }
    void Clear() override {}
    bool Save(const TString&, float) override { return false; }
    bool GetSourceRect(TTexCoordWindow*, bool*) override { return false; }

    void Paint(int x, int y, std::uint32_t argb) {
        pixels[static_cast<size_t>(y) * width_ + x] = argb;
    }

    std::vector<TDrawParams> draws;
    int locks = 0;
    int unlocks = 0;

private:
    TString name_;
    int width_;
    int height_;
    bool alpha_;

public:
    std::vector<std::uint32_t> pixels;
};

class TControlDialog {
public:
    TControlDialog() {
        previousTime_ = SetAppTimeSource(&Now);
        dialog = new TModalWindow;
        dialog->SetName("dialog");
        manager.PushModal(dialog);
    }
    ~TControlDialog() {
        manager.Shutdown();
        SetAppTimeSource(previousTime_);
    }

    static int& Clock() {
        static int now = 1000;
        return now;
    }
    static int Now() { return Clock(); }

    // Registers a picture under the name as the texture cache would hold it.
    std::shared_ptr<TPicture> Picture(const std::string& name, int width, int height,
                                      bool alpha = false) {
        auto picture = std::make_shared<TPicture>(name.c_str(), width, height, alpha);
        assets.RegisterAsset(name.c_str(), picture, false);
        pictures_.push_back(picture);  // the cache holds its textures weakly
        return picture;
    }

    // Runs Lua in the script (descriptions such as "Text{ ... }()").
    void Run(const std::string& lua) { script->DoLuaString(lua.c_str()); }
    // Runs `body` as the script's coroutine, as a dialog script runs.
    void Start(const std::string& body) {
        script->DoLuaString(("return function() " + body + " end").c_str());
    }
    std::string Global(const char* name) { return script->GetGlobalString(name).CStr(); }

    template <typename T = TWindow>
    T* Find(const char* name) {
        return static_cast<T*>(dialog->FindChild(name, -1));
    }

    // From now on the script collects every message that reaches it, as "kind name".
    void Listen() {
        Start(
            "gSeen = {} while true do local m = WaitForMessage() "
            "if m then table.insert(gSeen, m.type .. ' ' .. m.name) end end");
    }
    // What the script heard since the last call, queued messages delivered first.
    std::string Heard() {
        manager.DispatchQueuedMessages();
        Run("gHeard = table.concat(gSeen, '|'); gSeen = {}");
        return Global("gHeard");
    }

    TLogCapture log;
    FakePlatformServices platform;
    TScratchAssets files;
    TAssetManager assets;
    TScriptedScreen scripted;
    TWindowManager& manager = scripted.manager;
    TScreen* screen = scripted.screen;
    TWindowScript* script = scripted.script;
    TModalWindow* dialog = nullptr;

private:
    TAppTimeSource previousTime_ = nullptr;
    std::vector<std::shared_ptr<TPicture>> pictures_;
};

}  // namespace KS50::test
