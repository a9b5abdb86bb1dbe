// Where the game's picture lies inside the window, and the way back for mouse positions.
//
// Three spaces meet here. The game space is the area the game asked for (1024 x 768). The
// back buffer is what the device renders into; in full screen with letterboxing it takes the
// desktop's aspect ratio and the game space sits centred in it. The window is what the desktop
// actually gave us, in points for mouse events and in pixels for drawing; it need not match the
// back buffer (no mode switch, a window manager that resized us, a high-density screen), so the
// back buffer is scaled uniformly into it and centred, with black bars where aspects differ.
#pragma once

#include "port/window/geometry.h"

namespace port {

// The back-buffer size for a full-screen letterboxed game area on a desktop of the given
// size: the game area widened or heightened to the desktop's aspect ratio when the two ratios
// differ by more than 0.05, so that the game fills one axis of the screen. Integer division
// rounds down (1024 x 768 on 1920 x 1080 gives 1365 x 768).
Size LetterboxBackBuffer(Size desktop, Size game);

// Offset of the game area inside the back buffer: half the difference in each axis, never
// negative (a back buffer narrower than the game area gives 0 in that axis).
Point LetterboxOffset(Size backBuffer, Size game);

class ViewGeometry {
public:
    ViewGeometry() = default;
    // window: the client size in points (mouse event coordinates); drawable: the same area in
    // pixels. Empty sizes are treated as equal to the back buffer, so a geometry without a
    // window maps one to one.
    ViewGeometry(Size game, Size backBuffer, Size window, Size drawable);

    Size Game() const { return game_; }
    Size BackBuffer() const { return backBuffer_; }
    Size Window() const { return window_; }
    Size Drawable() const { return drawable_; }

    // The back buffer's place inside the drawable, in pixels: the device presents there.
    Rect PresentRect() const { return present_; }
    // Drawable pixels per back-buffer pixel.
    double Scale() const { return scale_; }
    Point GameOffset() const { return LetterboxOffset(backBuffer_, game_); }

    // Window points to back-buffer pixels (the client coordinates of a Windows window). Positions
    // outside the picture map outside the back buffer, as a captured mouse may report them.
    Point WindowToBuffer(double x, double y) const;
    // Window points to game space: back-buffer position less the letterbox offset.
    Point WindowToGame(double x, double y) const;
    // Back-buffer pixel to window points, for warping the pointer.
    Point BufferToWindow(int x, int y) const;

private:
    Size game_;
    Size backBuffer_;
    Size window_;
    Size drawable_;
    Rect present_;
    double scale_ = 1.0;
};

}  // namespace port
