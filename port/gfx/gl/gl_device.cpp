/*
 * Carries out a Direct3D 9 style device on OpenGL 2.1 or later. Setters store the caller's state,
 * and then either pass it to OpenGL at once or raise a dirty flag or serial number so that it can
 * be loaded later. A frame is drawn either into a framebuffer object with its first row at the top
 * or straight into the window when that matches the back buffer, and Present may switch between
 * the two. Code that changes the scissor, the masks or the framebuffer for its own work puts them
 * back from the stored states. OpenGL work belongs on the thread that made the device, and Reset
 * rebuilds the GPU objects before it restores the defaults.
 */
#include "port/gfx/gl/gl_device.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "port/gfx/gl/gl_context.h"
#include "port/gfx/gl/gl_objects.h"
#include "port/gfx/gl/toon_shaders.h"

namespace port::gfx::gl {

namespace {

// The render states this device acts on; the others are kept and read back only.
constexpr RenderState kAppliedStates[] = {
    RenderState::ZEnable,           RenderState::FillMode,
    RenderState::ShadeMode,         RenderState::ZWriteEnable,
    RenderState::AlphaTestEnable,   RenderState::SrcBlend,
    RenderState::CullMode,          RenderState::ZFunc,
    RenderState::DitherEnable,      RenderState::AlphaBlendEnable,
    RenderState::Ambient,           RenderState::LocalViewer,
    RenderState::NormalizeNormals,  RenderState::ColorWriteEnable,
    RenderState::ScissorTestEnable, RenderState::AntialiasedLineEnable,
};

// Turns a stored blend factor into OpenGL's. A value outside the list gives GL_ONE; the two "both"
// factors are not handled here, since ApplyBlend resolves them before it calls this.
GLenum GlBlendFactor(uint32_t v) {
    using namespace value;
    switch (v) {
        case BlendZero:
            return GL_ZERO;
        case BlendOne:
            return GL_ONE;
        case BlendSrcColor:
            return GL_SRC_COLOR;
        case BlendInvSrcColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case BlendSrcAlpha:
            return GL_SRC_ALPHA;
        case BlendInvSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case BlendDestAlpha:
            return GL_DST_ALPHA;
        case BlendInvDestAlpha:
            return GL_ONE_MINUS_DST_ALPHA;
        case BlendDestColor:
            return GL_DST_COLOR;
        case BlendInvDestColor:
            return GL_ONE_MINUS_DST_COLOR;
        case BlendSrcAlphaSat:
            return GL_SRC_ALPHA_SATURATE;
        case BlendFactor:
            return GL_CONSTANT_COLOR;
        case BlendInvFactor:
            return GL_ONE_MINUS_CONSTANT_COLOR;
    }
    return GL_ONE;
}

// BlendOpAdd has no case of its own: it takes the final return, as does a zero or unknown value,
// so the result is a valid equation for whatever the caller stored.
GLenum BlendEquation(uint32_t v) {
    using namespace value;
    switch (v) {
        case BlendOpSubtract:
            return GL_FUNC_SUBTRACT;
        case BlendOpRevSubtract:
            return GL_FUNC_REVERSE_SUBTRACT;
        case BlendOpMin:
            return GL_MIN;
        case BlendOpMax:
            return GL_MAX;
    }
    return GL_FUNC_ADD;
}

// CmpAlways falls through to the final return together with zero and unknown values. An unset
// function therefore lets everything pass instead of raising an OpenGL error.
GLenum CompareFunction(uint32_t v) {
    using namespace value;
    switch (v) {
        case CmpNever:
            return GL_NEVER;
        case CmpLess:
            return GL_LESS;
        case CmpEqual:
            return GL_EQUAL;
        case CmpLessEqual:
            return GL_LEQUAL;
        case CmpGreater:
            return GL_GREATER;
        case CmpNotEqual:
            return GL_NOTEQUAL;
        case CmpGreaterEqual:
            return GL_GEQUAL;
    }
    return GL_ALWAYS;
}

// Recognises Mesa's two software rasterizers by name. A null renderer string counts as hardware,
// so the answer can be used before the strings have been checked.
bool SoftwareRasterizer(const char* renderer) {
    return renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe"));
}

// A software rasterizer takes its working memory for each frame (binned commands, shaded
// vertices) from the heap and gives it back when the frame is drawn. With the C library's
// default thresholds that memory goes back to the system at every frame's end and the next
// frame faults it in again, page by page, on the drawing thread; kept in the heap, it is reused.
void KeepFrameMemoryInHeap(const char* renderer) {
    if (!SoftwareRasterizer(renderer))
        return;
    // With these two limits, requests below 32 MiB come from the heap rather than from their own
    // mappings, and the heap's free top is handed back only once it exceeds 256 MiB. Both apply to
    // the whole process, which is why hardware drivers return before this point.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

// Adapts the context's virtual lookup to the plain function pointer that the loader takes. The
// user pointer must be the GlContext itself, as Initialise passes it, because it is cast back
// without a check.
void* LoadThroughContext(const char* name, void* user) {
    return static_cast<GlContext*>(user)->GetProcAddress(name);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Life

GlDevice::GlDevice(GlContext& context)
    : context_(&context),
      renderThread_(std::this_thread::get_id()),
      accounting_(std::make_shared<TextureAccounting>()),
      tracker_(std::make_shared<GlTracker>()) {}

// The result reaches the caller only when fully initialised. On failure out stays null, error
// holds the reason, and the local pointer destroys the half-made device, whose destructor frees
// what had been created.
Result GlDevice::Create(GlContext& context, const PresentParameters& params,
                        std::unique_ptr<GlDevice>& out, std::string& error) {
    out.reset();
    std::unique_ptr<GlDevice> device(new GlDevice(context));
    if (!device->Initialise(params, error))
        return Result::NotAvailable;
    out = std::move(device);
    return Result::Ok;
}

// The device's own references go first, then the OpenGL names. The context must still exist and be
// current here, since ReleaseGpuObjects makes OpenGL calls.
GlDevice::~GlDevice() {
    for (auto& t : textures_)
        t.reset();
    renderTarget_.reset();
    ReleaseGpuObjects();
}

// The access point to the function table, which also checks the thread. A wrong thread is counted,
// not stopped. The count goes up once per fetch, so a method that takes the table once and then
// makes ten calls adds one.
const GlApi& GlDevice::Gl() {
    if (std::this_thread::get_id() != renderThread_)
        ++offThreadCalls_;
    return gl_;
}

// Loads the entry points, checks the version, works out the limits and creates the GPU objects, in
// that order, because each step uses the one before. The version string doubles as the test for a
// current context: without one, glGetString returns null.
bool GlDevice::Initialise(const PresentParameters& params, std::string& error) {
    std::string missing;
    if (!gl_.Load(&LoadThroughContext, context_, missing)) {
        error = "OpenGL entry point missing: " + missing;
        return false;
    }
    const GlApi& gl = Gl();
    const char* vendor = reinterpret_cast<const char*>(gl.GetString(GL_VENDOR));
    const char* renderer = reinterpret_cast<const char*>(gl.GetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(gl.GetString(GL_VERSION));
    if (!version) {
        error = "no current OpenGL context";
        return false;
    }
    KeepFrameMemoryInHeap(renderer);
    pieceTriangleLists_ = SoftwareRasterizer(renderer);
    adapter_ = std::string(vendor ? vendor : "") + " " + (renderer ? renderer : "") + " (OpenGL " +
               version + ")";
    int major = 0, minor = 0;
    // Reads the leading numbers, so "4.6 (Compatibility Profile)" gives 4 and 6. A string that
    // does not start with a number leaves both at zero and is refused by the next test.
    std::sscanf(version, "%d.%d", &major, &minor);
    if (major < 2 || (major == 2 && minor < 1)) {
        error = std::string("OpenGL 2.1 needed, got ") + version;
        return false;
    }
    const char* extensions = reinterpret_cast<const char*>(gl.GetString(GL_EXTENSIONS));
    // The extension string can be null, for example in a core profile; then the version number
    // alone decides.
    auto has = [&](const char* name) { return extensions && std::strstr(extensions, name); };
    bgraSupported_ = major > 3 || (major == 3 && minor >= 2) || has("GL_ARB_vertex_array_bgra") ||
                     has("GL_EXT_vertex_array_bgra");
    bgraColors_ = bgraSupported_;
    // A loader may return a non-null pointer for a function the context does not support, so the
    // pointer is kept only if the version or an extension vouches for it. Other methods then need
    // only test for null: without ClipControl nothing is drawn straight into the window. The
    // reference gl names the same table and sees the change.
    if (!(major > 4 || (major == 4 && minor >= 5) || has("GL_ARB_clip_control")))
        gl_.ClipControl = nullptr;
    // The three fence functions count as one feature. If one is missing, FenceSync is cleared, and
    // that alone makes LimitQueuedFrames and the fence clean-up in ReleaseGpuObjects do nothing.
    if (!(major > 3 || (major == 3 && minor >= 2) || has("GL_ARB_sync")) || !gl_.ClientWaitSync ||
        !gl_.DeleteSync)
        gl_.FenceSync = nullptr;

    GLint units = 1, lights = 8;
    gl.GetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    gl.GetIntegerv(GL_MAX_LIGHTS, &lights);
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
    GLint maxSamples = 0;
    // Without the multisample storage function maxSamples stays 0, so CreateGpuObjects reduces
    // each request to a plain back buffer and does not call the null pointer.
    if (gl_.RenderbufferStorageMultisample)
        gl.GetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    caps_.maxMultiSampleCount = uint32_t(std::max(maxSamples, 0));
    // The clamps keep the counts usable as loop limits and array bounds: at least one unit and one
    // light, and no more units than the state arrays have stages. A driver offering 32 units still
    // gives kMaxTextureStages.
    textureUnits_ = std::clamp<uint32_t>(uint32_t(units), 1, kMaxTextureStages);
    maxLights_ = std::clamp<uint32_t>(uint32_t(lights), 1, 8);

    caps_.textureCaps = texcaps::Alpha | texcaps::MipMap | texcaps::CubeMap;
    caps_.alphaCmpCaps = 0xFF;
    caps_.caps2 = caps2::DynamicTextures | caps2::CanAutoGenMipmap;
    caps_.maxTextureWidth = caps_.maxTextureHeight = uint32_t(maxTextureSize_);
    caps_.maxPrimitiveCount = 0xFFFFF;
    caps_.maxVertexIndex = 0xFFFFFF;
    caps_.maxActiveLights = maxLights_;
    caps_.maxSimultaneousTextures = textureUnits_;
    caps_.maxTextureBlendStages = kMaxTextureStages;
    // A failed creation can leave some objects behind, so they are released here. The destructor
    // will release again, which does no harm because the names have been set to zero.
    if (!CreateGpuObjects(params, error)) {
        ReleaseGpuObjects();
        return false;
    }
    ResetStates();
    return true;
}

// Creates what depends on the presentation parameters: back buffer, optional depth and resolve
// buffers, and the white texture. It returns at the first failure without cleaning up; both
// callers, Initialise and Reset, then call ReleaseGpuObjects. Old objects must be released
// beforehand, since their names are overwritten here.
bool GlDevice::CreateGpuObjects(const PresentParameters& params, std::string& error) {
    const GlApi& gl = Gl();
    params_ = params;
    int drawableWidth = 0, drawableHeight = 0;
    context_->GetDrawableSize(drawableWidth, drawableHeight);
    // A zero width or height means the window's drawable size. The size found is written back to
    // params_, so that the stored parameters describe the real buffer. A minimised window with a
    // zero drawable and no explicit size ends in the error below.
    backWidth_ = params.backBufferWidth ? params.backBufferWidth : uint32_t(drawableWidth);
    backHeight_ = params.backBufferHeight ? params.backBufferHeight : uint32_t(drawableHeight);
    if (backWidth_ == 0 || backHeight_ == 0) {
        error = "empty back buffer";
        return false;
    }
    params_.backBufferWidth = backWidth_;
    params_.backBufferHeight = backHeight_;

    // The request is cut to what the driver allows, and a count of one becomes zero, so any
    // nonzero count means real multisampling. Asking for 8 with a limit of 4 gives 4; asking for 4
    // with a limit of 1 gives 0.
    const uint32_t samples = params.multiSampleCount > 1
                                 ? std::min(params.multiSampleCount, caps_.maxMultiSampleCount)
                                 : 0;
    params_.multiSampleCount = samples > 1 ? samples : 0;
    auto storage = [&](GLenum format, uint32_t sampleCount) {
        if (sampleCount > 1) {
            gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, GLsizei(sampleCount), format,
                                              GLsizei(backWidth_), GLsizei(backHeight_));
        } else {
            gl.RenderbufferStorage(GL_RENDERBUFFER, format, GLsizei(backWidth_),
                                   GLsizei(backHeight_));
        }
    };
    gl.GenFramebuffers(1, &backFramebuffer_);
    gl.BindFramebuffer(GL_FRAMEBUFFER, backFramebuffer_);
    gl.GenRenderbuffers(1, &backColor_);
    gl.BindRenderbuffer(GL_RENDERBUFFER, backColor_);
    // RGB8 stores no alpha, so blending that reads the destination's alpha gets one. Depth must
    // have the same sample count as colour, or the framebuffer would be incomplete.
    storage(GL_RGB8, params_.multiSampleCount);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, backColor_);
    if (params.autoDepthStencil) {
        gl.GenRenderbuffers(1, &backDepth_);
        gl.BindRenderbuffer(GL_RENDERBUFFER, backDepth_);
        storage(GL_DEPTH_COMPONENT24, params_.multiSampleCount);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                   backDepth_);
    }
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "back buffer framebuffer incomplete";
        return false;
    }
    // OpenGL does not stretch a multisampled framebuffer in a blit, so a second colour buffer with
    // one sample per pixel takes the resolved image before it is scaled to the window.
    if (params_.multiSampleCount) {
        gl.GenFramebuffers(1, &resolveFramebuffer_);
        gl.BindFramebuffer(GL_FRAMEBUFFER, resolveFramebuffer_);
        gl.GenRenderbuffers(1, &resolveColor_);
        gl.BindRenderbuffer(GL_RENDERBUFFER, resolveColor_);
        storage(GL_RGB8, 0);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                   resolveColor_);
        if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            error = "resolve framebuffer incomplete";
            return false;
        }
        gl.BindFramebuffer(GL_FRAMEBUFFER, backFramebuffer_);
    }

    const uint32_t whitePixel = 0xFFFFFFFF;
    gl.GenTextures(1, &white_);
    gl.BindTexture(GL_TEXTURE_2D, white_);
    // The texture has a single level. Without this limit, a mipmapping minification filter would
    // make it incomplete and it would not be sampled.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &whitePixel);

    // The toon program is built when a toon shader is first asked for: the first shader a
    // process compiles makes the driver build its whole shading-language library, which
    // would otherwise delay every start, and the game shows no toon model at first. A
    // context of this version compiles the shading language; should the build still fail
    // then, the capabilities say so from then on.
    toonBuildTried_ = false;
    if (gl.CreateShader && gl.LinkProgram) {
        caps_.vertexShaderVersion = VertexShaderVersion(2, 0);
        caps_.pixelShaderVersion = PixelShaderVersion(2, 0);
    } else {
        caps_.vertexShaderVersion = caps_.pixelShaderVersion = 0;
    }
    context_->SetSwapInterval(int(params.presentationInterval));
    // Must come after params_ has its final sample count, which the examination reads. Its
    // findings decide direct_ on the next line, and the first frame is then drawn into the window
    // if the back buffer has exactly the drawable's size.
    ExamineWindowFramebuffer();
    direct_ = WindowServesAsBackBuffer(Rect{0, 0, drawableWidth, drawableHeight}, drawableWidth,
                                       drawableHeight);
    frameDrewWithDepth_ = false;
    // The framebuffer object's depth buffer starts as a cleared one would.
    depthClearPending_ = depthOnDemand_;
    pendingDepth_ = 1.0f;
    if (direct_) {
        // A new framebuffer object starts black; the window holds whatever was shown before.
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.ClearColor(0, 0, 0, 1);
        gl.ClearDepth(1.0);
        gl.ClearStencil(0);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    return true;
}

