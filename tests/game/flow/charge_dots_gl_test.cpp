// The charge dots of the demo's hint and skip buttons, as their tables and layouts give them,
// drawn full on the real OpenGL device and read back: a row of separate dots, each narrower
// than the step between them, not one striped box of overlapping pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/files/file_index.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/flow/cooldown.h"
#include "game/model/ent_group.h"
#include "game/model/path_helper.h"
#include "tests/game/flow/profile_world.h"
#include "tests/platform/render/renderer_fixture.h"
#include "tests/platform/textures/texture_fixture.h"

namespace {

constexpr uint32_t kBackground = 0xFF000000u;

// The dots' part of a button: its action is never run here.
struct dots_only : puntitos_cooldown {
    bool use() override { return false; }
};

class ChargeDotsGl : public KS50::test::RendererOnDeviceTest<
                         KS50::testing_textures::TTextureTestOfSize<1024, 256>> {
protected:
    void SetUp() override {
        RendererOnDeviceTest::SetUp();
        path_helper::reset();
        KS50::TFileSystemRoots roots = KS50::GetFileSystemRoots();
        roots.assets = test_flow::assets_folder().c_str();
        KS50::SetFileSystemRoots(roots);
        KS50::IndexFolder(test_flow::assets_folder().c_str(), "");
    }
    void TearDown() override {
        path_helper::reset();
        RendererOnDeviceTest::TearDown();
    }

    // The row of pixels through the dots' centres of a full button, over black.
    std::vector<uint32_t> DotRow(puntitos_cooldown& button, int y) {
        EXPECT_TRUE(renderer_->LockAndBeginDraw());
        device_->Clear(0, nullptr, port::gfx::clear::Target, kBackground, 1.0f, 0);
        EXPECT_TRUE(renderer_->Begin2d());
        button.draw();
        renderer_->End2d();
        renderer_->EndDraw();
        const std::vector<uint32_t> pixels =
            port::gfx::test::ReadRenderTarget(*device_, nullptr, kWidth, kHeight);
        return std::vector<uint32_t>(pixels.begin() + y * kWidth,
                                     pixels.begin() + (y + 1) * kWidth);
    }
};

TEST_F(ChargeDotsGl, TheDemosButtonsShowTheirChargeAsSeparateDots) {
    const struct {
        const char* conf_file;
        const char* table;
    } buttons[] = {
        {"misc/powerhelp/powerhelp_conf.lua", "powerhelp_conf"},
        {"misc/skip/skip_conf.lua", "skip_conf"},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.table);
        KS50::TScript script;
        ASSERT_TRUE(script.DoFile(b.conf_file));
        std::unique_ptr<KS50::TLuaTable> conf = script.GetGlobalTable(b.table);
        ASSERT_NE(conf, nullptr);
        entity_layout layout;
        ASSERT_TRUE(layout.load(script, conf->GetString("layout", "")));
        dots_only button;
        button.dot = layout.find("puntito");
        button.grp = dynamic_cast<ent_group*>(layout.find("grp"));
        ASSERT_NE(button.dot, nullptr);
        ASSERT_NE(button.grp, nullptr);
        button.num = int(conf->GetNumber("num", 0));
        button.x1 = float(conf->GetNumber("x1", 0));
        button.y1 = float(conf->GetNumber("y1", 0));
        button.xsep = float(conf->GetNumber("xsep", 0));
        ASSERT_GT(button.num, 1);
        ASSERT_GT(button.xsep, 0);
        // Where an armed skip button slides to; the hint button stays where it is.
        button.grp->x += float(conf->GetNumber("travel_dist", 0));
        button.set_active(true);
        button.set_fill(1);
        ASSERT_EQ(button.dot_count(), button.num);

        const int y = int(button.grp->y + button.y1);
        const std::vector<uint32_t> row = DotRow(button, y);
        // The stretches of the row the dots cover.
        std::vector<std::pair<int, int>> dots;
        for (int x = 0; x < kWidth; ++x) {
            if (row[size_t(x)] == kBackground) {
                continue;
            }
            if (dots.empty() || dots.back().second != x - 1) {
                dots.emplace_back(x, x);
            } else {
                dots.back().second = x;
            }
        }
        ASSERT_EQ(int(dots.size()), button.num);
        for (size_t i = 0; i < dots.size(); ++i) {
            const int centre = int(button.grp->x + button.x1 + float(i) * button.xsep);
            EXPECT_LE(dots[i].first, centre) << i;
            EXPECT_GE(dots[i].second, centre) << i;
            EXPECT_LT(dots[i].second - dots[i].first + 1, int(button.xsep)) << i;
        }
    }
}

}  // namespace
