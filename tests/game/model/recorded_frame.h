// Game entities drawn on a recording device: pictures load from a "user:" folder as on the real
// device, and each draw reaches the device as it was made (no draw cache), so a test reads what
// was drawn, where and at which alpha.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/image/image_files.h"
#include "core/render/draw_cache.h"
#include "core/render/renderer.h"
#include "core/render/texture_data.h"
#include "game/model/game_log.h"
#include "game/model/path_helper.h"
#include "platform/texture_device.h"
#include "tests/core/image/image_fixture.h"
#include "tests/platform/render/renderer_fixture.h"

namespace game_test {

// One draw call as a 2D picture: the horizontal extent of its vertices, the alpha of its first
// vertex (0..255) and whether a texture was set.
struct drawn_quad {
    int width = 0;
    int alpha = 0;
    bool textured = false;
    bool operator==(const drawn_quad& o) const {
        return width == o.width && alpha == o.alpha && textured == o.textured;
    }
};

inline std::ostream& operator<<(std::ostream& out, const drawn_quad& q) {
    return out << "{" << q.width << ", " << q.alpha << (q.textured ? ", textured}" : "}");
}

class recorded_frame : public KS50::testing_images::TImageFolder {
protected:
    void SetUp() override {
        TImageFolder::SetUp();
        path_helper::reset();
        ASSERT_TRUE(KS50::PublishTextureDevice(&device_, false, false));
        KS50::InstallDeviceTextureData();
        manager_ = std::make_unique<KS50::TAssetManager>();
        manager_->ClearPendingLoads();
        renderer_ = KS50::test::AttachRenderer(&device_, 1024, 768);
        KS50::TRendererData* data = KS50::TRendererData::Get();
        delete data->drawCache;
        data->drawCache = nullptr;
        game_log_console_set(
            [this](const KS50::TString& line, int) { log_lines.push_back(line.CStr()); });
    }
    void TearDown() override {
        game_log_console_set(nullptr);
        KS50::test::DetachRenderer();
        manager_.reset();
        KS50::WithdrawTextureDevice();
        KS50::SetTextureDataFactory(nullptr);
        path_helper::reset();
        TImageFolder::TearDown();
    }

    // A plain white picture of the size in the "user:" folder.
    void Picture(const std::string& name, int width, int height) {
        const KS50::testing_images::TImage image =
            KS50::testing_images::Plain(width, height, 0xFFFFFFFFu);
        ASSERT_TRUE(KS50::SavePngImage(("user:" + name).c_str(), image.width, image.height,
                                       image.width * 4, image.Bytes()));
    }

    // The draw calls the function makes inside one 2D section.
    std::vector<drawn_quad> Drawn(const std::function<void()>& draw) {
        device_.ClearRecord();
        EXPECT_TRUE(renderer_->LockAndBeginDraw());
        EXPECT_TRUE(renderer_->Begin2d());
        draw();
        renderer_->End2d();
        renderer_->EndDraw();
        std::vector<drawn_quad> out;
        for (const auto& call : device_.draws) {
            out.push_back(Quad(call));
        }
        return out;
    }

    // The positions (x, y) of the call's vertices.
    static std::vector<std::pair<float, float>> Points(const port::gfx::test::RecordedDraw& call) {
        std::vector<std::pair<float, float>> out;
        for (size_t at = 0; at + call.stride <= call.vertices.size(); at += call.stride) {
            float xy[2];
            std::memcpy(xy, call.vertices.data() + at, sizeof xy);
            out.emplace_back(xy[0], xy[1]);
        }
        return out;
    }

    static drawn_quad Quad(const port::gfx::test::RecordedDraw& call) {
        drawn_quad q;
        float low = 1e9f, high = -1e9f;
        for (const auto& [px, py] : Points(call)) {
            low = std::min(low, px);
            high = std::max(high, px);
        }
        q.width = static_cast<int>(high - low + 0.5f);
        // Every 2D vertex ends with its packed colour and two texture coordinates.
        if (call.stride >= 12 && !call.vertices.empty()) {
            uint32_t colour = 0;
            std::memcpy(&colour, call.vertices.data() + call.stride - 12, sizeof colour);
            q.alpha = static_cast<int>(colour >> 24);
        }
        q.textured = call.textures[0] != nullptr;
        return q;
    }

    int Logged(const std::string& line) const {
        int n = 0;
        for (const std::string& l : log_lines) {
            n += l == line;
        }
        return n;
    }

    port::gfx::test::RecordingDevice device_;
    std::unique_ptr<KS50::TAssetManager> manager_;
    KS50::TRenderer* renderer_ = nullptr;
    std::vector<std::string> log_lines;
};

}  // namespace game_test