// Finds out whether the default framebuffer can stand in for the back buffer. All three answers
// start as false and stay so without ClipControl or with multisampling, and then each frame goes
// through the framebuffer object.
void GlDevice::ExamineWindowFramebuffer() {
    const GlApi& gl = Gl();
    windowMatchesFormat_ = windowHasAlpha_ = depthOnDemand_ = false;
    if (!gl.ClipControl || params_.multiSampleCount)
        return;
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    GLint red = 0, green = 0, blue = 0, alpha = 0, depth = 0, samples = 0;
    gl.GetIntegerv(GL_RED_BITS, &red);
    gl.GetIntegerv(GL_GREEN_BITS, &green);
    gl.GetIntegerv(GL_BLUE_BITS, &blue);
    gl.GetIntegerv(GL_ALPHA_BITS, &alpha);
    gl.GetIntegerv(GL_DEPTH_BITS, &depth);
    gl.GetIntegerv(GL_SAMPLES, &samples);
    targetIsWindow_ = false;
    gl.ClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    // The window's own depth buffer serves only with the device's precision (24 bits): one of
    // another precision would decide depth tests differently, so it is left unused, as if there
    // were none, and depth comes from the framebuffer object when a frame needs it. An alpha
    // channel is kept at one (writes masked, clears opaque) so that blending with the
    // destination's alpha reads what a back buffer without alpha reads.
    windowHasAlpha_ = alpha > 0;
    // For example, a window with 8 bits per colour, 16-bit depth and a device that wants depth
    // matches and has depth on demand. With 24-bit depth the window's own buffer is used. A window
    // that has depth while the device wants none does not match, and one without depth matches
    // either way.
    windowMatchesFormat_ = red == 8 && green == 8 && blue == 8 && samples == 0 &&
                           (depth == 0 || params_.autoDepthStencil);
    depthOnDemand_ = windowMatchesFormat_ && depth != 24 && params_.autoDepthStencil;
}

