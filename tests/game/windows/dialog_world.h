// A world for the dialog windows' tests: a screen with its window manager and script over a
// scratch assets folder, the dialog types registered, and a helper that opens a description in
// a modal window of its own, as the game opens its dialogs.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/window/modal_window.h"
#include "core/window/window.h"
#include "game/windows/game_entry.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/core/window/fake_platform_services.h"
#include "tests/core/window/scripted_screen.h"

namespace dialog_test {

struct DialogWorld {
    DialogWorld() {
        for (const game_window_type& type : game_window_types()) {
            scripted.manager.RegisterWindowType(type.type_name, type.class_id);
        }
    }
    ~DialogWorld() { scripted.manager.Shutdown(); }

    // Runs the description in a new modal window; the window of that name, as a T.
    template <class T>
    T* Open(const std::string& script, const char* name) {
        static int count = 0;
        const std::string file = "windows/dialog" + std::to_string(++count) + ".lua";
        assets.Write(file, script);
        auto* modal = new KS50::TModalWindow;
        scripted.manager.PushModal(modal);
        scripted.manager.CreateWindowsFromFile(modal, file.c_str());
        return static_cast<T*>(modal->FindChild(name, -1));
    }
    // Pops the top modal window and destroys what it held.
    void Close() {
        scripted.manager.PopModal();
        scripted.manager.FlushPendingDestroys();
    }
    // Runs Lua in the window script; the global `result` afterwards, as a number.
    double Lua(const std::string& text) {
        scripted.script->DoLuaString(text.c_str());
        return scripted.script->GetGlobalNumber("result");
    }
    static bool Shown(KS50::TWindow* from, const char* name) {
        KS50::TWindow* child = from->FindChild(name, -1);
        return child != nullptr && child->HasFlags(KS50::kWindowVisible);
    }

    KS50::FakePlatformServices platform;
    KS50::test::TScratchAssets assets;
    KS50::test::TScriptedScreen scripted;
};

}  // namespace dialog_test
