// One input or system event from the desktop, in the game's terms: positions in game space,
// the game's key codes and modifier bits, typed text as UTF-8.
#pragma once

#include <string>

#include "port/window/geometry.h"

namespace port {

enum class EventKind {
    kClose,     // the close button, the window manager's close, or a termination signal
    kActivate,  // `active`: the window gained or lost the keyboard focus (minimised: lost)
    kMouseMove,
    kMouseDown,       // `button`, `clicks` (2 for the second press of a double click)
    kMouseUp,         // `button`
    kMouseWheel,      // `wheel`: notches, above 0 forward (away from the user), below 0 back
    kMouseLeave,      // the pointer left the window
    kMouseHover,      // the pointer rested inside the window for the hover time
    kKeyDown,         // `key`, `repeat`
    kKeyUp,           // `key`
    kText,            // `text`: typed characters; Enter, Backspace, Tab, Escape and Ctrl+letter
                      // arrive here too as their control characters, after their key-down
    kResized,         // `size`: the window's new size in points
    kExposed,         // the window must be drawn again
    kDisplayChanged,  // a screen was connected, removed or turned: desktop modes may differ
    kTimer,           // the periodic tick of EventPump::StartTimer
    kRaise,           // another start of the program asked this one to come forward
};

enum class MouseButton { kLeft, kRight, kMiddle, kExtra1, kExtra2 };

struct InputEvent {
    EventKind kind = EventKind::kExposed;
    // The pointer when the event was made: for mouse events where the event says, for the
    // others where the pointer was last seen over the window. In game space (back buffer less
    // the letterbox offset) and in back-buffer pixels.
    Point position;
    Point bufferPosition;
    // Bits of port::modifier: Shift, Ctrl, Alt; key events add the extended-key bit.
    int modifiers = 0;
    MouseButton button = MouseButton::kLeft;
    int clicks = 0;
    int wheel = 0;
    int key = 0;
    bool repeat = false;
    bool active = false;
    Size size;
    std::string text;
};

}  // namespace port