// The window can replace the back buffer only when presenting would be a one-to-one copy: a
// destination covering the whole window, and a window of the back buffer's size. Anything else
// needs the stretching blit from the framebuffer object.
bool GlDevice::WindowServesAsBackBuffer(const Rect& destination, int width, int height) const {
    return windowMatchesFormat_ && destination.left == 0 && destination.top == 0 &&
           destination.right == width && destination.bottom == height &&
           uint32_t(width) == backWidth_ && uint32_t(height) == backHeight_;
}

// Builds the program on the first request and remembers that it tried, so a failed build is not
// repeated for each shader the caller sets. A failure also sets both shader versions to zero.
// CreateGpuObjects clears the flag, so Reset allows one more attempt.
bool GlDevice::EnsureToonProgram() {
    if (!toonBuildTried_ && !toonProgram_) {
        toonBuildTried_ = true;
        std::string error;
        if (!caps_.vertexShaderVersion || !BuildToonProgram(error))
            caps_.vertexShaderVersion = caps_.pixelShaderVersion = 0;
    }
    return toonProgram_ != 0;
}

// Compiles both shaders, links them and looks up the uniforms. toonProgram_ is set only after a
// successful link, so on failure it stays zero, the shaders and program made so far are deleted,
// and error holds the driver's log.
bool GlDevice::BuildToonProgram(std::string& error) {
    const GlApi& gl = Gl();
    auto compile = [&](GLenum kind, const char* source) -> GLuint {
        GLuint shader = gl.CreateShader(kind);
        gl.ShaderSource(shader, 1, &source, nullptr);
        gl.CompileShader(shader);
        GLint ok = 0;
        gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
            error = log;
            gl.DeleteShader(shader);
            return 0;
        }
        return shader;
    };
    GLuint vs = compile(GL_VERTEX_SHADER, kToonVertexShader);
    if (!vs)
        return false;
    GLuint ps = compile(GL_FRAGMENT_SHADER, kToonPixelShader);
    if (!ps) {
        gl.DeleteShader(vs);
        return false;
    }
    GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vs);
    gl.AttachShader(program, ps);
    // Attribute positions take effect at link time, so they must be bound before LinkProgram;
    // afterwards they would have no effect until another link.
    gl.BindAttribLocation(program, kToonPositionAttribute, "aPosition");
    gl.BindAttribLocation(program, kToonNormalAttribute, "aNormal");
    gl.BindAttribLocation(program, kToonTexCoordAttribute, "aTexCoord");
    gl.LinkProgram(program);
    // A shader attached to a program is only marked by this call and goes away with the program.
    // Doing it before the status check means that the failure path has just the program left to
    // delete.
    gl.DeleteShader(vs);
    gl.DeleteShader(ps);
    GLint ok = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        gl.GetProgramInfoLog(program, sizeof log, nullptr, log);
        error = log;
        gl.DeleteProgram(program);
        return false;
    }
    toonProgram_ = program;
    // Uniform1i writes to the program in use, so it must be made current first. The samplers are
    // set once to units 0, 2 and 3 and keep those values. The build runs only while no toon
    // program exists, so returning to program zero afterwards disturbs no active one.
    gl.UseProgram(program);
    gl.Uniform1i(gl.GetUniformLocation(program, "uNormalCube"), 0);
    gl.Uniform1i(gl.GetUniformLocation(program, "uRamp"), 2);
    gl.Uniform1i(gl.GetUniformLocation(program, "uTexture"), 3);
    toonVertexConstants_ = gl.GetUniformLocation(program, "vc");
    toonPixelConstants_ = gl.GetUniformLocation(program, "pc");
    toonClipFix_ = gl.GetUniformLocation(program, "uClipFix");
    gl.UseProgram(0);
    return true;
}

