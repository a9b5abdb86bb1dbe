// Window tests never need a screen: when the caller has not chosen a video driver, the
// offscreen one is used.
#pragma once

#include <SDL.h>

#include <cstdlib>

#include "port/window/video.h"

namespace port_test {

// Also keeps SDL's video system and its OpenGL library loaded until the process ends. Mesa
// allocates driver state that it never frees, and SDL unloads the driver with the last GL
// window, so the leak checker would report that state from an unknown module; a library that
// stays loaded keeps it reachable.
inline void UseHeadlessVideo() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    static port::VideoSystem* const kLifetimeVideo = [] {
        auto* video = new port::VideoSystem();
        SDL_GL_LoadLibrary(nullptr);
        return video;
    }();
    (void)kLifetimeVideo;
}

}  // namespace port_test
