#include "port/window/window.h"

#include <SDL.h>

#include <algorithm>

#include "port/window/cursor.h"
#include "port/window/native_size.h"

namespace port {

namespace {

int SupportedSamples(int requested) {
    return requested == 2 || requested == 4 || requested == 6 ? requested : 0;
}

void SetContextAttributes(int samples) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // No depth or stencil buffer: the device keeps its depth buffer in a framebuffer object of
    // its own and draws frames that use no depth straight into the window, where a software
    // rasterizer draws them fastest.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
}

}  // namespace

Point PlaceOnDisplay(const Rect& area, Size window) {
    return Point{area.x + std::max(0, (area.width - window.width) / 2),
                 area.y + std::max(0, (area.height - window.height) / 2)};
}

std::unique_ptr<Window> Window::Create(const WindowOptions& options, std::string* error) {
    std::unique_ptr<Window> window(new Window());
    if (!window->video_.IsReady()) {
        if (error != nullptr) {
            *error = "video system: " + window->video_.Error();
        }
        return nullptr;
    }
    // The driver SDL settled on, not only whether it started: a window made on its fallback
    // would show nowhere while the program ran on as if it did.
    const std::string unseen = UnreachableDesktop(window->video_);
    if (!unseen.empty()) {
        if (error != nullptr) {
            *error = unseen;
        }
        return nullptr;
    }
    const int width = options.size.width > 0 ? options.size.width : 640;
    const int height = options.size.height > 0 ? options.size.height : 480;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;

    std::string reason;
    for (int samples = SupportedSamples(options.multisample);;
         samples = SupportedSamples(samples - 2)) {
        SetContextAttributes(samples);
        SDL_Window* native = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                              SDL_WINDOWPOS_UNDEFINED, width, height, flags);
        if (native != nullptr) {
            SDL_GLContext context = SDL_GL_CreateContext(native);
            if (context != nullptr) {
                window->window_ = native;
                window->context_ = context;
                window->multisample_ = samples;
                break;
            }
            reason = SDL_GetError();
            SDL_DestroyWindow(native);
        } else {
            reason = SDL_GetError();
        }
        if (samples == 0) {
            if (error != nullptr) {
                *error = "no OpenGL 2.1 window: " + reason;
            }
            return nullptr;
        }
    }

    window->clientSize_ = Size{width, height};
    window->SetVsync(options.vsync);
    if (options.fullScreen) {
        window->SetMode(window->clientSize_, true);
    } else {
        window->PlaceOnItsDisplay(window->clientSize_);
    }
    return window;
}

Window::~Window() {
    // The pointer's visibility is SDL's, not the window's: leave it as we found it.
    if (!cursorVisible_) {
        SDL_ShowCursor(SDL_ENABLE);
    }
    if (cursor_ != nullptr) {
        SDL_SetCursor(SDL_GetDefaultCursor());
        cursor_.reset();
    }
    if (context_ != nullptr) {
        SDL_GL_DeleteContext(context_);
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
}

std::uint32_t Window::Id() const {
    return SDL_GetWindowID(window_);
}

bool Window::MakeCurrent() {
    return SDL_GL_MakeCurrent(window_, context_) == 0;
}

void Window::Swap() {
    SDL_GL_SwapWindow(window_);
}

bool Window::SetVsync(bool on) {
    return SDL_GL_SetSwapInterval(on ? 1 : 0) == 0;
}

bool Window::SetMode(Size clientSize, bool fullScreen) {
    if (clientSize.width <= 0 || clientSize.height <= 0) {
        return false;
    }
    if (fullScreen) {
        Uint32 mode = SDL_WINDOW_FULLSCREEN_DESKTOP;
        int display = SDL_GetWindowDisplayIndex(window_);
        if (display < 0) {
            display = 0;
        }
        // A mode switch only when the screen has exactly this mode; a near mode would scale
        // the picture anyway, and the desktop's own mode scales it without the flicker.
        for (int i = 0, count = SDL_GetNumDisplayModes(display); i < count; ++i) {
            SDL_DisplayMode candidate;
            if (SDL_GetDisplayMode(display, i, &candidate) == 0 &&
                candidate.w == clientSize.width && candidate.h == clientSize.height) {
                if (SDL_SetWindowDisplayMode(window_, &candidate) == 0) {
                    mode = SDL_WINDOW_FULLSCREEN;
                }
                break;
            }
        }
        if (SDL_SetWindowFullscreen(window_, mode) != 0 &&
            (mode == SDL_WINDOW_FULLSCREEN_DESKTOP ||
             SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)) {
            return false;
        }
    } else {
        if (fullScreen_ && SDL_SetWindowFullscreen(window_, 0) != 0) {
            return false;
        }
        SDL_SetWindowSize(window_, clientSize.width, clientSize.height);
        // The size just asked for: a window manager may apply it only later.
        PlaceOnItsDisplay(clientSize);
    }
    clientSize_ = clientSize;
    fullScreen_ = fullScreen;
    return true;
}

void Window::PlaceOnItsDisplay(Size size) {
    int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0) {
        display = 0;
    }
    SDL_Rect area;
    if (SDL_GetDisplayUsableBounds(display, &area) != 0 &&
        SDL_GetDisplayBounds(display, &area) != 0) {
        return;
    }
    const Point at = PlaceOnDisplay(Rect{area.x, area.y, area.w, area.h}, size);
    SDL_SetWindowPosition(window_, at.x, at.y);
}

