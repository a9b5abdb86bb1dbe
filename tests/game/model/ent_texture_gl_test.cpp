// Picture entities drawn on the real OpenGL device, headless, and read back: placement,
// mirrors, crops, turns, tints and blend modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/image/image_files.h"
#include "game/model/ent_texture.h"
#include "game/model/game_log.h"
#include "game/model/path_helper.h"
#include "tests/platform/render/renderer_fixture.h"
#include "tests/platform/textures/texture_fixture.h"

namespace {

using KS50::test::RendererOnDeviceTest;
using KS50::testing_images::Bgra;
using KS50::testing_images::Plain;
using KS50::testing_images::TImage;

// A picture entity's default tint is the packed white, 255/256 of each channel, so a full
// channel reads 254.
constexpr uint32_t kRed = 0xFFFE0000u;
// Colours here are read as 0xAARRGGBB. A full channel is 0xFE because 255 * 255 / 256 rounds to
// 254, so a picture drawn with a different tint cannot be compared with these constants.
constexpr uint32_t kGreen = 0xFF00FE00u;
constexpr uint32_t kBlue = 0xFF0000FEu;
constexpr uint32_t kWhite = 0xFFFEFEFEu;
constexpr uint32_t kBlack = 0xFF000000u;

// Each test runs on a device with a 200 x 120 target. SetUp writes the quadrant picture, Load
// makes an entity of it at (100, 60), and Drawn renders one frame and returns its pixels, which
// At, Quadrants and Channel pick apart. With the picture at the middle, its 40 x 20 box covers
// columns 80 to 119 and rows 50 to 69; the sample points in the tests follow from those numbers.
class EntTextureGl
    : public RendererOnDeviceTest<KS50::testing_textures::TTextureTestOfSize<200, 120>> {
protected:
    // The base class goes first, since the drawing helpers use the renderer and device it
    // provides. The picture is written afresh for each test, so no test depends on another having
    // run.
    void SetUp() override {
        RendererOnDeviceTest::SetUp();
        path_helper::reset();
        // A 40 x 20 picture in four quadrants: red, green over blue, white.
        TImage quads = Plain(40, 20, 0);
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 40; ++x) {
                const bool right = x >= 20;
                const bool bottom = y >= 10;
                // Bgra takes blue first, so Bgra(255, 0, 0, 255) is blue and Bgra(0, 0, 255, 255)
                // is red. Four different colours make each mirror or turn visible as a different
                // order of the quadrants.
                quads.At(x, y) = bottom ? (right ? Bgra(255, 255, 255, 255) : Bgra(255, 0, 0, 255))
                                        : (right ? Bgra(0, 255, 0, 255) : Bgra(0, 0, 255, 255));
            }
        }
        Save("quads.png", quads);
    }
    void TearDown() override {
        path_helper::reset();
        RendererOnDeviceTest::TearDown();
    }

    // The row pitch is width * 4 because a pixel takes four bytes. A failed ASSERT_TRUE returns
    // from this helper alone; the calling test goes on and then fails on the picture it cannot
    // load.
    void Save(const std::string& name, const TImage& image) {
        ASSERT_TRUE(KS50::SavePngImage(("user:" + name).c_str(), image.width, image.height,
                                       image.width * 4, image.Bytes()));
    }

    // The entity with the quadrant picture, at the middle of the screen.
    void Load(ent_texture& e, const char* file = "user:quads.png") {
        // The name has to be in place before init, which loads the picture and with it the width
        // and height.
        e.filename = file;
        e.init();
        e.pos_set(100, 60);
    }

    // Renders one frame around the callable and reads the target back after EndDraw. The steps are
    // nested: Begin2d and End2d lie inside LockAndBeginDraw and EndDraw. Clearing to a known
    // background each time keeps pixels of an earlier frame in the same test from being taken for
    // this one's. The checks are EXPECT because gtest's ASSERT macros need a function that returns
    // void.
    template <typename F>
    std::vector<uint32_t> DrawFrame(F draw, uint32_t background = kBlack) {
        EXPECT_TRUE(renderer_->LockAndBeginDraw());
        device_->Clear(0, nullptr, port::gfx::clear::Target, background, 1.0f, 0);
        EXPECT_TRUE(renderer_->Begin2d());
        draw();
        renderer_->End2d();
        renderer_->EndDraw();
        return port::gfx::test::ReadRenderTarget(*device_, nullptr, kWidth, kHeight);
    }
    std::vector<uint32_t> Drawn(ent_texture& e, uint32_t background = kBlack) {
        return DrawFrame([&] { e.draw(); }, background);
    }
    static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) {
        // Rows follow one another, so (100, 60) in a target 200 wide is index 60 * 200 + 100 =
        // 12100. Alpha is forced to opaque, which leaves the comparison to the three colour
        // channels.
        return pixels[y * kWidth + x] | 0xFF000000u;
    }
    // The colours at the centres of the four quadrants around (100, 60), each `dx` x `dy`
    // from the middle: top-left, top-right, bottom-left, bottom-right.
    static std::vector<uint32_t> Quadrants(const std::vector<uint32_t>& pixels, int dx = 10,
                                           int dy = 5) {
        // The -1 makes the right and lower samples mirror images of the left and upper ones, as
        // the middle falls between pixels 99 and 100. With the defaults the columns are 90 and 109
        // and the rows 55 and 64.
        return {At(pixels, 100 - dx, 60 - dy), At(pixels, 100 + dx - 1, 60 - dy),
                At(pixels, 100 - dx, 60 + dy - 1), At(pixels, 100 + dx - 1, 60 + dy - 1)};
    }
    // Shift 16 gives red, 8 green and 0 blue.
    static int Channel(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }
};

