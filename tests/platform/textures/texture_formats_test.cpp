/*
 * Checks how texture formats are chosen for a device and how 32-bit pixels are packed into a
 * surface and read back. The choice runs against a recording device that supports just the listed
 * formats. The conversions work on plain memory, with no device: ConvertPixelsToSurface writes a
 * surface whose raw bits are compared, and ExtractSurface turns the same bytes back into pixels.
 */
#include "platform/texture_formats.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/core/image/image_fixture.h"
#include "tests/port/gfx/recording_device.h"

namespace KS50 {
namespace {

using port::gfx::Format;
using testing_images::Bgra;

TEST(TextureFormats, ChoosesTheFirstSupportedOfEachList) {
    port::gfx::test::RecordingDevice device;
    // Each entry pairs a usage with a format, so kFmtA4R4G4B4 needs two entries to serve both as a
    // plain texture and as a render target.
    device.supportedFormats = {{0, Format(kFmtA4R4G4B4)},
                               {port::gfx::usage::RenderTarget, Format(kFmtA4R4G4B4)},
                               {0, Format(kFmtR5G6B5)},
                               {0, Format(kFmtA2R10G10B10)}};
    TTextureFormats formats;
    ASSERT_TRUE(ChooseTextureFormats(device, formats));
    EXPECT_EQ(formats.alpha, kFmtA4R4G4B4);
    EXPECT_EQ(formats.renderTarget, kFmtA4R4G4B4);
    EXPECT_EQ(formats.opaque, kFmtR5G6B5);

    // No render-target format: the device is refused.
    device.supportedFormats = {{0, Format(kFmtA8R8G8B8)}, {0, Format(kFmtX8R8G8B8)}};
    EXPECT_FALSE(ChooseTextureFormats(device, formats));
}

TEST(TextureFormats, ConversionKeepsTheTopBitsOfEachChannel) {
    struct Case {
        std::uint32_t format;
        bool alpha;
        std::uint32_t source;
        std::uint32_t stored;  // the surface's pixel
        std::uint32_t readBack;
    };
    // In the first case blue 0xFF keeps 5 bits (0x1F), green 0x84 keeps 6 (0x21) and red 0x47
    // keeps 5 (0x08), which pack to 0x443F. Reading back shifts them up again and leaves the lost
    // low bits zero, so blue returns as 0xF8. Without alpha, a format that has alpha bits gets
    // them all set, as in 0xF321, the unused byte of kFmtX8R8G8B8 stays zero, and the pixel reads
    // back opaque.
    const Case cases[] = {
        {kFmtR5G6B5, false, Bgra(0xFF, 0x84, 0x47, 0x10), 0x443F, Bgra(0xF8, 0x84, 0x40, 0xFF)},
        {kFmtA4R4G4B4, true, Bgra(0x1F, 0x2F, 0x3F, 0x4F), 0x4321, Bgra(0x10, 0x20, 0x30, 0x40)},
        {kFmtA4R4G4B4, false, Bgra(0x1F, 0x2F, 0x3F, 0x4F), 0xF321, Bgra(0x10, 0x20, 0x30, 0xFF)},
        {kFmtA1R5G5B5, true, Bgra(0xFF, 0x00, 0xFF, 0x80), 0xFC1F, Bgra(0xF8, 0x00, 0xF8, 0x80)},
        {kFmtX8R8G8B8, false, Bgra(1, 2, 3, 4), 0x00030201, Bgra(1, 2, 3, 0xFF)},
        {kFmtA8B8G8R8, true, Bgra(1, 2, 3, 4), 0x04010203, Bgra(1, 2, 3, 4)},
        {kFmtR8G8B8, false, Bgra(1, 2, 3, 4), 0x030201, Bgra(1, 2, 3, 0xFF)},
    };
    for (const Case& c : cases) {
        const TFormatMasks masks = GetFormatMasks(c.format);
        // The pixel size in bytes, which is also the pitch of this one-pixel surface: 2 for the
        // 16-bit formats, 3 for kFmtR8G8B8, 4 for the 32-bit ones.
        const int bytes = masks.bits <= 16 ? 2 : masks.bits / 8;
        std::vector<std::uint8_t> surface(bytes, 0);
        ASSERT_TRUE(ConvertPixelsToSurface({surface.data(), bytes}, {c.format, 1, 1}, 1, 1, c.alpha,
                                           &c.source));
        std::uint32_t stored = 0;
        // Copies the low bytes on a little-endian machine; for a 3-byte pixel the top byte keeps
        // its zero.
        std::memcpy(&stored, surface.data(), bytes);
        EXPECT_EQ(stored, c.stored) << "format " << c.format;
        std::uint32_t back = 0;
        ASSERT_TRUE(ExtractSurface(c.format, 1, 1, c.alpha, &back, {surface.data(), bytes}));
        EXPECT_EQ(back, c.readBack) << "format " << c.format;
    }
}

TEST(TextureFormats, SmallerImagesRepeatTheirLastColumnAndRow) {
    // A 3 x 2 image in a 5 x 4 surface of 16-bit pixels.
    const std::uint32_t image[6] = {Bgra(0, 0, 0x08, 0), Bgra(0, 0, 0x10, 0), Bgra(0, 0, 0x18, 0),
                                    Bgra(0, 0, 0x20, 0), Bgra(0, 0, 0x28, 0), Bgra(0, 0, 0x30, 0)};
    // The filler shows which pixels were left alone. The pitch passed below is in bytes: 5 pixels
    // of 2 bytes make 10.
    std::vector<std::uint16_t> surface(5 * 4, 0xAAAA);
    ASSERT_TRUE(ConvertPixelsToSurface({reinterpret_cast<std::uint8_t*>(surface.data()), 10},
                                       {kFmtR5G6B5, 5, 4}, 3, 2, false, image));
    // Red sits in the top five bits: 0x08 becomes 1, stored as 1 << 11 = 0x0800.
    const std::uint16_t red[6] = {0x0800, 0x1000, 0x1800, 0x2000, 0x2800, 0x3000};
    // The repeat is one column and one row wide, however much larger the surface is, and the extra
    // row has the extra column too.
    const std::vector<std::uint16_t> expected = {
        red[0], red[1], red[2], red[2], 0xAAAA,  // row 0 with its extra column
        red[3], red[4], red[5], red[5], 0xAAAA,  // row 1
        red[3], red[4], red[5], red[5], 0xAAAA,  // row 1 once more
        0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA,  // untouched
    };
    EXPECT_EQ(surface, expected);
}

TEST(TextureFormats, UnknownFormatsConvertNothingAndFailToRead) {
    std::uint32_t pixel = 0x12345678;
    std::uint8_t surface[4] = {1, 2, 3, 4};
    // Writing an unknown format counts as success though the surface stays as it was, so a caller
    // cannot learn from the result that nothing was converted; reading one returns false.
    EXPECT_TRUE(ConvertPixelsToSurface({surface, 4}, {kFmtA8R3G3B2, 1, 1}, 1, 1, true, &pixel));
    EXPECT_EQ(surface[0], 1);
    EXPECT_FALSE(ExtractSurface(kFmtA8R3G3B2, 1, 1, true, &pixel, {surface, 4}));
}

}  // namespace
}  // namespace KS50
