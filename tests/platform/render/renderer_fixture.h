// A renderer over a recording device, with the log captured, for tests of what the renderer
// sends to the device and what it reports.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/debug/log.h"
#include "core/model3d/effect_2d.h"
#include "core/model3d/vertex_set.h"
#include "core/render/renderer.h"
#include "platform/renderer_impl.h"
#include "tests/port/gfx/recording_device.h"

namespace KS50::test {

// Log lines written while it lives, without their time stamps.
class LogCapture {
public:
    LogCapture() {
        char pattern[] = "/tmp/ks50_render_log_XXXXXX";
        folder_ = mkdtemp(pattern);
        SetLogFolder(folder_.c_str());
    }
    ~LogCapture() {
        SetLogFolder(nullptr);
        std::filesystem::remove_all(folder_);
    }
    std::vector<std::string> Messages() const {
        std::ifstream in(folder_ + "/logfile.txt");
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) {
            // "Www Mmm dd hh:mm:ss yyyy: message"
            if (line.size() >= 26) {
                out.push_back(line.substr(26));
            }
        }
        return out;
    }
    bool Contains(const std::string& message) const {
        for (const auto& m : Messages()) {
            if (m == message) {
                return true;
            }
        }
        return false;
    }
    // Starts a fresh log (earlier lines are dropped).
    void Reset() { SetLogFolder(folder_.c_str()); }

private:
    std::string folder_;
};

// Makes the renderer over `device` with a screen of the given size, the way start-up does:
// screen size, logical size, draw cache, and the bottom viewport and clip rectangles.
inline TRenderer* AttachRenderer(port::gfx::Device* device, int width, int height) {
    TRenderer::SetImplFactory(&TGfxRendererImpl::Create);
    TRenderer* renderer = TRenderer::Instance();
    TGfxRendererImpl::Get()->SetDevice(device);
    TGfxRendererImpl::Get()->SetScreenSize(width, height);
    renderer->SetOption("width", std::to_string(width).c_str());
    renderer->SetOption("height", std::to_string(height).c_str());
    renderer->SetOption("initcache", "1");
    renderer->PushViewport(TRect(0, 0, width, height));
    renderer->PushClipRect(TRect(0, 0, width, height));
    return renderer;
}

inline void DetachRenderer() {
    if (TGfxRendererImpl* impl = TGfxRendererImpl::Get()) {
        impl->SetDevice(nullptr);
    }
    TRenderer::DestroyInstance();
    TRenderer::SetImplFactory(nullptr);
}

// Four kind-2 vertices over (x0, y0)-(x1, y1), texture coordinates 0 to 1, as a fan.
inline void DrawFan(TRenderer* renderer, float x0, float y0, float x1, float y1, TColor32 color) {
    TVertex2d quad[4] = {{x0, y0, 0.1f, color, 0, 0},
                         {x1, y0, 0.1f, color, 1, 0},
                         {x1, y1, 0.1f, color, 1, 1},
                         {x0, y1, 0.1f, color, 0, 1}};
    TVertexSet set(quad, 4);
    renderer->DrawVertices(kPrimTriangleFan, &set);
}

// The renderer attached to the real device of `DeviceTest` (a fixture owning device_, kWidth and
// kHeight), so that what it draws can be read back.
template <class DeviceTest>
class RendererOnDeviceTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        if (this->HasFatalFailure()) {
            return;
        }
        renderer_ = AttachRenderer(this->device_.get(), int(this->kWidth), int(this->kHeight));
        impl_ = TGfxRendererImpl::Get();
    }

    void TearDown() override {
        DetachRenderer();
        DeviceTest::TearDown();
    }

    void Quad(float x0, float y0, float x1, float y1, TColor32 color = TColor32(0xFFFFFFFFu)) {
        DrawFan(renderer_, x0, y0, x1, y1, color);
    }

    // One triangle over the middle of the screen, in clip space, facing the viewer, with the
    // material (0.5, 0.25, 1) and, when asked, a white light travelling into the screen: the
    // scene whose lit colours the tests work out by hand.
    void DrawLitTriangle(bool withLight) {
        if (withLight) {
            TLight light;
            light.direction = TVec3(0, 0, 1);
            light.diffuse = TColor(1, 1, 1, 1);
            impl_->SetLight(0, light);
        }
        TMaterial material;
        material.diffuse = TColor(0.5f, 0.25f, 1.0f, 1.0f);
        impl_->SetMaterial(material);
        TVertexLit tri[3] = {{-0.8f, -0.8f, 0.5f, 0, 0, -1, 0, 0},
                             {0.0f, 0.8f, 0.5f, 0, 0, -1, 0, 0},
                             {0.8f, -0.8f, 0.5f, 0, 0, -1, 0, 0}};
        TVertexSet set(tri, 3);
        renderer_->DrawVertices(kPrimTriangleList, &set);
    }

    TRenderer* renderer_ = nullptr;
    TGfxRendererImpl* impl_ = nullptr;
};

class RendererTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 1024, kHeight = 768;

    void SetUp() override {
        renderer_ = AttachRenderer(&device_, kWidth, kHeight);
        impl_ = TGfxRendererImpl::Get();
        device_.ClearRecord();
    }

    void TearDown() override { DetachRenderer(); }

    // Begins a frame and a 2D section.
    void Begin2dFrame() {
        ASSERT_TRUE(renderer_->LockAndBeginDraw());
        ASSERT_TRUE(renderer_->Begin2d());
    }
    void End2dFrame() {
        renderer_->End2d();
        renderer_->EndDraw();
    }

    // One quad (a fan of four kind-2 vertices) through the current effect.
    void DrawQuad(float x0, float y0, float x1, float y1, uint32_t argb = 0xFFFFFFFFu) {
        DrawFan(renderer_, x0, y0, x1, y1, TColor32(argb));
        Flush();
    }

    // Sends what the draw cache batched, so that the device shows the last draw.
    static void Flush() { TRendererData::Get()->FlushDrawCache(); }

    size_t StateCalls() const {
        return device_.Count("SetRenderState") + device_.Count("SetTextureStageState") +
               device_.Count("SetSamplerState");
    }

    uint32_t StateValue(port::gfx::RenderState s) const {
        uint32_t v = 0;
        device_.GetRenderState(s, v);
        return v;
    }
    uint32_t StageState(uint32_t stage, port::gfx::TextureStageState s) const {
        uint32_t v = 0;
        device_.GetTextureStageState(stage, s, v);
        return v;
    }

    LogCapture log_;
    port::gfx::test::RecordingDevice device_;
    TRenderer* renderer_ = nullptr;
    TGfxRendererImpl* impl_ = nullptr;
};

}  // namespace KS50::test
