// The game window's size as the window system really has it. SDL keeps the size it last
// asked for or announced: a full-screen request that nothing carries out (an X server without
// a window manager) leaves SDL believing that the window covers the screen while it kept its
// size, and a picture placed by that belief is drawn too large and off centre, with the pointer
// mapped the same wrong way.
#pragma once

#include "port/window/geometry.h"

struct SDL_Window;

namespace port {

// The window's client size in the window system's own units (X11: pixels, which are its
// points), or false when the system cannot be asked (no X11 window, or its library not
// loaded); SDL's own answer then stands.
bool NativeClientSize(SDL_Window* window, Size* size);

}  // namespace port