// Deletes the OpenGL objects of the device and those listed in the tracker. Names are set to zero
// or removed from the lists, so a second call finds nothing to delete. Initialise, Reset and the
// destructor rely on that after a failed creation.
void GlDevice::ReleaseGpuObjects() {
    const GlApi& gl = Gl();
    if (!gl.DeleteTextures)
        return;  // never loaded
    {
        std::lock_guard<std::mutex> guard(tracker_->mutex);
        // The live lists are deleted whole. ProcessPendingDeletes takes a name out of them only
        // when it deletes it, so names waiting in the dead lists are covered here too, and those
        // lists need just be emptied. The generation number changes because names from before this
        // point are no longer valid.
        for (GLuint name : tracker_->textures)
            gl.DeleteTextures(1, &name);
        for (GLuint name : tracker_->framebuffers)
            gl.DeleteFramebuffers(1, &name);
        for (GLuint name : tracker_->renderbuffers)
            gl.DeleteRenderbuffers(1, &name);
        tracker_->textures.clear();
        tracker_->framebuffers.clear();
        tracker_->renderbuffers.clear();
        tracker_->deadTextures.clear();
        tracker_->deadFramebuffers.clear();
        tracker_->deadRenderbuffers.clear();
        tracker_->residentBytes = 0;
        ++tracker_->generation;
    }
    if (gl.FenceSync) {
        for (GLsync& fence : frameFences_) {
            if (fence)
                gl.DeleteSync(fence);
            fence = nullptr;
        }
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (backFramebuffer_)
        gl.DeleteFramebuffers(1, &backFramebuffer_);
    if (backColor_)
        gl.DeleteRenderbuffers(1, &backColor_);
    if (backDepth_)
        gl.DeleteRenderbuffers(1, &backDepth_);
    if (resolveFramebuffer_)
        gl.DeleteFramebuffers(1, &resolveFramebuffer_);
    if (resolveColor_)
        gl.DeleteRenderbuffers(1, &resolveColor_);
    resolveFramebuffer_ = resolveColor_ = 0;
    if (white_)
        gl.DeleteTextures(1, &white_);
    if (toonProgram_) {
        gl.UseProgram(0);
        gl.DeleteProgram(toonProgram_);
    }
    backFramebuffer_ = backColor_ = backDepth_ = white_ = toonProgram_ = 0;
}

// Deletes the names queued in the tracker's dead lists. BeginScene and Present call it, so the
// OpenGL calls happen on their thread and not wherever a name was queued; the mutex guards the
// lists against that other side.
void GlDevice::ProcessPendingDeletes() {
    const GlApi& gl = Gl();
    std::lock_guard<std::mutex> guard(tracker_->mutex);
    for (GLuint name : tracker_->deadTextures) {
        gl.DeleteTextures(1, &name);
        tracker_->textures.erase(name);
        // OpenGL may give a deleted name to the next texture. If the old name stayed in this
        // record, the new texture would look as if it were already bound and the bind could be
        // skipped.
        for (GLuint& bound : boundNames_) {
            if (bound == name)
                bound = 0;
        }
    }
    for (GLuint name : tracker_->deadFramebuffers) {
        gl.DeleteFramebuffers(1, &name);
        tracker_->framebuffers.erase(name);
    }
    for (GLuint name : tracker_->deadRenderbuffers) {
        gl.DeleteRenderbuffers(1, &name);
        tracker_->renderbuffers.erase(name);
    }
    tracker_->deadTextures.clear();
    tracker_->deadFramebuffers.clear();
    tracker_->deadRenderbuffers.clear();
}

// A lost device can be reset at once, so the answer goes straight to DeviceNotReset and there is
// no waiting state in between.
Result GlDevice::TestCooperativeLevel() {
    ++stats_.calls;
    return lost_ ? Result::DeviceNotReset : Result::Ok;
}

// Only the flag changes; the OpenGL objects live on until Reset. Meanwhile BeginScene and Present
// report the loss, and Clear does nothing.
void GlDevice::SimulateDeviceLoss() {
    ++stats_.calls;
    lost_ = true;
}

// Refuses while a resource in the default pool is still alive, and in that case leaves the device
// as it was. Otherwise everything is released and built anew. If that fails the device is marked
// lost and holds no GPU objects, and the caller may try again with other parameters.
Result GlDevice::Reset(const PresentParameters& params) {
    ++stats_.calls;
    {
        std::lock_guard<std::mutex> guard(defaultPoolMutex_);
        // The list holds weak references, so resources the caller has already freed are dropped
        // first. What remains is what still blocks the reset.
        defaultPool_.erase(std::remove_if(defaultPool_.begin(), defaultPool_.end(),
                                          [](const auto& w) { return w.expired(); }),
                           defaultPool_.end());
        if (!defaultPool_.empty())
            return Result::InvalidCall;
    }
    for (auto& t : textures_)
        t.reset();
    renderTarget_.reset();
    ReleaseGpuObjects();
    std::string error;
    if (!CreateGpuObjects(params, error)) {
        ReleaseGpuObjects();
        lost_ = true;
        return Result::NotAvailable;
    }
    ResetStates();
    lost_ = false;
    inScene_ = false;
    return Result::Ok;
}

// Puts every state back to its default and tells OpenGL, so both agree from here on.
void GlDevice::ResetStates() {
    const GlApi& gl = Gl();
    using namespace value;
    // Everything starts at zero and just the defaults that differ are written after it. Alpha
    // test, alpha blending, scissor test and specular are thus off without being named.
    std::fill(std::begin(renderStates_), std::end(renderStates_), 0u);
    auto rs = [&](RenderState s, uint32_t v) { renderStates_[uint32_t(s)] = v; };
    rs(RenderState::ZEnable, params_.autoDepthStencil ? ZTrue : ZFalse);
    rs(RenderState::FillMode, FillSolid);
    rs(RenderState::ShadeMode, ShadeGouraud);
    rs(RenderState::ZWriteEnable, 1);
    rs(RenderState::SrcBlend, BlendOne);
    rs(RenderState::DestBlend, BlendZero);
    rs(RenderState::CullMode, CullCcw);
    rs(RenderState::ZFunc, CmpLessEqual);
    rs(RenderState::AlphaFunc, CmpAlways);
    rs(RenderState::TextureFactor, 0xFFFFFFFF);
    rs(RenderState::Clipping, 1);
    rs(RenderState::Lighting, 1);
    rs(RenderState::ColorVertex, 1);
    rs(RenderState::LocalViewer, 1);
    rs(RenderState::ColorWriteEnable, 0xF);
    rs(RenderState::BlendOp, BlendOpAdd);
    rs(RenderState::SrcBlendAlpha, BlendOne);
    rs(RenderState::DestBlendAlpha, BlendZero);
    rs(RenderState::BlendOpAlpha, BlendOpAdd);
    for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
        uint32_t* t = stageStates_[stage];
        std::fill(t, t + kTextureStageStateCount, 0u);
        // Stage 0 multiplies the texture with the current colour and takes alpha from the texture.
        // The later stages start disabled, and each stage reads the texture coordinate set with
        // its own number.
        t[uint32_t(TextureStageState::ColorOp)] = stage == 0 ? TopModulate : TopDisable;
        t[uint32_t(TextureStageState::AlphaOp)] = stage == 0 ? TopSelectArg1 : TopDisable;
        t[uint32_t(TextureStageState::ColorArg1)] = TaTexture;
        t[uint32_t(TextureStageState::ColorArg2)] = TaCurrent;
        t[uint32_t(TextureStageState::AlphaArg1)] = TaTexture;
        t[uint32_t(TextureStageState::AlphaArg2)] = TaCurrent;
        t[uint32_t(TextureStageState::TexCoordIndex)] = stage;
        uint32_t* s = samplerStates_[stage];
        std::fill(s, s + kSamplerStateCount, 0u);
        s[uint32_t(SamplerState::AddressU)] = AddressWrap;
        s[uint32_t(SamplerState::AddressV)] = AddressWrap;
        s[uint32_t(SamplerState::AddressW)] = AddressWrap;
        s[uint32_t(SamplerState::MagFilter)] = FilterPoint;
        s[uint32_t(SamplerState::MinFilter)] = FilterPoint;
        s[uint32_t(SamplerState::MipFilter)] = FilterNone;
    }
    world_ = view_ = projection_ = Matrix{};
    lights_.clear();
    lightDefined_.clear();
    lightEnabled_.clear();
    material_ = Material{};
    vertexShader_ = VertexShader::None;
    pixelShader_ = PixelShader::None;
    std::memset(vertexConstants_, 0, sizeof vertexConstants_);
    std::memset(pixelConstants_, 0, sizeof pixelConstants_);
    fvf_ = 0;
    renderTarget_.reset();
    for (auto& t : textures_)
        t.reset();

    // Fixed OpenGL settings that make its pipeline behave like the device's.
    gl.FrontFace(GL_CCW);
    // Specular light is kept apart and added after texturing; with OpenGL's default it would be
    // multiplied by the texture.
    gl.LightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    // Flat shading takes its colour from a triangle's first vertex here, while OpenGL takes the
    // last one by default. The function is optional, so it is tested first.
    if (gl.ProvokingVertex)
        gl.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    gl.Disable(GL_LIGHTING);
    gl.UseProgram(0);
    for (uint32_t light = 0; light < maxLights_; ++light)
        gl.Disable(GL_LIGHT0 + light);
    for (uint32_t i = 0; i < 7; ++i)
        gl.DisableVertexAttribArray(i);
    gl.DisableClientState(GL_VERTEX_ARRAY);
    gl.DisableClientState(GL_COLOR_ARRAY);
    gl.DisableClientState(GL_NORMAL_ARRAY);
    gl.ClientActiveTexture(GL_TEXTURE0);
    gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    clientArrays_ = 0;
    programActive_ = glLighting_ = false;
    // The record is cleared without unbinding anything: zero matches no real texture name, so the
    // next texture wanted on a unit is bound again whatever OpenGL still holds there.
    for (auto& name : boundNames_)
        name = 0;
    activeUnit_ = 0;
    gl.ActiveTexture(GL_TEXTURE0);
    for (RenderState s : kAppliedStates)
        ApplyRenderState(s);
    ApplyBlend();
    ApplyAlphaTest();

    // The target is bound before viewport and scissor are applied, because their vertical position
    // depends on whether the target is the window or a framebuffer object.
    BindTargetFramebuffer();
    viewport_ = Viewport{0, 0, backWidth_, backHeight_, 0.0f, 1.0f};
    scissor_ = Rect{0, 0, int32_t(backWidth_), int32_t(backHeight_)};
    ApplyViewport();
    ApplyScissor();
    // Matrices, lights, material, stages and shader constants are not sent here. Marking them all
    // as out of date makes sure that nothing loaded before the reset is taken for current.
    ++transformSerial_;
    loadedMatrices_ = LoadedMatrices::None;
    lightsDirty_ = materialDirty_ = stagesDirty_ = true;
    vertexConstantsDirty_ = pixelConstantsDirty_ = true;
}

// ---------------------------------------------------------------------------------------------
// Capabilities

bool GlDevice::CheckDeviceFormat(uint32_t usage, ResourceType type, Format format) const {
    if (type == ResourceType::Surface) {
        return format == Format::D16 || format == Format::D24S8 || format == Format::D32 ||
               format == Format::A8R8G8B8 || format == Format::X8R8G8B8;
    }
    if (type != ResourceType::Texture && type != ResourceType::CubeTexture)
        return false;
    (void)usage;  // both formats blend, wrap, mip-map and serve as render targets
    return format == Format::A8R8G8B8 || format == Format::X8R8G8B8;
}

// Usage may pass the budget, and the unsigned subtraction would then wrap to a huge number, so the
// result stops at zero. With a budget of 64 MB, 40 MB in use leaves 24 MB and 70 MB in use leaves
// 0.
uint64_t GlDevice::GetAvailableTextureMem() const {
    const uint64_t used = tracker_->residentBytes.load();
    const uint64_t budget = budget_.load();
    return used >= budget ? 0 : budget - used;
}

// The three counters are read one after another with no common lock, so they may not belong to the
// same instant if another thread changes them meanwhile.
TextureMemoryStats GlDevice::GetTextureMemoryStats() const {
    TextureMemoryStats s;
    s.textures = accounting_->textures.load();
    s.systemBytes = accounting_->systemBytes.load();
    s.residentBytes = tracker_->residentBytes.load();
    return s;
}

// ---------------------------------------------------------------------------------------------
// Scenes

Result GlDevice::BeginScene() {
    ++stats_.calls;
    if (lost_)
        return Result::DeviceLost;
    if (inScene_)
        return Result::InvalidCall;
    ProcessPendingDeletes();
    inScene_ = true;
    return Result::Ok;
}

