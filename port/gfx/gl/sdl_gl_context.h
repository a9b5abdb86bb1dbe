// An OpenGL 2.1 compatibility context on an SDL window: either one it creates itself (a hidden
// window, for tests and benchmarks; SDL_VIDEODRIVER=offscreen runs it without a display) or
// one the window layer already made.
#pragma once

#include <memory>
#include <string>

#include "port/gfx/gl/gl_context.h"

struct SDL_Window;

namespace port::gfx::gl {

class SdlGlContext final : public GlContext {
public:
    // A hidden window with its own context, current on the calling thread; null on failure
    // with the reason in `error`. Like the game's window it asks for no depth buffer unless
    // `depthBits` says otherwise, and for no stencil buffer.
    static std::unique_ptr<SdlGlContext> CreateHidden(int width, int height, std::string& error,
                                                      int depthBits = 0);
    // Wraps a window and context made elsewhere; neither is destroyed here.
    SdlGlContext(SDL_Window* window, void* context);
    ~SdlGlContext() override;

    void* GetProcAddress(const char* name) override;
    void MakeCurrent() override;
    void SwapBuffers() override;
    void GetDrawableSize(int& width, int& height) override;
    void SetSwapInterval(int interval) override;

    SDL_Window* Window() const { return window_; }

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool owned_ = false;
};

}  // namespace port::gfx::gl
