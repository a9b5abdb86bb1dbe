// Framework events: what the window procedure makes of the desktop's messages, and the queue
// that holds the ones the game must not see in the middle of a message (close, activation,
// display toggle).
#pragma once

#include <cstdint>
#include <memory>

namespace KS50 {

// Event kinds. 10 and 11 are left free for the window system's own events.
enum TEventKind : int32_t {
    kEventClose = 0,
    kEventLeftButtonDown = 1,
    kEventMouseButton = 2,  // other buttons and the wheel; detail says which (below)
    kEventLeftButtonUp = 3,
    kEventMouseMove = 4,
    kEventMouseLeave = 5,
    kEventMouseHover = 6,
    kEventKeyDown = 7,  // detail: key code
    kEventKeyUp = 8,
    kEventChar = 9,            // detail: Unicode code point
    kEventActivate = 12,       // detail: 1 active, 0 inactive
    kEventDisplayToggle = 13,  // detail: 1 now full screen, 0 now windowed
};

// Detail of kEventMouseButton.
enum TMouseButtonDetail : int32_t {
    kButtonRightUp = 0,
    kButtonRightDown = 1,
    kButtonMiddleUp = 2,
    kButtonMiddleDown = 3,
    kButtonExtra1Down = 4,
    kButtonExtra2Down = 5,
    kWheelForward = 6,
    kWheelBack = 7,
};

// Modifier bits.
enum TEventModifier : int32_t {
    kModShift = 1,
    kModCtrl = 2,
    kModAlt = 4,
    kModExtended = 8,
};

struct TEvent {
    int32_t kind = 0;
    int32_t detail = 0;
    int32_t x = 0;  // game coordinates
    int32_t y = 0;
    int32_t modifiers = 0;
    // Travels with the event for the window system's use; empty for every platform event.
    std::shared_ptr<void> object;
};

using TEventCallback = bool (*)(TEvent& event);

// Hands one event to the game. No callback: logs "No event function registered! ERROR! Abort!"
// and answers false; without an application object or window manager: false.
bool DispatchEvent(TEventCallback callback, TEvent& event);

}  // namespace KS50
