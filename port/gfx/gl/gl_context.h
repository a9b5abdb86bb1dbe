// The OpenGL context a device draws with. The window layer owns the real one; tests make a
// hidden one (sdl_gl_context.h). The context outlives the device that uses it and is current
// on the render thread.
#pragma once

namespace port::gfx::gl {

class GlContext {
public:
    virtual ~GlContext() = default;
    virtual void* GetProcAddress(const char* name) = 0;
    virtual void MakeCurrent() = 0;
    virtual void SwapBuffers() = 0;
    // The window's drawable in pixels (what Present stretches the back buffer over).
    virtual void GetDrawableSize(int& width, int& height) = 0;
    // 0: present at once, 1: wait for the vertical blank.
    virtual void SetSwapInterval(int interval) = 0;
};

}  // namespace port::gfx::gl
