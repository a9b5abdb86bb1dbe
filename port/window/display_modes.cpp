/*
 * Translates SDL's display modes, desktop bounds and window borders into the port's plain structs.
 * The three display queries each hold a local VideoSystem while they call SDL and give up when it
 * is not ready, leaving any output argument untouched. WindowFrameAllowance holds none and works
 * from the window it is given.
 */
#include "port/window/display_modes.h"

#include <SDL.h>

#include "port/window/video.h"
#include "port/window/window.h"

namespace port {

namespace {

constexpr int kClassicEdge = 2;
constexpr int kClassicSizingBorder = 4;
constexpr int kClassicCaption = 23;

DisplayMode FromSdl(const SDL_DisplayMode& mode) {
    DisplayMode result;
    result.width = mode.w;
    result.height = mode.h;
    // SDL counts significant bits (24 for a padded 32-bit format); the storage size is what
    // mode lists were always keyed by.
    result.bitsPerPixel = SDL_BYTESPERPIXEL(mode.format) * 8;
    // Formats packed below one byte per pixel, such as 1-bit indexed, have a byte size of 0; their
    // bit count is used instead.
    if (result.bitsPerPixel == 0) {
        result.bitsPerPixel = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
    }
    result.refreshRate = mode.refresh_rate;
    return result;
}

}  // namespace

std::vector<DisplayMode> ListDisplayModes(int display) {
    std::vector<DisplayMode> modes;
    VideoSystem video;
    if (!video.IsReady()) {
        return modes;
    }
    // An error gives a negative count, which skips the loop and leads to the desktop mode below.
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) == 0 && mode.w > 0 && mode.h > 0) {
            modes.push_back(FromSdl(mode));
        }
    }
    // A driver that lists nothing usable still has the desktop's own mode.
    DisplayMode desktop;
    if (modes.empty() && GetDesktopMode(&desktop, display)) {
        modes.push_back(desktop);
    }
    return modes;
}

bool GetDesktopMode(DisplayMode* mode, int display) {
    VideoSystem video;
    SDL_DisplayMode desktop;
    if (!video.IsReady() || SDL_GetDesktopDisplayMode(display, &desktop) != 0 || desktop.w <= 0 ||
        desktop.h <= 0) {
        return false;
    }
    *mode = FromSdl(desktop);
    return true;
}

bool GetUsableDesktopArea(Rect* area, int display) {
    VideoSystem video;
    if (!video.IsReady()) {
        return false;
    }
    SDL_Rect bounds;
    if (SDL_GetDisplayUsableBounds(display, &bounds) != 0 &&
        SDL_GetDisplayBounds(display, &bounds) != 0) {
        return false;
    }
    *area = Rect{bounds.x, bounds.y, bounds.w, bounds.h};
    return true;
}

Size WindowFrameAllowance(const Window* window) {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    // Borders with no height at all count as not measured and fall through to the classic sizes.
    if (window != nullptr &&
        SDL_GetWindowBordersSize(window->NativeHandle(), &top, &left, &bottom, &right) == 0 &&
        top + bottom > 0) {
        return Size{left + right, top + bottom};
    }
    // Both sides together: 2 * (2 + 4) = 12 wide, and 12 + 23 = 35 high with the caption.
    const int frame = 2 * (kClassicEdge + kClassicSizingBorder);
    return Size{frame, frame + kClassicCaption};
}

}  // namespace port
