// What the headless window-system runs share: input pushed into SDL's queue as the desktop
// would deliver it to the game's window, and the game callbacks that hand events and time to
// the window manager.
#pragma once

#include <SDL.h>

#include "core/input/event.h"
#include "core/window/window_manager.h"
#include "platform/device_host.h"
#include "platform/platform.h"
#include "port/window/window.h"

namespace window_run_support {

inline Uint32 WindowId() {
    return SDL_GetWindowID(KS50::TDeviceHost::Get()->GetWindow()->NativeHandle());
}

inline void PushKeyDown(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = WindowId();
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
}

// The game's event callback: closing ends the run, everything goes to the windows.
inline bool Event(KS50::TEvent& event) {
    if (event.kind == KS50::kEventClose) {
        KS50::TPlatform::Get()->PostQuit(0);
    }
    KS50::TWindowManager::Get()->HandleEvent(event);
    return true;
}

inline void Update(float elapsed) {
    KS50::TWindowManager::Get()->Update(elapsed);
}

}  // namespace window_run_support
