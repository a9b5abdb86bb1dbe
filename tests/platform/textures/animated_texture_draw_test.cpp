// An animated texture from a real description and sheet, drawn frame by frame on the OpenGL
// device: each frame lands by its hot spot, its transform and its opacity.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/assets/animated_texture.h"
#include "core/image/image_files.h"
#include "tests/platform/textures/texture_draw_fixture.h"

namespace KS50 {
namespace {

using testing_images::Channel;
using testing_images::Plain;
using testing_images::TImage;

// Pixels hold B, G, R, A from the lowest byte up.
constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kGreen = 0xFF00FF00u;
constexpr std::uint32_t kBlue = 0xFF0000FFu;

class AnimatedTextureDrawTest : public testing_textures::TTextureDrawTest {
protected:
    // A sheet of three 8 x 8 frames, red, green and blue, and its description: the first
    // frame's hot spot is (2, 3), the second doubles its size about its own corner, the third
    // is half transparent.
    std::shared_ptr<TAnimatedTexture> LoadSheet() {
        std::filesystem::create_directories(UserPath("anim"));
        TImage sheet = Plain(24, 8, 0);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 24; ++x) {
                sheet.At(x, y) = x < 8 ? kRed : x < 16 ? kGreen : kBlue;
            }
        }
        EXPECT_TRUE(SavePngImage("user:anim/sheet.png", sheet.width, sheet.height, sheet.width * 4,
                                 sheet.Bytes()));
        WriteUserFile(
            "anim/sheet.xml",
            "<sequence name=\"sheet\"><img name=\"sheet.png\" w=\"24\" h=\"8\"/>"
            "<framelist>"
            "<frame x=\"0\" y=\"0\" w=\"8\" h=\"8\" regx=\"2\" regy=\"3\"/>"
            "<frame x=\"8\" y=\"0\" w=\"8\" h=\"8\" regx=\"0\" regy=\"0\""
            " xform=\"2 0 0 2 0 0\"/>"
            "<frame x=\"16\" y=\"0\" w=\"8\" h=\"8\" alpha=\"0.5\" xform=\"1 0 0 1 0 0\"/>"
            "</framelist></sequence>");
        return LoadAnimatedTexture("user:anim/sheet.xml", true);
    }

    // The box of lit pixels: left, top, right, bottom (exclusive).
    static TRect Lit(const TImage& screen) {
        TRect box(kWidth, kHeight, 0, 0);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if ((screen.At(x, y) & 0xFFFFFF) != 0) {
                    box = TRect(std::min(box.left, x), std::min(box.top, y),
                                std::max(box.right, x + 1), std::max(box.bottom, y + 1));
                }
            }
        }
        return box;
    }
};

TEST_F(AnimatedTextureDrawTest, EachFrameLandsByItsHotSpotTransformAndOpacity) {
    std::shared_ptr<TAnimatedTexture> sheet = LoadSheet();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->GetLoadState(), kAssetLoaded);
    ASSERT_EQ(sheet->GetFrameCount(), 3);

    // The hot spot goes to the position.
    sheet->SetFrame(0);
    Frame([&] { sheet->DrawSprite(20, 20, 1.0f, 1.0f, 0.0f, 0); });
    TImage screen = Screen();
    EXPECT_EQ(Lit(screen), TRect(18, 17, 26, 25));
    EXPECT_EQ(screen.At(18, 17), kRed);
    EXPECT_EQ(screen.At(25, 24), kRed);

    // The frame's transform applies before the position.
    sheet->SetFrame(1);
    Frame([&] { sheet->DrawSprite(20, 20, 1.0f, 1.0f, 0.0f, 0); });
    screen = Screen();
    EXPECT_EQ(Lit(screen), TRect(20, 20, 36, 36));
    // Inside: the sheet is sampled between texels, so the edges blend with the next frame.
    EXPECT_EQ(screen.At(21, 21), kGreen);
    EXPECT_EQ(screen.At(33, 33), kGreen);

    // Opacity 0.5 drawn at alpha 0.5 over black: a quarter of the blue.
    sheet->SetFrame(2);
    Frame([&] { sheet->DrawSprite(20, 20, 0.5f, 1.0f, 0.0f, 0); });
    screen = Screen();
    EXPECT_EQ(Lit(screen), TRect(20, 20, 28, 28));  // the second frame's hot spot carried over
    EXPECT_NEAR(Channel(screen.At(21, 21), 0), 64, 2);
    EXPECT_EQ(Channel(screen.At(21, 21), 1), 0);

    // Hidden: nothing is drawn.
    sheet->SetFrame(-1);
    Frame([&] { sheet->DrawSprite(20, 20, 1.0f, 1.0f, 0.0f, 0); });
    EXPECT_EQ(Lit(Screen()), TRect(kWidth, kHeight, 0, 0));
}

}  // namespace
}  // namespace KS50
