#include "port/gfx/gl/sdl_gl_context.h"

#include <SDL.h>

namespace port::gfx::gl {

std::unique_ptr<SdlGlContext> SdlGlContext::CreateHidden(int width, int height,
                                                         std::string& error) {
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
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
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

SdlGlContext::SdlGlContext(SDL_Window* window, void* context)
    : window_(window), context_(context) {}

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
    SDL_GL_GetDrawableSize(window_, &width, &height);
}

void SdlGlContext::SetSwapInterval(int interval) {
    SDL_GL_SetSwapInterval(interval);
}

}  // namespace port::gfx::gl