Result GlDevice::EndScene() {
    ++stats_.calls;
    if (!inScene_)
        return Result::InvalidCall;
    inScene_ = false;
    return Result::Ok;
}

// Shows the frame and then chooses where the next one is drawn. A null destination means the whole
// window. If the frame was drawn into the window but the size or destination no longer fits, it is
// first moved to the back buffer and then takes the same stretching path as other frames.
Result GlDevice::Present(const Rect* destination) {
    ++stats_.calls;
    if (lost_)
        return Result::DeviceLost;
    ProcessPendingDeletes();
    int width = 0, height = 0;
    context_->GetDrawableSize(width, height);
    const Rect d = destination ? *destination : Rect{0, 0, width, height};
    const bool windowServes = WindowServesAsBackBuffer(d, width, height);
    if (direct_ && !windowServes) {
        // The presentation changed under a frame drawn straight into the window.
        MoveFrameToBackBuffer();
    }
    if (!direct_)
        CopyBackBufferToWindow(d, height);
    // A window without a front buffer (offscreen, a pbuffer) may take the swap as nothing at
    // all: the flush hands the frame to the rasterizer now rather than letting frames pile up
    // in the driver's queue until it overflows.
    Gl().Flush();
    // The fence is placed after the frame's commands and before the swap, so waiting for it covers
    // the drawing of that frame.
    LimitQueuedFrames();
    context_->SwapBuffers();
    // The next frame goes where this one would best have gone: a frame that drew with depth
    // would have moved out of a window without depth, so the next one starts where it ended.
    const bool nextDirect = windowServes && !(depthOnDemand_ && frameDrewWithDepth_);
    frameDrewWithDepth_ = false;
    // Window and framebuffer object count rows from opposite ends, so a switch must set viewport
    // and scissor again after the bind. Going to the framebuffer object also brings due a depth
    // clear that was only noted while the window was the target.
    if (direct_ != nextDirect) {
        direct_ = nextDirect;
        BindTargetFramebuffer();
        ApplyViewport();
        ApplyScissor();
        if (!direct_)
            ApplyPendingDepthClear();
    }
    return Result::Ok;
}

// The back buffer (a framebuffer object) stretched over the destination rectangle of the
// window's framebuffer, whose first row is the bottom; the rest of the window is black.
void GlDevice::CopyBackBufferToWindow(const Rect& d, int height) {
    const GlApi& gl = Gl();
    // This must come first, because resolving binds framebuffers itself and ends on the drawing
    // target.
    const GLuint source = ResolvedBackBuffer();
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, source);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Clear and blit both obey the scissor, and the clear also obeys the colour mask, so the
    // caller's settings are set aside. The last lines restore them from the stored render states.
    gl.Disable(GL_SCISSOR_TEST);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    // The back buffer's first row is the top; the window's is the bottom.
    const bool sameSize =
        uint32_t(d.right - d.left) == backWidth_ && uint32_t(d.bottom - d.top) == backHeight_;
    // The vertical ends are swapped to turn the image over. In a window 600 high with a full
    // destination, source row 0 lands at y 600, the top, and the last row at y 0. Equal sizes use
    // nearest sampling for an exact copy; other sizes are filtered.
    gl.BlitFramebuffer(0, 0, GLint(backWidth_), GLint(backHeight_), d.left, height - d.top, d.right,
                       height - d.bottom, GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
    BindTargetFramebuffer();
    ApplyRenderState(RenderState::ScissorTestEnable);
    ApplyRenderState(RenderState::ColorWriteEnable);
}

// Keeps the processor from running far ahead of the graphics card. The fences form a ring of
// kQueuedFrames slots, and the slot about to be reused holds the fence from that many frames ago.
// With two slots, frame 3 waits until frame 1 is finished.
void GlDevice::LimitQueuedFrames() {
    const GlApi& gl = Gl();
    if (!gl.FenceSync)
        return;
    GLsync& oldest = frameFences_[nextFence_];
    if (oldest) {
        constexpr GLuint64 kTenthOfASecond = 100'000'000;
        // Only a timeout repeats the wait; a failed wait leaves the loop as success does, so an
        // error cannot hang the frame. The flush flag makes sure the fence has been sent to the
        // card, since otherwise it might never be signalled.
        while (gl.ClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, kTenthOfASecond) ==
               GL_TIMEOUT_EXPIRED) {
        }
        gl.DeleteSync(oldest);
    }
    oldest = gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    nextFence_ = (nextFence_ + 1) % kQueuedFrames;
}

// Carries a frame begun in the window over to the framebuffer object. direct_ is cleared first
// because both steps end by binding the drawing target, which must by then be the framebuffer
// object. Colour is copied, while depth just needs the clear that was put off.
void GlDevice::MoveFrameToBackBuffer() {
    direct_ = false;
    CopyWindowToBackBuffer();
    ApplyPendingDepthClear();
}

// Performs the depth clear that Clear noted while the window was the target. The flag is dropped
// first so that it runs once. Scissor test and depth mask would restrict the clear, so both are
// overridden and then restored from the render states.
void GlDevice::ApplyPendingDepthClear() {
    if (!depthClearPending_)
        return;
    depthClearPending_ = false;
    const GlApi& gl = Gl();
    gl.BindFramebuffer(GL_FRAMEBUFFER, backFramebuffer_);
    gl.Disable(GL_SCISSOR_TEST);
    gl.DepthMask(GL_TRUE);
    gl.ClearDepth(pendingDepth_);
    gl.Clear(GL_DEPTH_BUFFER_BIT);
    BindTargetFramebuffer();
    ApplyRenderState(RenderState::ScissorTestEnable);
    ApplyRenderState(RenderState::ZWriteEnable);
}

void GlDevice::CopyWindowToBackBuffer() {
    const GlApi& gl = Gl();
    gl.Disable(GL_SCISSOR_TEST);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, backFramebuffer_);
    const GLint w = GLint(backWidth_), h = GLint(backHeight_);
    // The destination runs from h down to 0, which turns the rows over: the window's bottom row 0
    // becomes the last row, h - 1, of a back buffer whose first row is the top. The sizes are
    // equal, so nearest sampling copies the pixels exactly.
    gl.BlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    BindTargetFramebuffer();
    ApplyRenderState(RenderState::ScissorTestEnable);
}

// Gives a framebuffer with one sample per pixel to read the frame from. Without multisampling that
// needs no resolve. Otherwise the samples are merged on each call, at equal size and without
// flipping, as a resolving blit requires.
GLuint GlDevice::ResolvedBackBuffer() {
    if (!resolveFramebuffer_)
        return BackBufferFramebuffer();
    const GlApi& gl = Gl();
    gl.Disable(GL_SCISSOR_TEST);  // a scissor would cut the copy
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, backFramebuffer_);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer_);
    gl.BlitFramebuffer(0, 0, GLint(backWidth_), GLint(backHeight_), 0, 0, GLint(backWidth_),
                       GLint(backHeight_), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    BindTargetFramebuffer();
    ApplyRenderState(RenderState::ScissorTestEnable);
    return resolveFramebuffer_;
}

