// The program's windows as an in-process run's frame callbacks reach them: found by name under
// the root window, and a button pressed as the player presses it (its command runs).
#pragma once

#include "core/window/button.h"
#include "core/window/window.h"
#include "core/window/window_manager.h"

namespace game_test {

inline KS50::TWindow* FindUnderRoot(const char* name) {
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    KS50::TWindow* root = windows != nullptr ? windows->GetRootWindow() : nullptr;
    return root != nullptr ? root->FindChild(name, -1) : nullptr;
}

// False when the window has no such button.
inline bool Press(KS50::TWindow* parent, const char* name) {
    KS50::TButton* button =
        parent != nullptr ? KS50::CastToButton(parent->FindChild(name, -1)) : nullptr;
    if (button == nullptr) {
        return false;
    }
    button->RunCommand();
    return true;
}

}  // namespace game_test
