#include "port/gfx/gl/sdl_gl_context.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>

#include "port/sanitizers.h"

namespace port::gfx::gl {

namespace {

#if KS50_ASAN
// Sanitizer builds only. The leak checker runs at exit, after SDL has let Mesa unload its
// rendering driver; a few blocks the driver holds through its own globals then look lost
// (two of 56 bytes with the software driver), though nothing of ours leaked. A driver pinned
// here stays mapped until the process ends, so the checker still sees them held.
int PinDriver(dl_phdr_info* info, size_t, void*) {
    const char* name = info->dlpi_name;
    if (name != nullptr && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium"))) {
        dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
    return 0;
}
#endif

// The size of the surface the current context draws into, asked of EGL or GLX (whichever is
// loaded and holds the context), or false. SDL reports the window's size, and the surface can
// lag behind it or never follow: X11 applies a resize when the server gets to it, and the
// offscreen driver keeps the surface it made with the window.
struct SurfaceQuery {
    using GetCurrent = void* (*)();
    void* library = nullptr;
    GetCurrent context = nullptr, display = nullptr;
    void* surface = nullptr;  // eglGetCurrentSurface or glXGetCurrentDrawable
    void* query = nullptr;    // eglQuerySurface or glXQueryDrawable

    // Resolved from a library already loaded by the time a context exists; kept for the run.
    bool Resolve(const char* name, const char* prefix) {
        if (library)
            return query != nullptr;
        library = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
        if (!library)
            return false;
        const std::string p = prefix;
        context = reinterpret_cast<GetCurrent>(dlsym(library, (p + "GetCurrentContext").c_str()));
        display = reinterpret_cast<GetCurrent>(dlsym(library, (p + "GetCurrentDisplay").c_str()));
        surface = dlsym(library, p == "egl" ? "eglGetCurrentSurface" : "glXGetCurrentDrawable");
        query = dlsym(library, p == "egl" ? "eglQuerySurface" : "glXQueryDrawable");
        if (!context || !display || !surface || !query)
            query = nullptr;
        return query != nullptr;
    }
};

bool CurrentSurfaceSize(int& width, int& height) {
    static SurfaceQuery egl, glx;
    if (egl.Resolve("libEGL.so.1", "egl") && egl.context()) {
        using GetSurface = void* (*)(int32_t);
        using Query = unsigned (*)(void*, void*, int32_t, int32_t*);
        constexpr int32_t kDraw = 0x3059, kWidth = 0x3057, kHeight = 0x3056;
        void* surface = reinterpret_cast<GetSurface>(egl.surface)(kDraw);
        auto query = reinterpret_cast<Query>(egl.query);
        int32_t w = 0, h = 0;
        if (query(egl.display(), surface, kWidth, &w) &&
            query(egl.display(), surface, kHeight, &h) && w > 0 && h > 0) {
            width = w;
            height = h;
            return true;
        }
    }
    if (glx.Resolve("libGL.so.1", "glX") && glx.context()) {
        using GetDrawable = unsigned long (*)();
        using Query = void (*)(void*, unsigned long, int, unsigned*);
        constexpr int kWidth = 0x801D, kHeight = 0x801E;
        const unsigned long drawable = reinterpret_cast<GetDrawable>(glx.surface)();
        auto query = reinterpret_cast<Query>(glx.query);
        unsigned w = 0, h = 0;
        if (drawable) {
            query(glx.display(), drawable, kWidth, &w);
            query(glx.display(), drawable, kHeight, &h);
        }
        if (w > 0 && h > 0) {
            width = int(w);
            height = int(h);
            return true;
        }
    }
    return false;
}

}  // namespace

std::unique_ptr<SdlGlContext> SdlGlContext::CreateHidden(int width, int height, std::string& error,
                                                         int depthBits) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The game window's formats, so that the device draws into this one as it would there.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_Window* window = SDL_CreateWindow("gfx", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        error = SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    auto result = std::make_unique<SdlGlContext>(window, context);
    result->owned_ = true;
    return result;
}

SdlGlContext::SdlGlContext(SDL_Window* window, void* context) : window_(window), context_(context) {
#if KS50_ASAN
    // The context exists: its driver is loaded.
    dl_iterate_phdr(&PinDriver, nullptr);
#endif
}

SdlGlContext::~SdlGlContext() {
    if (!owned_)
        return;
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void* SdlGlContext::GetProcAddress(const char* name) {
    return SDL_GL_GetProcAddress(name);
}

void SdlGlContext::MakeCurrent() {
    SDL_GL_MakeCurrent(window_, context_);
}

void SdlGlContext::SwapBuffers() {
    SDL_GL_SwapWindow(window_);
}

void SdlGlContext::GetDrawableSize(int& width, int& height) {
    if (!CurrentSurfaceSize(width, height))
        SDL_GL_GetDrawableSize(window_, &width, &height);
}

void SdlGlContext::SetSwapInterval(int interval) {
    SDL_GL_SetSwapInterval(interval);
}

}  // namespace port::gfx::gl
