// A picture of the frame about to be presented, written where the player's files go: its size,
// its rows top to bottom and its colours must be those of the back buffer.
#include "platform/frame_capture.h"

#include <cstdlib>
#include <filesystem>

#include "platform/platform.h"
#include "core/image/image_files.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/port/gfx/gl_fixture.h"

namespace KS50::test {
namespace {

// Mesa's shader disk cache thread upsets the leak check at exit (see the renderer tests).
const bool kNoShaderDiskCache = setenv("MESA_SHADER_CACHE_DISABLE", "true", 0) == 0;

using port::gfx::test::Argb;

class FrameCaptureTest : public port::gfx::test::GlDeviceTest {};

TEST_F(FrameCaptureTest, WritesTheBackBufferAsAnOpaquePngInTheUserFolder) {
    TScratchAssets user;
    SetFileSystemFolders(user.Path().c_str(), "", "");
    namespace clear = port::gfx::clear;
    // Top half blue-green, bottom half red, so a picture upside down shows.
    const port::gfx::Rect top{0, 0, int(kWidth), int(kHeight) / 2};
    const port::gfx::Rect bottom{0, int(kHeight) / 2, int(kWidth), int(kHeight)};
    ASSERT_EQ(device_->Clear(1, &top, clear::Target, Argb(0, 20, 140, 200), 1.0f, 0),
              port::gfx::Result::Ok);
    ASSERT_EQ(device_->Clear(1, &bottom, clear::Target, Argb(0, 230, 40, 10), 1.0f, 0),
              port::gfx::Result::Ok);

    EXPECT_EQ(CaptureFileName("hall"), TString("user:hall.png"));
    ASSERT_TRUE(CaptureBackBuffer(*device_, kWidth, kHeight, CaptureFileName("hall")));
    ASSERT_TRUE(std::filesystem::exists(user.File("hall.png")));

    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    ASSERT_TRUE(LoadPngImage("user:hall.png", &pixels, &width, &height, &hasAlpha));
    EXPECT_EQ(width, int(kWidth));
    EXPECT_EQ(height, int(kHeight));
    // Blue, green, red, alpha per pixel.
    auto at = [&](int x, int y) { return pixels + (size_t(y) * size_t(width) + size_t(x)) * 4; };
    const uint8_t* upper = at(10, 5);
    EXPECT_EQ(upper[0], 200);
    EXPECT_EQ(upper[1], 140);
    EXPECT_EQ(upper[2], 20);
    EXPECT_EQ(upper[3], 255);
    const uint8_t* lower = at(50, int(kHeight) - 3);
    EXPECT_EQ(lower[0], 10);
    EXPECT_EQ(lower[1], 40);
    EXPECT_EQ(lower[2], 230);
    EXPECT_EQ(lower[3], 255);
    FreePngPixels(pixels);
    SetFileSystemFolders("", "", "");
}

TEST_F(FrameCaptureTest, AWrongSizeIsRefusedWithoutAFile) {
    TScratchAssets user;
    SetFileSystemFolders(user.Path().c_str(), "", "");
    EXPECT_FALSE(CaptureBackBuffer(*device_, kWidth + 1, kHeight, CaptureFileName("odd")));
    EXPECT_FALSE(std::filesystem::exists(user.File("odd.png")));
    SetFileSystemFolders("", "", "");
}

// The reader keeps one copy from frame to frame: each read shows that frame, not an earlier one.
TEST_F(FrameCaptureTest, TheReaderShowsEachFramesPixelsAndNothingOutsideIt) {
    namespace clear = port::gfx::clear;
    TBackBufferReader reader;
    uint32_t xrgb = 0;
    EXPECT_FALSE(reader.Pixel(0, 0, &xrgb)) << "nothing read yet";
    EXPECT_FALSE(reader.Save(CaptureFileName("unread")));
    for (const uint32_t colour : {Argb(0, 20, 140, 200), Argb(0, 230, 40, 10)}) {
        ASSERT_EQ(device_->Clear(0, nullptr, clear::Target, colour, 1.0f, 0),
                  port::gfx::Result::Ok);
        ASSERT_TRUE(reader.Read(*device_, kWidth, kHeight));
        ASSERT_TRUE(reader.Pixel(int(kWidth) - 1, int(kHeight) - 1, &xrgb));
        EXPECT_EQ(xrgb & 0xFFFFFFu, colour & 0xFFFFFFu);
    }
    EXPECT_FALSE(reader.Pixel(-1, 0, &xrgb));
    EXPECT_FALSE(reader.Pixel(0, int(kHeight), &xrgb));
    EXPECT_FALSE(reader.Read(*device_, kWidth + 1, kHeight));
    EXPECT_FALSE(reader.Pixel(0, 0, &xrgb)) << "a failed read leaves none";
}

}  // namespace
}  // namespace KS50::test
