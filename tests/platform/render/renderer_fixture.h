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

class RendererTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 1024, kHeight = 768;

    void SetUp() override {
        TRenderer::SetImplFactory(&TGfxRendererImpl::Create);
        renderer_ = TRenderer::Instance();
        impl_ = TGfxRendererImpl::Get();
        ASSERT_NE(impl_, nullptr);
        impl_->SetDevice(&device_);
        impl_->SetScreenSize(kWidth, kHeight);
        renderer_->SetOption("width", "1024");
        renderer_->SetOption("height", "768");
        renderer_->PushViewport(TRect(0, 0, kWidth, kHeight));
        renderer_->PushClipRect(TRect(0, 0, kWidth, kHeight));
        device_.ClearRecord();
    }

    void TearDown() override {
        TRenderer::DestroyInstance();
        TRenderer::SetImplFactory(nullptr);
    }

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
        TVertex2d quad[4] = {{x0, y0, 0.1f, TColor32(argb), 0, 0},
                             {x1, y0, 0.1f, TColor32(argb), 1, 0},
                             {x1, y1, 0.1f, TColor32(argb), 1, 1},
                             {x0, y1, 0.1f, TColor32(argb), 0, 1}};
        TVertexSet set(quad, 4);
        renderer_->DrawVertices(kPrimTriangleFan, &set);
    }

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