// Clears colour, depth or stencil inside the viewport, further cut by the scissor rectangle when
// that test is on, and by each given rectangle. No rectangles means the whole region. On a lost
// device it reports success and does nothing; with no known flag set it is an invalid call.
Result GlDevice::Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z,
                       uint32_t stencil) {
    ++stats_.calls;
    if (lost_)
        return Result::Ok;
    const GlApi& gl = Gl();
    GLbitfield mask = 0;
    if (flags & clear::Target)
        mask |= GL_COLOR_BUFFER_BIT;
    if (flags & clear::ZBuffer)
        mask |= GL_DEPTH_BUFFER_BIT;
    if (flags & clear::Stencil)
        mask |= GL_STENCIL_BUFFER_BIT;
    if (!mask)
        return Result::InvalidCall;
    Rect region{int32_t(viewport_.x), int32_t(viewport_.y), int32_t(viewport_.x + viewport_.width),
                int32_t(viewport_.y + viewport_.height)};
    if (renderStates_[uint32_t(RenderState::ScissorTestEnable)]) {
        region = Intersect(region, scissor_);
    }
    const GLbitfield depthBits = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    // The window has no depth buffer the device can use, so a depth clear cannot be carried out
    // there. If it covers the whole target it is enough to remember its value, and a frame that
    // never needs depth can stay in the window. A partial clear needs a real buffer, so the frame
    // moves first.
    if (depthOnDemand_ && targetIsWindow_ && (mask & depthBits)) {
        const bool whole = (count == 0 || !rects) && region.left <= 0 && region.top <= 0 &&
                           region.right >= int32_t(backWidth_) &&
                           region.bottom >= int32_t(backHeight_);
        if (whole) {
            // Nothing drawn since needs the depth buffer yet.
            depthClearPending_ = true;
            pendingDepth_ = z;
            mask &= ~depthBits;
            if (!mask)
                return Result::Ok;
        } else {
            MoveFrameToBackBuffer();
        }
    }
    float c[4];
    UnpackArgb(color, c);
    // Checked after the possible move above, since targetIsWindow_ may have changed by then. A
    // window's alpha has to stay one to read like a back buffer without alpha.
    if (targetIsWindow_ && windowHasAlpha_)
        c[3] = 1.0f;
    gl.ClearColor(c[0], c[1], c[2], c[3]);
    gl.ClearDepth(z);
    gl.ClearStencil(GLint(stencil));
    // OpenGL applies the write masks to clears, while this device's Clear ignores them, so they
    // are opened here. Without this, a clear after depth writes had been turned off would leave
    // old depth in place.
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.DepthMask(GL_TRUE);
    gl.Enable(GL_SCISSOR_TEST);
    // Rectangles are cleared through the scissor box, one clear for each. Empty intersections are
    // skipped, so a rectangle outside the viewport costs nothing and sends no negative size.
    auto clearRect = [&](const Rect& r) {
        if (IsEmpty(r))
            return;
        ScissorBox(r.left, r.top, r.right - r.left, r.bottom - r.top);
        gl.Clear(mask);
    };
    if (count == 0 || !rects) {
        clearRect(region);
    } else {
        for (uint32_t i = 0; i < count; ++i)
            clearRect(Intersect(region, rects[i]));
    }
    // The box, the test and both masks were changed above, so each is put back from the stored
    // state. Leaving one out would let the clear's settings leak into the next draw.
    ApplyScissor();
    ApplyRenderState(RenderState::ScissorTestEnable);
    ApplyRenderState(RenderState::ColorWriteEnable);
    ApplyRenderState(RenderState::ZWriteEnable);
    return Result::Ok;
}

// ---------------------------------------------------------------------------------------------
// Viewport, scissor, transforms

uint32_t GlDevice::TargetWidth() const {
    return renderTarget_ ? renderTarget_->Width() : backWidth_;
}

uint32_t GlDevice::TargetHeight() const {
    return renderTarget_ ? renderTarget_->Height() : backHeight_;
}

// The viewport must be non-empty and lie within the current target. The sums use 64 bits so that a
// large x plus width cannot wrap round and pass. The serial number goes up because the projection
// fixes below depend on the viewport's size and position.
Result GlDevice::SetViewport(const Viewport& viewport) {
    ++stats_.calls;
    if (viewport.width == 0 || viewport.height == 0 ||
        uint64_t(viewport.x) + viewport.width > TargetWidth() ||
        uint64_t(viewport.y) + viewport.height > TargetHeight()) {
        return Result::InvalidCall;
    }
    viewport_ = viewport;
    ApplyViewport();
    ++transformSerial_;
    return Result::Ok;
}

Result GlDevice::GetViewport(Viewport& out) const {
    out = viewport_;
    return Result::Ok;
}

void GlDevice::ApplyViewport() {
    const GlApi& gl = Gl();
    const GLint top = GLint(viewport_.y), height = GLint(viewport_.height);
    // The window counts rows from the bottom, so y is mirrored there. With a back buffer 480 high,
    // a viewport at y 0 and 100 high starts at 480 - 0 - 100 = 380.
    gl.Viewport(GLint(viewport_.x), targetIsWindow_ ? GLint(backHeight_) - top - height : top,
                GLsizei(viewport_.width), height);
    gl.DepthRange(viewport_.minZ, viewport_.maxZ);
}

// The rectangle is kept as given, and GetScissorRect returns it unchanged; ApplyScissor cuts only
// the copy sent to OpenGL.
Result GlDevice::SetScissorRect(const Rect& rect) {
    ++stats_.calls;
    scissor_ = rect;
    ApplyScissor();
    return Result::Ok;
}

Result GlDevice::GetScissorRect(Rect& out) const {
    out = scissor_;
    return Result::Ok;
}

void GlDevice::ApplyScissor() {
    const Rect r = scissor_;
    // Negative edges move to zero and the size is measured from there: left -10 and right 50 give
    // a box at 0 with width 50. A reversed rectangle gets size zero, which cuts everything off,
    // where a negative size would be an OpenGL error.
    const int32_t left = std::max(r.left, 0), top = std::max(r.top, 0);
    ScissorBox(left, top, std::max(r.right - left, 0), std::max(r.bottom - top, 0));
}

void GlDevice::ScissorBox(int32_t left, int32_t top, int32_t width, int32_t height) {
    const int32_t y = targetIsWindow_ ? int32_t(backHeight_) - top - height : top;
    Gl().Scissor(left, y, width, height);
}

// Nothing is loaded here; the serial number tells that matrices loaded earlier are out of date. An
// unknown type returns before the number changes.
Result GlDevice::SetTransform(TransformType type, const Matrix& matrix) {
    ++stats_.calls;
    switch (type) {
        case TransformType::World:
            world_ = matrix;
            break;
        case TransformType::View:
            view_ = matrix;
            // Light positions are stored by OpenGL after transformation by the view matrix, so a
            // new view makes them stale. World and projection do not affect them.
            lightsDirty_ = true;
            break;
        case TransformType::Projection:
            projection_ = matrix;
            break;
        default:
            return Result::InvalidCall;
    }
    ++transformSerial_;
    return Result::Ok;
}

Result GlDevice::GetTransform(TransformType type, Matrix& out) const {
    switch (type) {
        case TransformType::World:
            out = world_;
            return Result::Ok;
        case TransformType::View:
            out = view_;
            return Result::Ok;
        case TransformType::Projection:
            out = projection_;
            return Result::Ok;
    }
    return Result::InvalidCall;
}

// From the device's clip space (depth 0..w, y up, pixel centres at integer window
// coordinates) to OpenGL's (depth -w..w, centres at half-integers), for a target whose first
// row is the top: y flips, depth stretches, and x and y move half a pixel right and down.
Matrix GlDevice::ClipFix() const {
    Matrix f;
    f.m[1][1] = -1.0f;
    f.m[2][2] = 2.0f;
    // One pixel is 2 / width in normalised coordinates, so half a pixel is 1 / width. Standing in
    // the last row, the term is multiplied by w and survives the perspective division. Entries not
    // set here rely on a default Matrix being the identity, as in PixelSpaceProjection.
    f.m[3][0] = 1.0f / float(viewport_.width);
    f.m[3][1] = 1.0f / float(viewport_.height);
    f.m[3][2] = -1.0f;
    return f;
}

// Pre-transformed vertices are in window pixels of the target; this maps them to OpenGL clip
// space through the viewport, centres of pixels at integer coordinates.
Matrix GlDevice::PixelSpaceProjection() const {
    const float w = float(viewport_.width), h = float(viewport_.height);
    Matrix p;
    p.m[0][0] = 2.0f / w;
    p.m[1][1] = 2.0f / h;
    p.m[2][2] = 2.0f;
    // With x 0 and width 640, a vertex at pixel 0 gets 1/640 - 1, the centre of the first column,
    // and one at 639 gets 1279/640 - 1, the centre of the last. The vertical axis is not flipped,
    // since row 0 is the top of the target.
    p.m[3][0] = (1.0f - 2.0f * float(viewport_.x)) / w - 1.0f;
    p.m[3][1] = (1.0f - 2.0f * float(viewport_.y)) / h - 1.0f;
    p.m[3][2] = -1.0f;
    return p;
}

// ---------------------------------------------------------------------------------------------
// States

Result GlDevice::SetRenderState(RenderState state, uint32_t value) {
    ++stats_.calls;
    if (uint32_t(state) >= kRenderStateCount)
        return Result::InvalidCall;
    renderStates_[uint32_t(state)] = value;
    ApplyRenderState(state);
    return Result::Ok;
}

Result GlDevice::GetRenderState(RenderState state, uint32_t& out) const {
    if (uint32_t(state) >= kRenderStateCount)
        return Result::InvalidCall;
    out = renderStates_[uint32_t(state)];
    return Result::Ok;
}

