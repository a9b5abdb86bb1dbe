// The screen's modes as the game counts them: width, height and bits per pixel. Each query
// holds SDL's video for its own span; in the program's run they share the start the framework
// holds for the whole run (VideoSystem), and connect to the desktop no more than it did.
#pragma once

#include <vector>

#include "port/window/geometry.h"

namespace port {

class Window;

struct DisplayMode {
    int width = 0;
    int height = 0;
    // Storage bits of the pixel format: an X8R8G8B8-like format counts 32, as Direct3D 9
    // counted it.
    int bitsPerPixel = 0;
    int refreshRate = 0;  // Hz; 0 when unknown
};

// Every mode the display offers, in the driver's order; modes without a size (drivers that
// report a placeholder) are left out. Empty when video cannot start.
std::vector<DisplayMode> ListDisplayModes(int display = 0);

// The desktop's own mode. False when video cannot start or the display does not exist.
bool GetDesktopMode(DisplayMode* mode, int display = 0);

// The part of the desktop not taken by panels and docks; the whole desktop when the driver
// cannot tell.
bool GetUsableDesktopArea(Rect* area, int display = 0);

// Room that a window's frame and title bar take around its client area, horizontally and
// vertically. Measured on an existing window when the window manager tells; otherwise the
// classic frame (a 2-pixel edge and a 4-pixel sizing border on each side, a 23-pixel caption).
Size WindowFrameAllowance(const Window* window);

}  // namespace port
