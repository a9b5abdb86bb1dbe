// The scripted player's questions about the program's windows (port/input/input_script.h),
// answered from the window manager: whether a named window exists under the root screen,
// whether it takes input on the top modal window, and its centre in game coordinates.
#pragma once

#include <functional>

#include "port/input/input_script.h"

namespace KS50 {

// Game coordinates to the window's pixels (as mouse events carry them).
using TGameToWindow = std::function<void(int gameX, int gameY, int* x, int* y)>;

port::WindowProbe MakeScriptWindowProbe(TGameToWindow toWindow);

}  // namespace KS50
