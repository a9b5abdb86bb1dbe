// The window procedure: desktop messages become framework events. Input is delivered at once,
// inside the message; close, activation and the display toggle wait in the queue for the next
// drain, so that the game never handles them in the middle of another message.
#include "core/render/renderer.h"
#include "core/settings/settings_flag.h"
#include "core/text/string.h"
#include "core/window/window_manager.h"
#include "platform/device_host.h"
#include "platform/framework_main.h"
#include "platform/platform_data.h"
#include "port/input/input_event.h"
#include "port/input/key_codes.h"
#include "port/input/utf8.h"
#include "port/instance/instance_lock.h"
#include "port/window/window.h"

namespace KS50 {

namespace {

int ButtonDownDetail(port::MouseButton button) {
    switch (button) {
        case port::MouseButton::kRight:
            return kButtonRightDown;
        case port::MouseButton::kMiddle:
            return kButtonMiddleDown;
        case port::MouseButton::kExtra1:
            return kButtonExtra1Down;
        case port::MouseButton::kExtra2:
            return kButtonExtra2Down;
        default:
            return -1;
    }
}

}  // namespace

bool TPlatformData::WindowProc(const port::InputEvent& message) {
    if (!Attached())
        return false;
    // What an event built now carries: the pointer and the keys held as of this message.
    heldModifiers = message.modifiers & (kModShift | kModCtrl);
    pointerX = message.position.x;
    pointerY = message.position.y;

    const int mouseModifiers = message.modifiers & (kModShift | kModCtrl);
    // While an interactive movie plays it takes the clicks: buttons and the wheel are dropped
    // before anything else (no focus, no capture). Moves, hover and leave still count.
    const bool button = message.kind == port::EventKind::kMouseDown ||
                        message.kind == port::EventKind::kMouseUp ||
                        message.kind == port::EventKind::kMouseWheel;
    if (button && windowManager && windowManager->GetBlockClicks())
        return false;
    switch (message.kind) {
        case port::EventKind::kActivate:
            SetActive(message.active);
            return false;
        case port::EventKind::kClose:
            // The game decides: the window stays open until it quits.
            PostEvent(kEventClose, 0, -1, true);
            return true;
        case port::EventKind::kRaise: {
            // Taken only here, by the main loop: a later start is told of a window that came
            // forward only once it has, and is told the copy is busy while a frame runs long.
            TDeviceHost* host = TDeviceHost::Get();
            port::Window* window = host ? host->GetWindow() : nullptr;
            const bool shown = window && window->Raise();
            if (instanceLock)
                instanceLock->RaiseTaken(shown);
            return true;
        }
        case port::EventKind::kDisplayChanged:
            if (!IsFullScreen() && !settings_flag("alwaysallowwindowed") && !CanRunWindowed())
                SetFullScreen(true);
            return false;
        case port::EventKind::kKeyDown: {
            const bool alt = (message.modifiers & kModAlt) != 0;
            if (alt && message.key == port::key::kEnter) {
                if (hosted && !IsPortalHostedMode())
                    return false;
                SetFullScreen(!IsFullScreen());
                PostEvent(kEventDisplayToggle, IsFullScreen() ? 1 : 0, -1, true);
                return false;
            }
            if (alt && message.key == port::key::kF1) {
                if (TRenderer* renderer = TRenderer::Get())
                    renderer->ToggleDebugOverlay();
                return false;
            }
            // Insert alone would paste; only Shift+Insert is the paste key.
            if (message.key == port::key::kPaste &&
                (message.modifiers & ~kModExtended) != kModShift)
                return false;
            PostKeyEvent(message.key, true, message.modifiers);
            return false;
        }
        case port::EventKind::kKeyUp: {
            const bool alt = (message.modifiers & kModAlt) != 0;
            if (alt && (message.key == port::key::kEnter || message.key == port::key::kF1))
                return false;
            PostKeyEvent(message.key, false, message.modifiers);
            return false;
        }
        case port::EventKind::kText: {
            // Typed text arrives whole in UTF-8, so characters beyond the basic plane come as
            // one code point; there are no halves to pair.
            for (char32_t code : port::DecodeUtf8(message.text))
                PostEvent(kEventChar, int(code), message.modifiers & (kModShift | kModCtrl), false);
            return false;
        }
        case port::EventKind::kMouseMove:
            PostEvent(kEventMouseMove, 0, mouseModifiers, false);
            hoverTracking = true;
            leaveTracking = true;
            return false;
        case port::EventKind::kMouseHover:
            hoverTracking = true;
            PostEvent(kEventMouseHover, 0, -1, false);
            return false;
        case port::EventKind::kMouseLeave:
            PostEvent(kEventMouseLeave, 0, mouseModifiers, false);
            hoverTracking = false;
            leaveTracking = false;
            return false;
        case port::EventKind::kMouseDown: {
            const bool left = message.button == port::MouseButton::kLeft;
            const int detail = ButtonDownDetail(message.button);
            // A middle double-click makes no event, as on Windows.
            if (message.button == port::MouseButton::kMiddle && message.clicks == 2)
                return false;
            TDeviceHost* host = TDeviceHost::Get();
            port::Window* window = host ? host->GetWindow() : nullptr;
            if (window) {
                if (hosted)
                    window->Focus();
                window->CaptureMouse(true);
            }
            const bool extra = message.button == port::MouseButton::kExtra1 ||
                               message.button == port::MouseButton::kExtra2;
            if (left)
                PostEvent(kEventLeftButtonDown, 0, mouseModifiers, false);
            else
                PostEvent(kEventMouseButton, detail, extra ? -1 : mouseModifiers, false);
            return false;
        }
        case port::EventKind::kMouseUp: {
            const bool extra = message.button == port::MouseButton::kExtra1 ||
                               message.button == port::MouseButton::kExtra2;
            if (extra)
                return false;
            TDeviceHost* host = TDeviceHost::Get();
            if (host && host->GetWindow())
                host->GetWindow()->CaptureMouse(false);
            if (message.button == port::MouseButton::kLeft)
                PostEvent(kEventLeftButtonUp, 0, mouseModifiers, false);
            else
                PostEvent(
                    kEventMouseButton,
                    message.button == port::MouseButton::kRight ? kButtonRightUp : kButtonMiddleUp,
                    mouseModifiers, false);
            return false;
        }
        case port::EventKind::kMouseWheel:
            PostEvent(kEventMouseButton, message.wheel > 0 ? kWheelForward : kWheelBack,
                      mouseModifiers, false);
            return false;
        default:
            return false;
    }
}

}  // namespace KS50
