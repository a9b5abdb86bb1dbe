// The game window: one top-level window with an OpenGL 2.1 compatibility context on it.
//
// The window keeps a "client size", the back-buffer size the device renders at. It is what
// the game asked for, not necessarily what the desktop gave us: a window manager may resize
// the window, full screen may keep the desktop's own mode, a high-density screen has more
// pixels than points. Geometry() relates the spaces; the device presents into PresentRect and
// the input pump maps mouse positions back through it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "port/window/geometry.h"
#include "port/window/letterbox.h"
#include "port/window/video.h"

struct SDL_Window;

namespace port {

class ColorCursor;

struct WindowOptions {
    std::string title;
    Size size{640, 480};
    bool fullScreen = false;
    // 0, 2, 4 or 6 samples per pixel (other values mean none). When the driver cannot make a
    // context with that many, 2 fewer are tried, down to none.
    int multisample = 0;
    // Wait for the vertical retrace at each swap.
    bool vsync = false;
    bool visible = true;
};

// Where a window of the given client size goes on a display area: centred, and when it is
// larger than the area, against the area's left or top edge so its title and corner stay on
// the screen.
Point PlaceOnDisplay(const Rect& area, Size window);

class Window {
public:
    // Null with the reason in *error when no window or no GL 2.1 context could be made, and
    // when a desktop is named but SDL's video runs on another driver (UnreachableDesktop).
    static std::unique_ptr<Window> Create(const WindowOptions& options, std::string* error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // For the graphics device and for code that must talk to SDL directly.
    SDL_Window* NativeHandle() const { return window_; }
    // The SDL_GLContext made on this window (current on the creating thread).
    void* GlContext() const { return context_; }
    // SDL's window id, carried by the window's events.
    std::uint32_t Id() const;

    bool MakeCurrent();
    void Swap();
    bool SetVsync(bool on);
    int Multisample() const { return multisample_; }

    // Changes the client size and switches between windowed and full screen. Full screen
    // changes the screen's mode only when the display offers exactly this size; otherwise the
    // window covers the desktop and the picture is scaled into it. A window made windowed is
    // placed afresh on its display (PlaceOnDisplay): a position chosen for the old size would
    // leave a larger window partly off the screen.
    bool SetMode(Size clientSize, bool fullScreen);
    bool IsFullScreen() const { return fullScreen_; }
    Size ClientSize() const { return clientSize_; }
    // The window's size in points (mouse coordinates) and in pixels (drawing): the size the
    // window system gives it, which after a mode change need not be the size SDL asked for.
    Size WindowSize() const;
    Size DrawableSize() const;
    // The game area inside the back buffer (letterboxing); defaults to the client size. Only
    // the owner of the display mode sets it: it is the one place the letterbox offset comes
    // from, for drawing as for the pointer.
    void SetGameSize(Size game) { gameSize_ = game; }
    Size GameSize() const;
    ViewGeometry Geometry() const;

    void SetTitle(const std::string& utf8);
    // The window's icon from 32-bit B, G, R, A pixels, rows top to bottom.
    bool SetIcon(const std::uint32_t* bgra, int width, int height);
    void Show();
    void Hide();
    // Shows, restores from minimised, puts on top and takes the keyboard focus: what a second
    // start of the program asks of the first. True when the window is now shown on a desktop;
    // false on a driver that shows nobody anything (SDL's offscreen driver).
    bool Raise();
    void Focus();
    bool HasInputFocus() const;
    bool IsMinimized() const;
    bool IsVisible() const;

    // The pointer's last position over the window, in back-buffer pixels and in game space.
    void CursorPosition(Point* buffer, Point* game) const;
    // Moves the pointer to a back-buffer position.
    void WarpCursor(Point buffer);

    void SetCursorVisible(bool visible);
    bool IsCursorVisible() const { return cursorVisible_; }
    // Makes a colour picture (32-bit B, G, R, A pixels, rows top to bottom) the pointer inside
    // the window. False, keeping the current pointer, when the driver has no colour cursors.
    bool SetCursorImage(const std::uint32_t* bgra, int width, int height, int hotX, int hotY);
    // Back to the system's arrow.
    void SetDefaultCursor();
    // Keeps the pointer inside the window (full screen on a multi-monitor desktop).
    bool ClipCursor(bool on);
    // Keeps mouse events coming while a button is held and the pointer leaves the window.
    bool CaptureMouse(bool on);

private:
    Window() = default;
    void PlaceOnItsDisplay(Size size);

    VideoSystem video_;  // first: SDL must outlive everything below
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::unique_ptr<ColorCursor> cursor_;
    Size clientSize_;
    Size gameSize_;
    bool fullScreen_ = false;
    bool cursorVisible_ = true;
    int multisample_ = 0;
};

}  // namespace port