// Sends one stored state to OpenGL, reading it from renderStates_ and not from an argument. That
// lets Clear and the copy methods use it to restore a setting they overrode. Some states only
// raise a dirty flag, because what depends on them is loaded as a whole.
void GlDevice::ApplyRenderState(RenderState state) {
    const GlApi& gl = Gl();
    const uint32_t v = renderStates_[uint32_t(state)];
    auto toggle = [&](GLenum cap, bool on) { on ? gl.Enable(cap) : gl.Disable(cap); };
    switch (state) {
        case RenderState::ZEnable:
            toggle(GL_DEPTH_TEST, v != value::ZFalse);
            break;
        case RenderState::FillMode:
            gl.PolygonMode(GL_FRONT_AND_BACK, v == value::FillPoint       ? GL_POINT
                                              : v == value::FillWireframe ? GL_LINE
                                                                          : GL_FILL);
            break;
        case RenderState::ShadeMode:
            gl.ShadeModel(v == value::ShadeFlat ? GL_FLAT : GL_SMOOTH);
            break;
        case RenderState::ZWriteEnable:
            gl.DepthMask(v ? GL_TRUE : GL_FALSE);
            break;
        case RenderState::AlphaTestEnable:
        case RenderState::AlphaRef:
        case RenderState::AlphaFunc:
            ApplyAlphaTest();
            break;
        case RenderState::SrcBlend:
        case RenderState::DestBlend:
        case RenderState::SeparateAlphaBlendEnable:
        case RenderState::SrcBlendAlpha:
        case RenderState::DestBlendAlpha:
        case RenderState::BlendOp:
        case RenderState::BlendOpAlpha:
            ApplyBlend();
            break;
        case RenderState::AlphaBlendEnable:
            SetGlBlend(v != 0);
            break;
        case RenderState::CullMode:
            ApplyCull();
            break;
        case RenderState::ZFunc:
            gl.DepthFunc(CompareFunction(v));
            break;
        case RenderState::DitherEnable:
            toggle(GL_DITHER, v != 0);
            break;
        // ApplyMaterial expresses this switch by sending the material's specular colour or black,
        // so the material must be sent again.
        case RenderState::SpecularEnable:
            materialDirty_ = true;
            break;
        case RenderState::TextureFactor:
            stagesDirty_ = true;
            break;
        case RenderState::Ambient: {
            float c[4];
            UnpackArgb(v, c);
            gl.LightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
            break;
        }
        case RenderState::LocalViewer:
            gl.LightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, v ? 1 : 0);
            break;
        case RenderState::NormalizeNormals:
            toggle(GL_NORMALIZE, v != 0);
            break;
        case RenderState::ColorWriteEnable:
            // Bits 1, 2, 4 and 8 allow red, green, blue and alpha, so 7 writes colour and leaves
            // alpha alone. In a window with alpha the last one stays closed whatever the caller
            // asks for.
            gl.ColorMask((v & 1) != 0, (v & 2) != 0, (v & 4) != 0,
                         (v & 8) != 0 && !(targetIsWindow_ && windowHasAlpha_));
            break;
        case RenderState::ScissorTestEnable:
            toggle(GL_SCISSOR_TEST, v != 0);
            break;
        case RenderState::AntialiasedLineEnable:
            toggle(GL_LINE_SMOOTH, v != 0);
            break;
        default:
            break;  // kept for reading back; lighting is chosen per draw
    }
}

void GlDevice::ApplyBlend() {
    using namespace value;
    auto rs = [&](RenderState s) { return renderStates_[uint32_t(s)]; };
    auto factors = [](uint32_t src, uint32_t dest, GLenum& s, GLenum& d) {
        // The two "both" source factors decide the destination factor as well, so the stored
        // destination is ignored for them.
        if (src == BlendBothSrcAlpha) {
            s = GL_SRC_ALPHA;
            d = GL_ONE_MINUS_SRC_ALPHA;
        } else if (src == BlendBothInvSrcAlpha) {
            s = GL_ONE_MINUS_SRC_ALPHA;
            d = GL_SRC_ALPHA;
        } else {
            s = GlBlendFactor(src);
            d = GlBlendFactor(dest);
        }
    };
    GLenum src, dest, srcAlpha, destAlpha;
    factors(rs(RenderState::SrcBlend), rs(RenderState::DestBlend), src, dest);
    GLenum equation = BlendEquation(rs(RenderState::BlendOp)), equationAlpha = equation;
    // Without separate alpha blending, alpha uses the colour's factors and equation. The separate
    // values stay stored and take effect once the switch is turned on, since that state also leads
    // here.
    if (rs(RenderState::SeparateAlphaBlendEnable)) {
        factors(rs(RenderState::SrcBlendAlpha), rs(RenderState::DestBlendAlpha), srcAlpha,
                destAlpha);
        equationAlpha = BlendEquation(rs(RenderState::BlendOpAlpha));
    } else {
        srcAlpha = src;
        destAlpha = dest;
    }
    const GlApi& gl = Gl();
    gl.BlendFuncSeparate(src, dest, srcAlpha, destAlpha);
    gl.BlendEquationSeparate(equation, equationAlpha);
}

// Function and reference are sent only while the test is on. Changes made while it is off are not
// lost, because turning it on comes through here too. The reference keeps its low byte: 0x180
// becomes 0x80, or 128 / 255, about 0.502.
void GlDevice::ApplyAlphaTest() {
    if (renderStates_[uint32_t(RenderState::AlphaTestEnable)]) {
        // The reference is a byte; OpenGL keeps it as a fraction of 255 as well.
        const float ref = float(renderStates_[uint32_t(RenderState::AlphaRef)] & 0xFF) / 255.0f;
        Gl().AlphaFunc(CompareFunction(renderStates_[uint32_t(RenderState::AlphaFunc)]), ref);
    }
    SetGlAlphaTest(renderStates_[uint32_t(RenderState::AlphaTestEnable)] != 0);
}

// Goes together with glBlend_, which records what OpenGL currently has. Blending should be
// switched through this method, or the record would no longer agree; SetGlAlphaTest keeps
// glAlphaTest_ the same way.
void GlDevice::SetGlBlend(bool on) {
    on ? Gl().Enable(GL_BLEND) : Gl().Disable(GL_BLEND);
    glBlend_ = on;
}

void GlDevice::SetGlAlphaTest(bool on) {
    on ? Gl().Enable(GL_ALPHA_TEST) : Gl().Disable(GL_ALPHA_TEST);
    glAlphaTest_ = on;
}

// Winding is judged on the screen, y down. OpenGL judges it on the same numbers read y up,
// so a triangle clockwise on the screen is counter-clockwise (front-facing) to OpenGL.
void GlDevice::ApplyCull() {
    const GlApi& gl = Gl();
    switch (renderStates_[uint32_t(RenderState::CullMode)]) {
        case value::CullCw:
            gl.Enable(GL_CULL_FACE);
            gl.CullFace(GL_FRONT);
            break;
        case value::CullCcw:
            gl.Enable(GL_CULL_FACE);
            gl.CullFace(GL_BACK);
            break;
        default:
            gl.Disable(GL_CULL_FACE);
            break;
    }
}

Result GlDevice::SetTextureStageState(uint32_t stage, TextureStageState type, uint32_t value) {
    ++stats_.calls;
    if (stage >= kMaxTextureStages || uint32_t(type) >= kTextureStageStateCount) {
        return Result::InvalidCall;
    }
    stageStates_[stage][uint32_t(type)] = value;
    stagesDirty_ = true;
    return Result::Ok;
}

Result GlDevice::GetTextureStageState(uint32_t stage, TextureStageState type, uint32_t& out) const {
    if (stage >= kMaxTextureStages || uint32_t(type) >= kTextureStageStateCount) {
        return Result::InvalidCall;
    }
    out = stageStates_[stage][uint32_t(type)];
    return Result::Ok;
}

// Unlike a texture stage state, a sampler state raises no flag and makes no OpenGL call; the
// stored table is the one place the new value can be read from.
Result GlDevice::SetSamplerState(uint32_t sampler, SamplerState type, uint32_t value) {
    ++stats_.calls;
    if (sampler >= kMaxTextureStages || uint32_t(type) >= kSamplerStateCount) {
        return Result::InvalidCall;
    }
    samplerStates_[sampler][uint32_t(type)] = value;
    return Result::Ok;
}

Result GlDevice::GetSamplerState(uint32_t sampler, SamplerState type, uint32_t& out) const {
    if (sampler >= kMaxTextureStages || uint32_t(type) >= kSamplerStateCount) {
        return Result::InvalidCall;
    }
    out = samplerStates_[sampler][uint32_t(type)];
    return Result::Ok;
}

// ---------------------------------------------------------------------------------------------
// Lights and material

namespace {
constexpr uint32_t kMaxLightIndex = 4096;
constexpr float kDegreesPerRadian = 57.29577951308232f;
}  // namespace

Result GlDevice::SetLight(uint32_t index, const Light& light) {
    ++stats_.calls;
    if (index >= kMaxLightIndex)
        return Result::InvalidCall;
    DefineLight(index, light);
    return Result::Ok;
}

