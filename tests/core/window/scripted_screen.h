// A 1024 x 768 screen, a window manager over it and the manager's window script: what window
// descriptions need to run. Declared after any platform stand-in, so that the script joins its
// task list.
#pragma once

#include <memory>

#include "core/window/screen.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"

namespace KS50 {
namespace test {

struct TScriptedScreen {
    TScriptedScreen() {
        screen = new TScreen;  // the manager owns it from here
        manager.SetRootWindow(screen);
        screen->SetSize(1024, 768);
        auto owned = std::make_unique<TWindowScript>();
        script = owned.get();
        manager.SetScript(std::move(owned));
    }

    TWindowManager manager;
    TScreen* screen = nullptr;
    TWindowScript* script = nullptr;
};

}  // namespace test
}  // namespace KS50
