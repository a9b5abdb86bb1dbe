// The OpenGL entry points the device uses, loaded through the context's loader.
//
// Nothing in the program links against libGL directly: every call goes through this table, so
// the device works with whichever context the window layer created, and a call made without
// the table would not even link.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

namespace port::gfx::gl {

// X(member, "gl name"); the members are typed after the system header's prototypes.
#define PORT_GL_CORE_FUNCTIONS(X)                         \
    X(Enable, glEnable)                                   \
    X(Disable, glDisable)                                 \
    X(IsEnabled, glIsEnabled)                             \
    X(BlendFunc, glBlendFunc)                             \
    X(AlphaFunc, glAlphaFunc)                             \
    X(DepthFunc, glDepthFunc)                             \
    X(DepthMask, glDepthMask)                             \
    X(DepthRange, glDepthRange)                           \
    X(Viewport, glViewport)                               \
    X(Scissor, glScissor)                                 \
    X(ClearColor, glClearColor)                           \
    X(ClearDepth, glClearDepth)                           \
    X(ClearStencil, glClearStencil)                       \
    X(Clear, glClear)                                     \
    X(ColorMask, glColorMask)                             \
    X(CullFace, glCullFace)                               \
    X(FrontFace, glFrontFace)                             \
    X(PolygonMode, glPolygonMode)                         \
    X(ShadeModel, glShadeModel)                           \
    X(MatrixMode, glMatrixMode)                           \
    X(LoadMatrixf, glLoadMatrixf)                         \
    X(LoadIdentity, glLoadIdentity)                       \
    X(Lightfv, glLightfv)                                 \
    X(Lightf, glLightf)                                   \
    X(LightModelfv, glLightModelfv)                       \
    X(LightModeli, glLightModeli)                         \
    X(Materialfv, glMaterialfv)                           \
    X(Materialf, glMaterialf)                             \
    X(Color4f, glColor4f)                                 \
    X(Normal3f, glNormal3f)                               \
    X(TexEnvi, glTexEnvi)                                 \
    X(TexEnvfv, glTexEnvfv)                               \
    X(EnableClientState, glEnableClientState)             \
    X(DisableClientState, glDisableClientState)           \
    X(VertexPointer, glVertexPointer)                     \
    X(ColorPointer, glColorPointer)                       \
    X(NormalPointer, glNormalPointer)                     \
    X(TexCoordPointer, glTexCoordPointer)                 \
    X(DrawArrays, glDrawArrays)                           \
    X(DrawElements, glDrawElements)                       \
    X(GenTextures, glGenTextures)                         \
    X(DeleteTextures, glDeleteTextures)                   \
    X(BindTexture, glBindTexture)                         \
    X(TexImage2D, glTexImage2D)                           \
    X(TexSubImage2D, glTexSubImage2D)                     \
    X(TexParameteri, glTexParameteri)                     \
    X(PixelStorei, glPixelStorei)                         \
    X(ReadPixels, glReadPixels)                           \
    X(GetIntegerv, glGetIntegerv)                         \
    X(GetString, glGetString)                             \
    X(GetError, glGetError)                               \
    X(Finish, glFinish)                                   \
    X(Flush, glFlush)                                     \
    X(ActiveTexture, glActiveTexture)                     \
    X(ClientActiveTexture, glClientActiveTexture)         \
    X(BlendFuncSeparate, glBlendFuncSeparate)             \
    X(BlendEquationSeparate, glBlendEquationSeparate)     \
    X(CreateShader, glCreateShader)                       \
    X(ShaderSource, glShaderSource)                       \
    X(CompileShader, glCompileShader)                     \
    X(GetShaderiv, glGetShaderiv)                         \
    X(GetShaderInfoLog, glGetShaderInfoLog)               \
    X(CreateProgram, glCreateProgram)                     \
    X(AttachShader, glAttachShader)                       \
    X(LinkProgram, glLinkProgram)                         \
    X(GetProgramiv, glGetProgramiv)                       \
    X(GetProgramInfoLog, glGetProgramInfoLog)             \
    X(UseProgram, glUseProgram)                           \
    X(DeleteShader, glDeleteShader)                       \
    X(DeleteProgram, glDeleteProgram)                     \
    X(GetUniformLocation, glGetUniformLocation)           \
    X(Uniform4fv, glUniform4fv)                           \
    X(Uniform1i, glUniform1i)                             \
    X(UniformMatrix4fv, glUniformMatrix4fv)               \
    X(BindAttribLocation, glBindAttribLocation)           \
    X(VertexAttribPointer, glVertexAttribPointer)         \
    X(EnableVertexAttribArray, glEnableVertexAttribArray) \
    X(DisableVertexAttribArray, glDisableVertexAttribArray)

// Framebuffer objects: core in later versions, an extension on OpenGL 2.1 (the EXT names are
// tried when the plain ones are missing).
#define PORT_GL_FRAMEBUFFER_FUNCTIONS(X)                  \
    X(GenFramebuffers, glGenFramebuffers)                 \
    X(DeleteFramebuffers, glDeleteFramebuffers)           \
    X(BindFramebuffer, glBindFramebuffer)                 \
    X(FramebufferTexture2D, glFramebufferTexture2D)       \
    X(GenRenderbuffers, glGenRenderbuffers)               \
    X(DeleteRenderbuffers, glDeleteRenderbuffers)         \
    X(BindRenderbuffer, glBindRenderbuffer)               \
    X(RenderbufferStorage, glRenderbufferStorage)         \
    X(FramebufferRenderbuffer, glFramebufferRenderbuffer) \
    X(CheckFramebufferStatus, glCheckFramebufferStatus)   \
    X(BlitFramebuffer, glBlitFramebuffer)                 \
    X(GenerateMipmap, glGenerateMipmap)

struct GlApi {
#define PORT_GL_MEMBER(member, name) decltype(&::name) member = nullptr;
    PORT_GL_CORE_FUNCTIONS(PORT_GL_MEMBER)
    PORT_GL_FRAMEBUFFER_FUNCTIONS(PORT_GL_MEMBER)
#undef PORT_GL_MEMBER
    // Optional: makes flat shading take the first vertex's colour.
    decltype(&::glProvokingVertex) ProvokingVertex = nullptr;
    // Optional: a multisampled back buffer.
    decltype(&::glRenderbufferStorageMultisample) RenderbufferStorageMultisample = nullptr;
    // Optional (OpenGL 4.5, ARB_clip_control): lets the window's own framebuffer, whose first
    // row is the bottom, take pictures laid out top row first.
    decltype(&::glClipControl) ClipControl = nullptr;
    // Optional (OpenGL 3.2, ARB_sync): fences that bound how many frames the driver queues.
    decltype(&::glFenceSync) FenceSync = nullptr;
    decltype(&::glClientWaitSync) ClientWaitSync = nullptr;
    decltype(&::glDeleteSync) DeleteSync = nullptr;

    // Fills the table; false with the first missing name in `missing`.
    bool Load(void* (*loader)(const char* name, void* user), void* user, std::string& missing);
};

}  // namespace port::gfx::gl
