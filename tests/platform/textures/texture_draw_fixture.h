// Textures drawn by the renderer on the OpenGL device, headless: each frame is cleared to black
// and drawn inside a 2D section, and the back buffer is read back.
#pragma once

#include "core/render/renderer.h"
#include "platform/renderer_impl.h"
#include "tests/platform/textures/texture_fixture.h"
#include "tests/port/gfx/gl_fixture.h"

namespace KS50 {
namespace testing_textures {

class TTextureDrawTest : public TTextureTest {
protected:
    void SetUp() override {
        TTextureTest::SetUp();
        TRenderer::SetImplFactory(&TGfxRendererImpl::Create);
        renderer_ = TRenderer::Instance();
        TGfxRendererImpl::Get()->SetDevice(device_.get());
        TGfxRendererImpl::Get()->SetScreenSize(kWidth, kHeight);
        renderer_->SetOption("width", "64");
        renderer_->SetOption("height", "48");
        renderer_->PushViewport(TRect(0, 0, kWidth, kHeight));
        renderer_->PushClipRect(TRect(0, 0, kWidth, kHeight));
    }
    void TearDown() override {
        TRenderer::DestroyInstance();
        TRenderer::SetImplFactory(nullptr);
        TTextureTest::TearDown();
    }

    // The back buffer, rows top to bottom.
    TImage Screen() {
        return TImage{kWidth, kHeight,
                      port::gfx::test::ReadRenderTarget(*device_, nullptr, kWidth, kHeight)};
    }

    // One frame: cleared to black, then `draw` inside a 2D section.
    template <class Draw>
    void Frame(Draw draw) {
        ASSERT_TRUE(renderer_->LockAndBeginDraw());
        renderer_->FillRect(TRect(0, 0, kWidth, kHeight), TColor(0, 0, 0, 1), nullptr);
        ASSERT_TRUE(renderer_->Begin2d());
        draw();
        renderer_->End2d();
        renderer_->EndDraw();
    }

    TRenderer* renderer_ = nullptr;
};

}  // namespace testing_textures
}  // namespace KS50
