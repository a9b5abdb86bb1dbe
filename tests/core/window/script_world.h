// What a window-script test runs in: a log it can read, a platform stand-in, scratch assets
// and a scripted screen, made in that order (the script joins the stand-in's task list).
#pragma once

#include <memory>
#include <string>

#include "core/window/message.h"
#include "tests/core/script/log_capture.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/core/window/fake_platform_services.h"
#include "tests/core/window/scripted_screen.h"

namespace KS50 {
namespace test {

struct TScriptWorld {
    // Runs `body` as the script's coroutine.
    void Start(const std::string& body) {
        script->DoLuaString(("return function() " + body + " end").c_str());
    }
    void Deliver(int kind, const char* name) {
        manager.OnScriptMessage(std::make_unique<TMessage>(kind, name, nullptr), nullptr);
    }

    TLogCapture log;
    FakePlatformServices platform;
    TScratchAssets assets;
    TScriptedScreen scripted;
    TWindowManager& manager = scripted.manager;
    TScreen* screen = scripted.screen;
    TWindowScript* script = scripted.script;
};

}  // namespace test
}  // namespace KS50
