/*
 * Fills the table of OpenGL entry points by asking the caller's loader for one name after another.
 * Core and framebuffer functions are required, and one missing makes the load fail; the others are
 * optional and may stay null. A failure does not stop the remaining lookups.
 */
#include "port/gfx/gl/gl_api.h"

#include <type_traits>

namespace port::gfx::gl {

bool GlApi::Load(void* (*loader)(const char* name, void* user), void* user, std::string& missing) {
    // The result is read from this string at the end, so text left by the caller would count as a
    // failure.
    missing.clear();
    auto load = [&](auto& member, const char* name, bool tryExt) {
        void* p = loader(name, user);
        // For example, glGenFramebuffers is retried as glGenFramebuffersEXT.
        if (!p && tryExt)
            p = loader((std::string(name) + "EXT").c_str(), user);
        member = reinterpret_cast<std::remove_reference_t<decltype(member)>>(p);
        if (!p && missing.empty())
            missing = name;
    };
#define PORT_GL_LOAD(member, name) load(member, #name, false);
#define PORT_GL_LOAD_EXT(member, name) load(member, #name, true);
    PORT_GL_CORE_FUNCTIONS(PORT_GL_LOAD)
    PORT_GL_FRAMEBUFFER_FUNCTIONS(PORT_GL_LOAD_EXT)
#undef PORT_GL_LOAD
#undef PORT_GL_LOAD_EXT
    ProvokingVertex =
        reinterpret_cast<decltype(ProvokingVertex)>(loader("glProvokingVertex", user));
    // Optional entries bypass the lambda, so their absence is not recorded in missing.
    if (!ProvokingVertex) {
        ProvokingVertex =
            reinterpret_cast<decltype(ProvokingVertex)>(loader("glProvokingVertexEXT", user));
    }
    RenderbufferStorageMultisample = reinterpret_cast<decltype(RenderbufferStorageMultisample)>(
        loader("glRenderbufferStorageMultisample", user));
    if (!RenderbufferStorageMultisample) {
        RenderbufferStorageMultisample = reinterpret_cast<decltype(RenderbufferStorageMultisample)>(
            loader("glRenderbufferStorageMultisampleEXT", user));
    }
    // Test these for null before calling them.
    ClipControl = reinterpret_cast<decltype(ClipControl)>(loader("glClipControl", user));
    FenceSync = reinterpret_cast<decltype(FenceSync)>(loader("glFenceSync", user));
    ClientWaitSync = reinterpret_cast<decltype(ClientWaitSync)>(loader("glClientWaitSync", user));
    DeleteSync = reinterpret_cast<decltype(DeleteSync)>(loader("glDeleteSync", user));
    return missing.empty();
}

}  // namespace port::gfx::gl
