/*
 * Asks the X server for a window's real size through XGetGeometry, found at run time in the X11
 * library SDL has already loaded. Every obstacle on the way ends in false with *size untouched, as
 * it is written only after the last check.
 */
#include "port/window/native_size.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

namespace port {

bool NativeClientSize(SDL_Window* window, Size* size) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (window == nullptr || size == nullptr) {
        return false;
    }
    SDL_SysWMinfo info;
    // SDL compares this version with its own before it fills the struct, so it must be set first.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    // The library SDL's X11 driver loaded: looked up, never loaded here, so the program links
    // no X11 library of its own.
    using GetGeometry = int (*)(::Display*, ::Drawable, ::Window*, int*, int*, unsigned*, unsigned*,
                                unsigned*, unsigned*);
    // Looked up once and kept, a null result included; the handle stays open, so the pointer
    // remains valid.
    static const GetGeometry get_geometry = []() -> GetGeometry {
        void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        return library != nullptr ? reinterpret_cast<GetGeometry>(dlsym(library, "XGetGeometry"))
                                  : nullptr;
    }();
    if (get_geometry == nullptr) {
        return false;
    }
    ::Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    if (get_geometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &width, &height,
                     &border, &depth) == 0 ||
        width == 0 || height == 0) {
        return false;
    }
    size->width = static_cast<int>(width);
    size->height = static_cast<int>(height);
    return true;
#else
    (void)window;
    (void)size;
    return false;
#endif
}

}  // namespace port
