#include "port/window/video.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace port {

namespace {

// The drivers that show a window on a desktop; any other one SDL settles on is a fallback.
constexpr const char* kDesktopDrivers[] = {"x11", "wayland"};

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool IsDesktopDriver(const char* driver) {
    for (const char* desktop : kDesktopDrivers) {
        if (driver != nullptr && std::strcmp(driver, desktop) == 0) {
            return true;
        }
    }
    return false;
}

// Why the driver SDL runs on, asked for as `asked`, cannot draw the game: one without OpenGL
// (dummy) starts, and its window is refused only later, with nothing said of what to set. The
// drivers known to draw are not tried; any other loads its OpenGL library once to see.
std::string WithoutOpenGl(const std::string& asked) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (IsDesktopDriver(driver) || (driver != nullptr && std::strcmp(driver, "offscreen") == 0)) {
        return std::string();
    }
    if (SDL_GL_LoadLibrary(nullptr) == 0) {
        SDL_GL_UnloadLibrary();
        return std::string();
    }
    return "the video driver SDL_VIDEODRIVER asks for (" + asked +
           ") cannot draw the game: " + SDL_GetError() +
           " (set SDL_VIDEODRIVER=offscreen to run without a window, or leave it unset and set "
           "DISPLAY or WAYLAND_DISPLAY to the desktop)";
}

}  // namespace

VideoSystem::VideoSystem() {
    // The close button must reach the game as a request it may refuse; SDL would otherwise
    // also post a quit of its own after the last window's close request, so one click would
    // arrive twice.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {
        ready_ = true;
    } else {
        error_ = SDL_GetError();
    }
}

VideoSystem::~VideoSystem() {
    if (ready_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
}

bool VideoShowsOnADesktop() {
    return IsDesktopDriver(SDL_GetCurrentVideoDriver());
}

std::string UnreachableDesktop(const VideoSystem& video) {
    const std::string asked = Variable("SDL_VIDEODRIVER");
    if (!asked.empty()) {
        if (video.IsReady()) {
            return WithoutOpenGl(asked);
        }
        // Over ssh with SDL_VIDEODRIVER=x11 and no display, say: the driver cannot start.
        std::string reason =
            "the video driver SDL_VIDEODRIVER asks for (" + asked + ") cannot start";
        if (!video.Error().empty()) {
            reason += ": " + video.Error();
        }
        return reason +
               " (set DISPLAY or WAYLAND_DISPLAY to the desktop, or SDL_VIDEODRIVER=offscreen to "
               "run without a window)";
    }
    const std::string x11 = Variable("DISPLAY");
    const std::string wayland = Variable("WAYLAND_DISPLAY");
    if (x11.empty() && wayland.empty()) {
        return std::string();
    }
    if (video.IsReady() && IsDesktopDriver(SDL_GetCurrentVideoDriver())) {
        return std::string();
    }
    std::string named;
    if (!x11.empty()) {
        named = "the display \"" + x11 + "\" (DISPLAY)";
    }
    if (!wayland.empty()) {
        named += (named.empty() ? "" : " or ") + ("the Wayland display \"" + wayland) +
                 "\" (WAYLAND_DISPLAY)";
    }
    std::string reason = "could not open " + named;
    if (!video.IsReady() && !video.Error().empty()) {
        reason += ": " + video.Error();
    }
    return reason + " (to run without a window, set SDL_VIDEODRIVER=offscreen)";
}

std::string MissingDesktop() {
    if (!Variable("SDL_VIDEODRIVER").empty() || !Variable("DISPLAY").empty() ||
        !Variable("WAYLAND_DISPLAY").empty()) {
        return std::string();
    }
    return "no desktop to show the window on: neither DISPLAY nor WAYLAND_DISPLAY is set (set "
           "one of them to the desktop, or SDL_VIDEODRIVER=offscreen to run without a window)";
}

}  // namespace port