// Grows the three arrays together, so one size check covers them all. Slots skipped on the way
// exist but are undefined: setting light 5 first leaves 0 to 4 unreadable through GetLight.
// Callers have already limited the index. Whether the light is enabled is left alone, so a lit
// light can be redefined.
void GlDevice::DefineLight(uint32_t index, const Light& light) {
    if (index >= lights_.size()) {
        lights_.resize(index + 1);
        lightDefined_.resize(index + 1, 0);
        lightEnabled_.resize(index + 1, 0);
    }
    lights_[index] = light;
    lightDefined_[index] = 1;
    lightsDirty_ = true;
}

Result GlDevice::GetLight(uint32_t index, Light& out) const {
    if (index >= lights_.size() || !lightDefined_[index])
        return Result::InvalidCall;
    out = lights_[index];
    return Result::Ok;
}

Result GlDevice::LightEnable(uint32_t index, bool enable) {
    ++stats_.calls;
    if (index >= kMaxLightIndex)
        return Result::InvalidCall;
    // Switching a light that was never set defines it with default values first, and this happens
    // for disabling too. GetLight will succeed for it from then on.
    if (index >= lights_.size() || !lightDefined_[index])
        DefineLight(index, Light{});
    lightEnabled_[index] = enable ? 1 : 0;
    lightsDirty_ = true;
    return Result::Ok;
}

Result GlDevice::SetMaterial(const Material& material) {
    ++stats_.calls;
    material_ = material;
    materialDirty_ = true;
    return Result::Ok;
}

Result GlDevice::GetMaterial(Material& out) const {
    out = material_;
    return Result::Ok;
}

// Lights are given in world space; OpenGL transforms positions by the model-view matrix in
// force when they are set, so they are set under the view matrix alone.
void GlDevice::ApplyLights() {
    const GlApi& gl = Gl();
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadMatrixf(&view_.m[0][0]);
    // Enabled lights are packed into OpenGL's slots in order of index: with lights 0 and 3 enabled
    // they become GL_LIGHT0 and GL_LIGHT1. Lights beyond maxLights_ are left out, and the unused
    // slots are disabled after the loop.
    uint32_t used = 0;
    for (size_t i = 0; i < lights_.size() && used < maxLights_; ++i) {
        if (!lightEnabled_[i])
            continue;
        const Light& l = lights_[i];
        const GLenum id = GL_LIGHT0 + used++;
        gl.Lightfv(id, GL_AMBIENT, &l.ambient.r);
        gl.Lightfv(id, GL_DIFFUSE, &l.diffuse.r);
        gl.Lightfv(id, GL_SPECULAR, &l.specular.r);
        if (l.type == LightType::Directional) {
            // OpenGL wants the direction towards the light, so the stored one is negated. The
            // final zero marks a light at infinity, to which attenuation does not apply. A cutoff
            // of 180 turns off the cone that an earlier spotlight may have left in the slot.
            const float towards[4] = {-l.direction.x, -l.direction.y, -l.direction.z, 0.0f};
            gl.Lightfv(id, GL_POSITION, towards);
            gl.Lightf(id, GL_SPOT_CUTOFF, 180.0f);
        } else {
            const float position[4] = {l.position.x, l.position.y, l.position.z, 1.0f};
            gl.Lightfv(id, GL_POSITION, position);
            // OpenGL divides by the attenuation sum, so three zeros would divide by zero. A
            // constant factor of one gives the light full strength at any distance instead.
            const bool noAttenuation =
                l.attenuation0 == 0 && l.attenuation1 == 0 && l.attenuation2 == 0;
            gl.Lightf(id, GL_CONSTANT_ATTENUATION, noAttenuation ? 1.0f : l.attenuation0);
            gl.Lightf(id, GL_LINEAR_ATTENUATION, l.attenuation1);
            gl.Lightf(id, GL_QUADRATIC_ATTENUATION, l.attenuation2);
            if (l.type == LightType::Spot) {
                gl.Lightfv(id, GL_SPOT_DIRECTION, &l.direction.x);
                // phi is the whole cone in radians and OpenGL takes half of it in degrees: 1.5708
                // * 0.5 * 57.2958 is about 45. The limits keep cutoff within 0 to 90 and the
                // exponent within 0 to 128, as OpenGL raises an error outside them.
                const float cutoff = std::min(l.phi * 0.5f * kDegreesPerRadian, 90.0f);
                gl.Lightf(id, GL_SPOT_CUTOFF, std::max(cutoff, 0.0f));
                gl.Lightf(id, GL_SPOT_EXPONENT, std::clamp(l.falloff, 0.0f, 128.0f));
            } else {
                gl.Lightf(id, GL_SPOT_CUTOFF, 180.0f);
            }
        }
        gl.Enable(id);
    }
    for (uint32_t i = used; i < maxLights_; ++i)
        gl.Disable(GL_LIGHT0 + i);
    // The view matrix loaded above replaced the model-view matrix, so the record is cleared to
    // have the right matrices loaded again before drawing.
    loadedMatrices_ = LoadedMatrices::None;
    lightsDirty_ = false;
}

void GlDevice::ApplyMaterial() {
    const GlApi& gl = Gl();
    const ColorValue none{0, 0, 0, 0};
    const bool specular = renderStates_[uint32_t(RenderState::SpecularEnable)] != 0;
    gl.Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &material_.diffuse.r);
    gl.Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &material_.ambient.r);
    gl.Materialfv(GL_FRONT_AND_BACK, GL_EMISSION, &material_.emissive.r);
    // With specular off, black is sent in place of the stored colour, which stays untouched for
    // GetMaterial. The shininess on the next line is held within the 0 to 128 that OpenGL accepts.
    gl.Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular ? &material_.specular.r : &none.r);
    gl.Materialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(material_.power, 0.0f, 128.0f));
    materialDirty_ = false;
}

// ---------------------------------------------------------------------------------------------
// Shaders

Result GlDevice::SetVertexShader(VertexShader shader) {
    ++stats_.calls;
    if (shader != VertexShader::None && !EnsureToonProgram())
        return Result::NotAvailable;
    vertexShader_ = shader;
    return Result::Ok;
}

Result GlDevice::SetPixelShader(PixelShader shader) {
    ++stats_.calls;
    if (shader != PixelShader::None && !EnsureToonProgram())
        return Result::NotAvailable;
    pixelShader_ = shader;
    return Result::Ok;
}

Result GlDevice::SetVertexShaderConstantF(uint32_t start, const float* data,
                                          uint32_t vector4Count) {
    ++stats_.calls;
    // There are 256 vectors of four floats. Start 254 with 2 vectors just fits, with 3 it is
    // refused as a whole. The 64-bit sum keeps a huge start from wrapping round. The pixel
    // shader's version has the same check with 32 vectors.
    if (!data || uint64_t(start) + vector4Count > 256)
        return Result::InvalidCall;
    std::memcpy(vertexConstants_[start], data, size_t(vector4Count) * 4 * sizeof(float));
    vertexConstantsDirty_ = true;
    return Result::Ok;
}

Result GlDevice::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t vector4Count) {
    ++stats_.calls;
    if (!data || uint64_t(start) + vector4Count > 32)
        return Result::InvalidCall;
    std::memcpy(pixelConstants_[start], data, size_t(vector4Count) * 4 * sizeof(float));
    pixelConstantsDirty_ = true;
    return Result::Ok;
}

// ---------------------------------------------------------------------------------------------
// Cursor

Result GlDevice::SetCursorProperties(int hotX, int hotY, Texture& image) {
    ++stats_.calls;
    LockedRect locked;
    Result r = image.LockRect(0, locked, nullptr, lock::ReadOnly);
    if (!Succeeded(r))
        return r;
    std::vector<uint32_t> pixels(size_t(image.Width()) * image.Height());
    for (uint32_t y = 0; y < image.Height(); ++y) {
        std::memcpy(&pixels[size_t(y) * image.Width()], locked.bits + size_t(y) * locked.pitch,
                    image.Width() * 4);
    }
    image.UnlockRect(0);
    if (cursor_.setImage)
        cursor_.setImage(image.Width(), image.Height(), pixels.data(), hotX, hotY);
    return Result::Ok;
}

void GlDevice::SetCursorPosition(int x, int y, uint32_t) {
    ++stats_.calls;
    if (cursor_.setPosition)
        cursor_.setPosition(x, y);
}

// Returns the visibility from before the call, so a caller can restore it later. The flag is kept
// even when no callback is set.
bool GlDevice::ShowCursor(bool show) {
    ++stats_.calls;
    const bool previous = cursorVisible_;
    cursorVisible_ = show;
    if (cursor_.show)
        cursor_.show(show);
    return previous;
}

}  // namespace port::gfx::gl
