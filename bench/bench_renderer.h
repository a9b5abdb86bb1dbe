// The renderer on the OpenGL device in a hidden offscreen window, as the drawing benchmarks
// set it up: one place opens it (window, device, texture data, asset manager, renderer with
// its first viewport and clip) and tears it down in the reverse order.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "core/assets/asset_manager.h"
#include "core/render/rect.h"
#include "core/render/renderer.h"
#include "platform/renderer_impl.h"
#include "platform/texture_device.h"
#include "port/gfx/gl/gl_device.h"
#include "port/gfx/gl/sdl_gl_context.h"

namespace ks50_bench {

// The renderer over `device` (any device: the OpenGL one, or a recording one), with the
// screen's size, its first viewport and clip, and the draw cache made at once.
inline KS50::TRenderer* InstallRenderer(port::gfx::Device* device, int width, int height) {
    KS50::TRenderer::SetImplFactory(&KS50::TGfxRendererImpl::Create);
    KS50::TRenderer* renderer = KS50::TRenderer::Instance();
    KS50::TGfxRendererImpl::Get()->SetDevice(device);
    KS50::TGfxRendererImpl::Get()->SetScreenSize(width, height);
    renderer->SetOption("width", "1024");
    renderer->SetOption("height", "768");
    renderer->SetOption("initcache", "1");
    renderer->PushViewport(KS50::TRect(0, 0, width, height));
    renderer->PushClipRect(KS50::TRect(0, 0, width, height));
    return renderer;
}

// Undoes InstallRenderer.
inline void WithdrawRenderer() {
    KS50::TGfxRendererImpl::Get()->SetDevice(nullptr);
    KS50::TRenderer::DestroyInstance();
    KS50::TRenderer::SetImplFactory(nullptr);
}

class TBenchRenderer {
public:
    TBenchRenderer() = default;
    TBenchRenderer(const TBenchRenderer&) = delete;
    TBenchRenderer& operator=(const TBenchRenderer&) = delete;
    ~TBenchRenderer() {
        if (renderer) {
            WithdrawRenderer();
        }
        assets.reset();
    }

    // False with the reason in error when the window or the device cannot be made.
    bool Open(int width, int height, std::string& error) {
        namespace gfx = port::gfx;
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        context = gfx::gl::SdlGlContext::CreateHidden(width, height, error);
        if (!context) {
            return false;
        }
        gfx::PresentParameters params;
        params.backBufferWidth = width;
        params.backBufferHeight = height;
        if (gfx::gl::GlDevice::Create(*context, params, device, error) != gfx::Result::Ok) {
            return false;
        }
        finish = reinterpret_cast<void (*)()>(context->GetProcAddress("glFinish"));
        KS50::InstallDeviceTextureData();
        assets = std::make_unique<KS50::TAssetManager>();
        renderer = InstallRenderer(device.get(), width, height);
        return true;
    }

    std::unique_ptr<port::gfx::gl::SdlGlContext> context;
    std::unique_ptr<port::gfx::gl::GlDevice> device;
    std::unique_ptr<KS50::TAssetManager> assets;
    KS50::TRenderer* renderer = nullptr;
    void (*finish)() = nullptr;
};

}  // namespace ks50_bench