using colours = std::vector<uint32_t>;

TEST_F(EntTextureGl, LoadsItsSizeAndDrawsCentredOnItsPosition) {
    ent_texture e;
    EXPECT_EQ(e.kind, kKindEntTexture);
    EXPECT_EQ(e.kind_name, "ent_texture");
    Load(e);
    EXPECT_EQ(e.width, 40);
    EXPECT_EQ(e.height, 20);
    const std::vector<uint32_t> pixels = Drawn(e);
    EXPECT_EQ(Quadrants(pixels), (colours{kRed, kGreen, kBlue, kWhite}));
    // Nothing outside its 40 x 20 box.
    EXPECT_EQ(At(pixels, 79, 55), kBlack);
    // The left edge is 100 - 20 = 80 and that column is covered; the right edge is 100 + 20 = 120
    // and that one is not. The same holds for the rows, where 50 is the first covered.
    EXPECT_EQ(At(pixels, 80, 55), kRed);
    EXPECT_EQ(At(pixels, 119, 60), kWhite);
    EXPECT_EQ(At(pixels, 120, 60), kBlack);
    EXPECT_EQ(At(pixels, 100, 49), kBlack);
    EXPECT_EQ(At(pixels, 100, 50), kGreen);
}

// Expected colours are in the order of Quadrants. A horizontal mirror swaps within each row, so
// red, green, blue, white becomes green, red, white, blue; a vertical one swaps the rows; both
// together reverse the list.
TEST_F(EntTextureGl, MirrorsSwapTheQuadrants) {
    struct Case {
        bool h, v;
        colours expected;
    };
    const Case cases[] = {
        {true, false, {kGreen, kRed, kWhite, kBlue}},
        {false, true, {kBlue, kWhite, kRed, kGreen}},
        {true, true, {kWhite, kBlue, kGreen, kRed}},
    };
    for (const Case& c : cases) {
        ent_texture e;
        Load(e);
        e.mirror_h = c.h;
        e.mirror_v = c.v;
        EXPECT_EQ(Quadrants(Drawn(e)), c.expected) << c.h << c.v;
    }
}

TEST_F(EntTextureGl, CropDrawsOnlyTheSourceRectangleAndCalibKeepsItInPlace) {
    ent_texture e;
    Load(e);
    // The right half: a 20 x 20 quad centred on the position, green over white.
    e.set_crop(20, 0, 40, 20);
    std::vector<uint32_t> pixels = Drawn(e);
    // The samples fall at columns 95 and 104 and rows 55 and 64, inside the cropped quad of 90 to
    // 109 by 50 to 69. Green in both upper ones shows that the red half is gone and not merely
    // covered in part.
    EXPECT_EQ(Quadrants(pixels, 5, 5), (colours{kGreen, kGreen, kWhite, kWhite}));
    EXPECT_EQ(At(pixels, 89, 60), kBlack);
    EXPECT_EQ(At(pixels, 90, 55), kGreen);
    // Calibrated, the half sits where it was in the whole picture.
    e.crop_calib();
    // The crop's centre is at column 30 of the picture and the picture's own at 20, so the entity
    // moves right by 10. Its 20 pixels then cover columns 100 to 119, where the right half was
    // before the crop.
    EXPECT_EQ(e.x, 110);
    pixels = Drawn(e);
    EXPECT_EQ(At(pixels, 99, 55), kBlack);
    EXPECT_EQ(At(pixels, 100, 55), kGreen);
    EXPECT_EQ(At(pixels, 119, 65), kWhite);
    // A mirrored crop mirrors the part it shows.
    e.mirror_v = true;
    pixels = Drawn(e);
    EXPECT_EQ(At(pixels, 110, 55), kWhite);
    EXPECT_EQ(At(pixels, 110, 65), kGreen);
}

