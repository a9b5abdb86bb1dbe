// Input events: what the window procedure makes of the desktop's mouse and key messages, and
// what the window system routes to its windows.
#pragma once

#include <cstdint>
#include <memory>

namespace KS50 {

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
    kEventChar = 9,                   // detail: Unicode code point
    kEventReleaseScreenOverlay = 11,  // the window manager lets its screen overlay go
    kEventActivate = 12,              // detail: 1 active, 0 inactive
    kEventDisplayToggle = 13,         // detail: 1 now full screen, 0 now windowed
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

// Whether the event's point is a mouse position that follows the window it is given to.
inline bool IsMouseEvent(int32_t kind) {
    return kind == kEventLeftButtonDown || kind == kEventMouseButton ||
           kind == kEventLeftButtonUp || kind == kEventMouseMove || kind == kEventMouseHover;
}

}  // namespace KS50
