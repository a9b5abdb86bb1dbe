// The travel map zoomed in, on the real OpenGL device and read back: its linked markers, placed
// far outside the frame by the zoom, are drawn inside the frame only (clipped at its edge), and
// the scene's own pass draws them no more.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/image/image_files.h"
#include "core/render/rect.h"
#include "game/flow/board.h"
#include "game/model/frame_time.h"
#include "game/model/path_helper.h"
#include "game/objects/obj_map.h"
#include "game/objects/object_kinds_2d.h"
#include "game/objects/sprite_manager_2d.h"
#include "tests/platform/render/renderer_fixture.h"
#include "tests/platform/textures/texture_fixture.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
// The frame: 160 x 120 around the screen's centre.
const KS50::TRect kFrame(80, 60, 240, 180);

class TravelMapGl : public KS50::test::RendererOnDeviceTest<
                        KS50::testing_textures::TTextureTestOfSize<320, 240>> {
protected:
    void SetUp() override {
        RendererOnDeviceTest::SetUp();
        path_helper::reset();
        game_frame_time_set(0);
        const KS50::testing_images::TImage white =
            KS50::testing_images::Plain(20, 20, KS50::testing_images::Bgra(255, 255, 255, 255));
        ASSERT_TRUE(KS50::SavePngImage("user:marker.png", white.width, white.height,
                                       white.width * 4, white.Bytes()));
        map.name = "map";
        map.registry = &game.registry;
        game.registry.add(nullptr, &map);
        map.active = true;
        map.width = 160;
        map.height = 120;
        map.x = 160;
        map.y = 120;
        map.init();
        // A plain 640 x 480 content fully in: its centre at the frame's.
        map.view.content_size_set(640, 480);
        map.view.zoom_set(0);
        map.view.center_on(320, 240);
    }
    void TearDown() override {
        // Gone from the scene's registry first: the map then lets go of them untouched.
        for (const auto& marker : markers) {
            game.registry.remove_object(marker.get());
        }
        markers.clear();
        game.registry.remove_object(&map);
        path_helper::reset();
        RendererOnDeviceTest::TearDown();
    }

    // A 20 x 20 white sprite object of the scene, linked to the map point.
    object& Marker(const char* name, float wx, float wy) {
        auto made = std::make_unique<obj_sprite_2d>();
        made->name = name;
        made->active = true;
        made->registry = &game.registry;
        auto sprite = std::make_unique<ent_masked_sprite>();
        sprite->filename = "user:marker.png";
        static_cast<sprite_manager_2d&>(made->sprite_list()).sprite_add(std::move(sprite));
        made->init();
        game.registry.add(nullptr, made.get());
        map.link(made.get(), wx, wy);
        markers.push_back(std::move(made));
        return *markers.back();
    }

    // Two frames of the scene's objects drawn in the list's order inside the game window's clip
    // (the whole screen), over black; the second read back.
    std::vector<uint32_t> Frames(const std::vector<object*>& scene) {
        std::vector<uint32_t> pixels;
        for (int frame = 0; frame < 2; ++frame) {
            EXPECT_TRUE(renderer_->LockAndBeginDraw());
            device_->Clear(0, nullptr, port::gfx::clear::Target, kBlack, 1.0f, 0);
            EXPECT_TRUE(renderer_->Begin2d());
            renderer_->PushClipRect(KS50::TRect(0, 0, kWidth, kHeight));
            for (object* item : scene) {
                item->draw();
            }
            renderer_->PopClipRect();
            renderer_->End2d();
            pixels = port::gfx::test::ReadRenderTarget(*device_, nullptr, kWidth, kHeight);
            renderer_->EndDraw();
        }
        return pixels;
    }

    board_2d game;
    obj_map map;
    std::vector<std::unique_ptr<obj_sprite_2d>> markers;
};

TEST_F(TravelMapGl, ZoomedInTheMarkersAreDrawnInsideTheFrameOnly) {
    // On the screen: the first at the frame's centre, the second across its right edge (225 to
    // 245), the third wholly right of it and below (250 to 270).
    object& inside = Marker("inside", 320, 240);
    object& across = Marker("across", 395, 200);
    object& outside = Marker("outside", 420, 280);
    // The scene's order puts the markers after the map, and in another scene before it.
    for (const std::vector<object*>& scene :
         {std::vector<object*>{&map, &inside, &across, &outside},
          std::vector<object*>{&outside, &across, &inside, &map}}) {
        const std::vector<uint32_t> pixels = Frames(scene);
        auto at = [&](int x, int y) { return pixels[size_t(y * kWidth + x)]; };
        int outside_frame = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const bool in_frame =
                    x >= kFrame.left && x < kFrame.right && y >= kFrame.top && y < kFrame.bottom;
                outside_frame += !in_frame && at(x, y) != kBlack;
            }
        }
        EXPECT_EQ(outside_frame, 0);
        EXPECT_NE(at(160, 120), kBlack);
        EXPECT_NE(at(kFrame.right - 1, 80), kBlack);  // the part of the second inside
        EXPECT_EQ(at(kFrame.right, 80), kBlack);
    }
}

}  // namespace