Size Window::WindowSize() const {
    Size size;
    SDL_GetWindowSize(window_, &size.width, &size.height);
    Size real;
    if (size.width > 0 && size.height > 0 && NativeClientSize(window_, &real) && real != size) {
        // SDL's points are the window system's units on every system it reports in: what
        // the system says is the size the events and the pixels follow.
        return real;
    }
    return size;
}

Size Window::DrawableSize() const {
    Size points;
    SDL_GetWindowSize(window_, &points.width, &points.height);
    Size pixels;
    SDL_GL_GetDrawableSize(window_, &pixels.width, &pixels.height);
    const Size real = WindowSize();
    if (points.width <= 0 || points.height <= 0 || real == points) {
        return pixels;
    }
    // As many pixels per point as SDL counts, over the size the window really has.
    return Size{
        static_cast<int>(static_cast<long long>(real.width) * pixels.width / points.width),
        static_cast<int>(static_cast<long long>(real.height) * pixels.height / points.height)};
}

Size Window::GameSize() const {
    return gameSize_.width > 0 && gameSize_.height > 0 ? gameSize_ : clientSize_;
}

ViewGeometry Window::Geometry() const {
    return ViewGeometry(GameSize(), clientSize_, WindowSize(), DrawableSize());
}

void Window::SetTitle(const std::string& utf8) {
    SDL_SetWindowTitle(window_, utf8.c_str());
}

bool Window::SetIcon(const std::uint32_t* bgra, int width, int height) {
    SDL_Surface* surface = WrapBgraPixels(bgra, width, height);
    if (surface == nullptr) {
        return false;
    }
    // SDL copies the picture, so the wrapper may go at once.
    SDL_SetWindowIcon(window_, surface);
    SDL_FreeSurface(surface);
    return true;
}

void Window::Show() {
    SDL_ShowWindow(window_);
}

void Window::Hide() {
    SDL_HideWindow(window_);
}

bool Window::Raise() {
    SDL_ShowWindow(window_);
    if (IsMinimized()) {
        SDL_RestoreWindow(window_);
    }
    SDL_RaiseWindow(window_);
    Focus();
    return VideoShowsOnADesktop() && IsVisible();
}

void Window::Focus() {
    SDL_SetWindowInputFocus(window_);
}

bool Window::HasInputFocus() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

bool Window::IsMinimized() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0;
}

bool Window::IsVisible() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0;
}

void Window::CursorPosition(Point* buffer, Point* game) const {
    int x = 0;
    int y = 0;
    SDL_GetMouseState(&x, &y);
    const ViewGeometry geometry = Geometry();
    if (buffer != nullptr) {
        *buffer = geometry.WindowToBuffer(x, y);
    }
    if (game != nullptr) {
        *game = geometry.WindowToGame(x, y);
    }
}

void Window::WarpCursor(Point buffer) {
    const Point target = Geometry().BufferToWindow(buffer.x, buffer.y);
    SDL_WarpMouseInWindow(window_, target.x, target.y);
}

void Window::SetCursorVisible(bool visible) {
    cursorVisible_ = visible;
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

bool Window::SetCursorImage(const std::uint32_t* bgra, int width, int height, int hotX, int hotY) {
    std::unique_ptr<ColorCursor> cursor =
        ColorCursor::Create(bgra, width, height, hotX, hotY, nullptr);
    if (cursor == nullptr) {
        return false;
    }
    SDL_SetCursor(cursor->Native());
    // The old picture is freed only after SDL has let go of it.
    cursor_ = std::move(cursor);
    return true;
}

void Window::SetDefaultCursor() {
    SDL_SetCursor(SDL_GetDefaultCursor());
    cursor_.reset();
}

bool Window::ClipCursor(bool on) {
    SDL_SetWindowGrab(window_, on ? SDL_TRUE : SDL_FALSE);
    return (SDL_GetWindowGrab(window_) == SDL_TRUE) == on;
}

bool Window::CaptureMouse(bool on) {
    return SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE) == 0;
}

}  // namespace port
