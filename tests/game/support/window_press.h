// The program's windows as an in-process run's frame callbacks reach them: the game window
// found as the program finds it, the others by name under the root window, and a button
// pressed as the player presses it (its command runs).
#pragma once

#include "core/window/button.h"
#include "core/window/window.h"
#include "core/window/window_manager.h"
#include "game/windows/win_game.h"

namespace game_test {

// Null while the game screen is not up.
inline win_game* GameWindow() {
    return win_game::under_root();
}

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
