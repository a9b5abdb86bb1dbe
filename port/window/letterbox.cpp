/*
 * Fits a game picture of one shape onto a screen of another and maps positions between them. The
 * back buffer is first stretched in one direction towards the desktop's aspect, with the game
 * centred in it. ViewGeometry then scales that buffer evenly into the drawable, and its
 * conversions go from window points through drawable pixels to buffer pixels, or back.
 */
#include "port/window/letterbox.h"

#include <algorithm>
#include <cmath>

namespace port {

namespace {

// Aspect ratios this close count as equal: a mode that nearly fits is used as it is rather
// than adding bars a few pixels wide.
constexpr float kAspectTolerance = 0.05f;

bool IsEmpty(Size s) {
    return s.width <= 0 || s.height <= 0;
}

}  // namespace

Size LetterboxBackBuffer(Size desktop, Size game) {
    Size result = game;
    if (IsEmpty(desktop) || IsEmpty(game)) {
        return result;
    }
    const float desktopAspect = static_cast<float>(desktop.width) / desktop.height;
    const float gameAspect = static_cast<float>(game.width) / game.height;
    const float difference = desktopAspect - gameAspect;
    const auto dw = static_cast<unsigned>(desktop.width);
    const auto dh = static_cast<unsigned>(desktop.height);
    // Desktop wider than the game: the height stays and the width grows. 800x600 on 1920x1080
    // gives 1920 * 600 / 1080 = 1066.
    if (difference > kAspectTolerance) {
        result.width = static_cast<int>(dw * static_cast<unsigned>(game.height) / dh);
    } else if (difference < -kAspectTolerance) {
        // Desktop narrower: 800x600 on 1280x1024 gives a height of 1024 * 800 / 1280 = 640.
        result.height = static_cast<int>(dh * static_cast<unsigned>(game.width) / dw);
    }
    return result;
}

Point LetterboxOffset(Size backBuffer, Size game) {
    return Point{std::max(0, (backBuffer.width - game.width) / 2),
                 std::max(0, (backBuffer.height - game.height) / 2)};
}

ViewGeometry::ViewGeometry(Size game, Size backBuffer, Size window, Size drawable)
    : game_(game), backBuffer_(backBuffer), window_(window), drawable_(drawable) {
    // The order matters: each empty size borrows from one already settled, so the window comes
    // last.
    if (IsEmpty(backBuffer_)) {
        backBuffer_ = game_;
    }
    if (IsEmpty(drawable_)) {
        drawable_ = IsEmpty(window_) ? backBuffer_ : window_;
    }
    if (IsEmpty(window_)) {
        window_ = drawable_;
    }
    if (IsEmpty(backBuffer_)) {
        present_ = Rect{0, 0, drawable_.width, drawable_.height};
        scale_ = 1.0;
        return;
    }
    // The smaller ratio keeps the whole buffer visible: 800x600 in 1920x1080 takes 1.8, not 2.4,
    // and lands as 1440x1080 at x = 240.
    scale_ = std::min(static_cast<double>(drawable_.width) / backBuffer_.width,
                      static_cast<double>(drawable_.height) / backBuffer_.height);
    const int width = static_cast<int>(std::lround(backBuffer_.width * scale_));
    const int height = static_cast<int>(std::lround(backBuffer_.height * scale_));
    present_ = Rect{(drawable_.width - width) / 2, (drawable_.height - height) / 2, width, height};
}

Point ViewGeometry::WindowToBuffer(double x, double y) const {
    if (IsEmpty(window_) || scale_ <= 0.0) {
        return Point{static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
    }
    // Points to pixels first: on a high-density screen one point covers several pixels.
    const double px = x * drawable_.width / window_.width;
    const double py = y * drawable_.height / window_.height;
    // Floor, not truncation, keeps the bars outside the picture: with that example pixel 239 gives
    // -0.56, so -1 rather than column 0.
    return Point{static_cast<int>(std::floor((px - present_.x) / scale_)),
                 static_cast<int>(std::floor((py - present_.y) / scale_))};
}

Point ViewGeometry::WindowToGame(double x, double y) const {
    const Point buffer = WindowToBuffer(x, y);
    const Point offset = GameOffset();
    return Point{buffer.x - offset.x, buffer.y - offset.y};
}

Point ViewGeometry::BufferToWindow(int x, int y) const {
    if (IsEmpty(drawable_)) {
        return Point{x, y};
    }
    // Aims at the pixel's centre so that the way back finds the same pixel. At scale 1.8, column 1
    // maps to 242 and returns as 1; its left edge would give 241, which returns as 0.
    const double px = present_.x + (x + 0.5) * scale_;
    const double py = present_.y + (y + 0.5) * scale_;
    return Point{static_cast<int>(std::floor(px * window_.width / drawable_.width)),
                 static_cast<int>(std::floor(py * window_.height / drawable_.height))};
}

}  // namespace port