TEST_F(EntTextureGl, TurnAndScaleDrawWhereTheHitTestHits) {
    ent_texture e;
    Load(e);
    e.rotation_set(1.5707964f);  // a quarter turn: the red quadrant goes to the top right
    // The turn carries an offset (x, y) to (-y, x). Red's centre at (-10, -5) goes to (5, -10),
    // which is pixel (105, 50), and white's at (10, 5) goes to (95, 70). The box is now 20 wide
    // and 40 high.
    std::vector<uint32_t> pixels = Drawn(e);
    EXPECT_EQ(At(pixels, 105, 50), kRed);
    EXPECT_EQ(At(pixels, 95, 70), kWhite);
    // This point lies on the border of two quadrants after the turn, so either colour may show and
    // the check is just that something was drawn. It is above the unturned box, whose top is row
    // 50, while (85, 60) was inside that box and has now left it.
    EXPECT_NE(At(pixels, 100, 45), kBlack);
    EXPECT_EQ(At(pixels, 85, 60), kBlack);
    EXPECT_TRUE(e.hit_test(100, 45));
    EXPECT_FALSE(e.hit_test(85, 60));

    ent_texture big;
    Load(big);
    big.scale_xy_set(2, 3);
    // Scaled by 2 and 3 the box is 80 x 60, columns 60 to 139 and rows 30 to 89. The drawn corners
    // and the hit test have to agree on it.
    pixels = Drawn(big);
    EXPECT_EQ(At(pixels, 62, 32), kRed);
    EXPECT_EQ(At(pixels, 137, 87), kWhite);
    EXPECT_EQ(At(pixels, 58, 60), kBlack);
    EXPECT_TRUE(big.hit_test(62, 32));
    EXPECT_FALSE(big.hit_test(58, 60));
}

TEST_F(EntTextureGl, TintAlphaAndBlendModes) {
    // A plain picture of (64, 128, 192) over a background of (128, 128, 128).
    Save("plain.png", Plain(10, 10, Bgra(192, 128, 64, 255)));
    const uint32_t grey = 0xFF808080u;
    struct Case {
        const char* what;
        int blend;
        float alpha;
        int red, green, blue;
    };
    // Half alpha mixes evenly: 64 and 128 give 96. Opaque ignores alpha. Additive stops at 255, as
    // 128 + 128 would pass it. Subtractive scales the background by one minus the picture, so red
    // is 128 * (1 - 64 / 255) = 96 and not the plain difference of 64. Multiplicative gives 128 *
    // 64 / 255 = 32.
    const Case cases[] = {
        {"normal", 0, 1, 64, 128, 192},
        {"normal at half alpha", 0, 0.5f, 96, 128, 160},
        {"opaque at half alpha", 1, 0.5f, 64, 128, 192},
        {"additive", 2, 1, 192, 255, 255},
        {"subtractive", 3, 1, 96, 64, 32},
        {"multiplicative", 4, 1, 32, 64, 96},
    };
    for (const Case& c : cases) {
        ent_texture e;
        Load(e, "user:plain.png");
        e.alpha_set(c.alpha);
        e.blend_mode_set(c.blend);
        const uint32_t p = At(Drawn(e, grey), 100, 60);
        // The margin of 2 takes up the default tint of 255/256 and the rounding of the blend.
        EXPECT_NEAR(Channel(p, 16), c.red, 2) << c.what;
        EXPECT_NEAR(Channel(p, 8), c.green, 2) << c.what;
        EXPECT_NEAR(Channel(p, 0), c.blue, 2) << c.what;
    }
    // The packed colour tints: only red is left, at 255/256 of it.
    ent_texture tinted;
    tinted.color = 0xff0000;
    Load(tinted);  // init applies the packed colour
    EXPECT_EQ(tinted.color_rgba.g, 0.0f);
    // White has all channels full, so whatever is missing from this pixel was removed by the tint.
    const uint32_t p = At(Drawn(tinted), 110, 65);  // the white quadrant
    EXPECT_NEAR(Channel(p, 16), 254, 1);
    EXPECT_EQ(Channel(p, 8), 0);
    EXPECT_EQ(Channel(p, 0), 0);
}

// Both ways of asking for no picture, init without a name and load_image with an empty one, leave
// the texture null and the size zero. Drawing in that state has to leave the background untouched.
TEST_F(EntTextureGl, WithoutAFileNameItLoadsAndDrawsNothing) {
    ent_texture e;
    e.init();
    EXPECT_EQ(e.texture, nullptr);
    EXPECT_EQ(e.width, 0);
    EXPECT_EQ(e.height, 0);
    e.load_image("");
    EXPECT_EQ(e.texture, nullptr);
    e.pos_set(100, 60);
    const std::vector<uint32_t> pixels = Drawn(e);
    for (uint32_t p : pixels) {
        // ASSERT ends the loop at the first wrong pixel; EXPECT could report all 24000 of them.
        ASSERT_EQ(p | 0xFF000000u, kBlack);
    }
}

TEST_F(EntTextureGl, AMissingPictureIsLoggedAndDrawsNothing) {
    std::vector<std::string> logged;
    // The sink holds a reference to the local vector, so it must be taken off before the test
    // returns. It comes off right after init, which limits the count below to what loading wrote.
    game_log_console_set(
        [&logged](const KS50::TString& line, int) { logged.push_back(line.CStr()); });
    ent_texture e;
    e.filename = "nothere.png";
    e.init();
    game_log_console_set(nullptr);
    EXPECT_EQ(
        std::count(logged.begin(), logged.end(), "texture_get: File doesn't exists: nothere.png"),
        1);
    EXPECT_EQ(e.texture, nullptr);
    e.pos_set(100, 60);
    for (uint32_t p : Drawn(e)) {
        ASSERT_EQ(p | 0xFF000000u, kBlack);
    }
}

}  // namespace
