// A device on a hidden OpenGL window, and helpers to draw and read pixels back.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "port/gfx/gl/gl_device.h"
#include "port/gfx/gl/sdl_gl_context.h"

namespace port::gfx::test {

struct Vertex2 {  // position, packed ARGB colour, one texture coordinate
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(Vertex2) == 24);

struct Vertex3 {  // pre-transformed
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(Vertex3) == 28);

struct Vertex0 {  // lit
    float x, y, z, nx, ny, nz, u, v;
};
static_assert(sizeof(Vertex0) == 32);

constexpr uint32_t kFvf2 = fvf::Xyz | fvf::Diffuse | fvf::Tex1;
constexpr uint32_t kFvf3 = fvf::XyzRhw | fvf::Diffuse | fvf::Tex1;
constexpr uint32_t kFvf0 = fvf::Xyz | fvf::Normal | fvf::Tex1;

inline uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}
inline uint32_t ChannelA(uint32_t p) {
    return p >> 24;
}
inline uint32_t ChannelR(uint32_t p) {
    return (p >> 16) & 0xFF;
}
inline uint32_t ChannelG(uint32_t p) {
    return (p >> 8) & 0xFF;
}
inline uint32_t ChannelB(uint32_t p) {
    return p & 0xFF;
}

// The left-handed off-centre orthographic projection the 2D renderer uses, with its own half
// pixel: (0.5, 0.5) to (width + 0.5, height + 0.5), so that x = 0 is a pixel's left edge.
inline Matrix Ortho2d(float width, float height) {
    const float l = 0.5f, r = width + 0.5f, t = 0.5f, b = height + 0.5f;
    Matrix m;
    m.m[0][0] = 2.0f / (r - l);
    m.m[1][1] = 2.0f / (t - b);
    m.m[2][2] = 1.0f;
    m.m[3][0] = (l + r) / (l - r);
    m.m[3][1] = (t + b) / (b - t);
    m.m[3][2] = 0.0f;
    return m;
}

// Loads SDL video and the OpenGL driver once for the whole run and tells whether that worked.
// The driver stays loaded: unloading it between tests would leave its allocations without a
// module to name in leak reports.
inline bool KeepGlDriverLoaded() {
    static const bool loaded = [] {
        return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
    }();
    return loaded;
}

// Pixels of a w x h render target of `device` (null: the back buffer), rows top to bottom,
// copied through a system-memory texture because render targets cannot be locked.
inline std::vector<uint32_t> ReadRenderTarget(Device& device, const Texture* source, uint32_t w,
                                              uint32_t h) {
    std::shared_ptr<Texture> copy;
    EXPECT_EQ(device.CreateTexture(w, h, 1, 0, Format::A8R8G8B8, Pool::SystemMem, copy),
              Result::Ok);
    EXPECT_EQ(device.GetRenderTargetData(source, *copy), Result::Ok);
    LockedRect locked;
    EXPECT_EQ(copy->LockRect(0, locked, nullptr, lock::ReadOnly), Result::Ok);
    std::vector<uint32_t> pixels(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x)
            pixels[y * w + x] = locked.bits[y * locked.pitch + x];
    }
    copy->UnlockRect(0);
    return pixels;
}

class GlDeviceTest : public ::testing::Test {
protected:
    static constexpr uint32_t kWidth = 64, kHeight = 48;

    // The depth buffer the hidden window asks for.
    virtual int WindowDepthBits() const { return 0; }

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        KeepGlDriverLoaded();
        std::string error;
        context_ =
            gl::SdlGlContext::CreateHidden(int(kWidth), int(kHeight), error, WindowDepthBits());
        ASSERT_TRUE(context_) << error;
        PresentParameters params;
        params.backBufferWidth = kWidth;
        params.backBufferHeight = kHeight;
        ASSERT_EQ(gl::GlDevice::Create(*context_, params, device_, error), Result::Ok) << error;
    }

    void TearDown() override {
        device_.reset();
        context_.reset();
    }

    // Pixels of a render target (null: the back buffer), rows top to bottom.
    std::vector<uint32_t> ReadBack(const Texture* source = nullptr) {
        const uint32_t w = source ? source->Width() : kWidth;
        const uint32_t h = source ? source->Height() : kHeight;
        return ReadRenderTarget(*device_, source, w, h);
    }

    std::shared_ptr<Texture> MakeTexture(uint32_t w, uint32_t h,
                                         const std::vector<uint32_t>& pixels,
                                         Format format = Format::A8R8G8B8) {
        std::shared_ptr<Texture> t;
        EXPECT_EQ(device_->CreateTexture(w, h, 1, 0, format, Pool::Managed, t), Result::Ok);
        Fill(*t, pixels);
        return t;
    }

    static void Fill(Texture& t, const std::vector<uint32_t>& pixels) {
        LockedRect locked;
        ASSERT_EQ(t.LockRect(0, locked, nullptr, 0), Result::Ok);
        for (uint32_t y = 0; y < t.Height(); ++y) {
            for (uint32_t x = 0; x < t.Width(); ++x) {
                locked.bits[y * locked.pitch + x] = pixels[y * t.Width() + x];
            }
        }
        ASSERT_EQ(t.UnlockRect(0), Result::Ok);
    }

    // The 2D set-up: identity world and view, the 2D projection, no depth, no culling.
    void Begin2d(uint32_t width = kWidth, uint32_t height = kHeight) {
        ASSERT_EQ(device_->BeginScene(), Result::Ok);
        Begin2dStates(width, height);
    }
    void Begin2dStates(uint32_t width = kWidth, uint32_t height = kHeight) {
        device_->SetTransform(TransformType::World, Matrix{});
        device_->SetTransform(TransformType::View, Matrix{});
        device_->SetTransform(TransformType::Projection, Ortho2d(float(width), float(height)));
        device_->SetRenderState(RenderState::ZEnable, value::ZFalse);
        device_->SetRenderState(RenderState::CullMode, value::CullNone);
        device_->SetRenderState(RenderState::Lighting, 0);
        device_->SetFVF(kFvf2);
    }

    // A quad from (x0, y0) to (x1, y1) as a triangle fan of kind-2 vertices.
    Result DrawQuad(float x0, float y0, float x1, float y1, uint32_t color, float u0 = 0,
                    float v0 = 0, float u1 = 1, float v1 = 1) {
        const Vertex2 quad[4] = {{x0, y0, 0.1f, color, u0, v0},
                                 {x1, y0, 0.1f, color, u1, v0},
                                 {x1, y1, 0.1f, color, u1, v1},
                                 {x0, y1, 0.1f, color, u0, v1}};
        return device_->DrawPrimitiveUP(PrimitiveType::TriangleFan, 2, quad, sizeof(Vertex2));
    }

    std::unique_ptr<gl::SdlGlContext> context_;
    std::unique_ptr<gl::GlDevice> device_;
};

}  // namespace port::gfx::test
