/*
 * Checks the PNG, JPEG and JPEG 2000 loaders and the PNG and JPEG savers against small images made
 * in memory. A test puts a file in the fixture's user folder, through a saver or straight to disk,
 * then loads it by its "user:" name into a TDecoded, which frees the buffer with the function that
 * matches the loader. Pixels are compared as 32-bit values in the layout Bgra packs. Damaged files
 * and impossible sizes must come back as a false result, and one test runs loads and saves on two
 * threads at once.
 */
#include "core/image/image_files.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "tests/core/image/image_fixture.h"

namespace KS50 {
namespace {

using testing_images::Bgra;
using testing_images::Channel;
using testing_images::MakeGradient;
using testing_images::TImage;

// Owns a decoded buffer and frees it with the reader's own release function.
struct TDecoded {
    std::uint8_t* pixels = nullptr;
    void (*release)(std::uint8_t*) = nullptr;
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    // A failed load that leaves pixels null needs no release. One object can hold one successful
    // load, since a second would overwrite the pointer before the first buffer was freed.
    ~TDecoded() {
        if (pixels != nullptr) {
            release(pixels);
        }
    }
    // Rows are taken as tightly packed, four bytes a pixel: with width 16, pixel (10, 3) starts at
    // byte (3 * 16 + 10) * 4 = 232. The memcpy avoids reading the byte buffer through a wider
    // pointer type.
    std::uint32_t At(int x, int y) const {
        std::uint32_t value;
        std::memcpy(&value, pixels + (std::size_t(y) * width + x) * 4, 4);
        return value;
    }
};

bool LoadPng(const char* name, TDecoded& out) {
    // Set before the load, so the destructor has its function as soon as pixels can be non-null.
    out.release = FreePngPixels;
    return LoadPngImage(name, &out.pixels, &out.width, &out.height, &out.hasAlpha);
}
bool LoadJpeg(const char* name, TDecoded& out) {
    out.release = FreeJpegPixels;
    // JPEG reports no alpha, so hasAlpha keeps its default of false.
    return LoadJpegImage(name, &out.pixels, &out.width, &out.height);
}
bool LoadJp2(const char* name, TDecoded& out) {
    out.release = FreeJp2Pixels;
    return LoadJp2Image(name, &out.pixels, &out.width, &out.height, &out.hasAlpha);
}

class ImageFilesTest : public testing_images::TImageFolder {
protected:
    // A PNG of any colour type and depth, made with libpng straight to disk. Samples are given
    // per pixel as the file stores them (one to four channels).
    void WriteRawPng(const std::string& name, int width, int height, int colorType, int depth,
                     const std::vector<std::uint8_t>& rowData, bool withTransparentIndex0,
                     int paletteSize = 0) {
        FILE* file = std::fopen(UserPath(name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, file);
        png_set_IHDR(png, info, width, height, depth, colorType, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        std::vector<png_color> palette(paletteSize);
        for (int i = 0; i < paletteSize; ++i) {
            // Entry i is red 10i, green 20i, blue 30i, so entry 2 is (20, 40, 60) and must decode
            // as Bgra(60, 40, 20, 255).
            palette[i] = {png_byte(i * 10), png_byte(i * 20), png_byte(i * 30)};
        }
        if (paletteSize > 0) {
            png_set_PLTE(png, info, palette.data(), paletteSize);
        }
        // Index 0 of a palette, or the grey level 7, is the transparent colour.
        png_byte transparent = 0;
        // The last field is the grey level; the colour fields before it stay zero because the key
        // is used with grey images here.
        png_color_16 transparentColour = {0, 0, 0, 0, 7};
        if (withTransparentIndex0 && colorType == PNG_COLOR_TYPE_PALETTE) {
            // One alpha value covers index 0 only; palette entries beyond the end of the list stay
            // opaque.
            png_set_tRNS(png, info, &transparent, 1, nullptr);
        } else if (withTransparentIndex0) {
            png_set_tRNS(png, info, nullptr, 0, &transparentColour);
        }
        png_write_info(png, info);
        // The row length comes from the data itself, so rowData must hold exactly height rows of
        // equal length. Two 16-bit RGB pixels in one row, for example, take 12 bytes.
        const std::size_t rowBytes = rowData.size() / height;
        for (int y = 0; y < height; ++y) {
            png_write_row(png, const_cast<png_bytep>(rowData.data() + rowBytes * y));
        }
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        // libpng does not close a file handed to png_init_io. Closing it here flushes the last
        // bytes before a test loads the file.
        std::fclose(file);
    }

    // Saves a gradient as JPEG through our writer and gives the file's bytes.
    std::string JpegBytes(const std::string& name, float quality, int side = 32) {
        const TImage image = MakeGradient(side, side);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // method returns a string. The saver takes the "user:" name, while ReadUserFile takes the
        // bare one.
        EXPECT_TRUE(SaveJpegImage(TString(("user:" + name).c_str()), quality, side, side, side * 4,
                                  image.Bytes()));
        return ReadUserFile(name);
    }
};

TEST_F(ImageFilesTest, PngRoundTripKeepsEveryByte) {
    TImage image = MakeGradient(37, 19);
    // A padded row length: the writer must step by it, not by width x 4.
    const int rowBytes = 40 * 4;
    // Each row is 160 bytes, 148 of pixels and 12 of 0xEE filler. A writer stepping by 148 would
    // pull filler into the picture from the second row on.
    std::vector<std::uint8_t> padded(rowBytes * 19, 0xEE);
    for (int y = 0; y < 19; ++y) {
        std::memcpy(&padded[y * rowBytes], &image.pixels[y * 37], 37 * 4);
    }
    ASSERT_TRUE(SavePngImage("user:round.png", 37, 19, rowBytes, padded.data()));
    TDecoded decoded;
    ASSERT_TRUE(LoadPng("user:round.png", decoded));
    ASSERT_EQ(decoded.width, 37);
    ASSERT_EQ(decoded.height, 19);
    EXPECT_TRUE(decoded.hasAlpha);
    for (int y = 0; y < 19; ++y) {
        for (int x = 0; x < 37; ++x) {
            // The comparison is exact and includes alpha. Column 0 has alpha 0, so the colour
            // under fully transparent pixels must survive too.
            ASSERT_EQ(decoded.At(x, y), image.At(x, y)) << x << "," << y;
        }
    }
}

TEST_F(ImageFilesTest, PngKindsBecomeEightBitBgra) {
    // 2 x 1 images: pixel 0 and pixel 1 as stored, and what must come out.
    struct Case {
        const char* what;
        int colorType;
        int depth;
        std::vector<std::uint8_t> row;
        bool transparentIndex0;
        int paletteSize;
        bool hasAlpha;
        std::uint32_t pixel0, pixel1;
    };
    // The row bytes are in file order, red first, while Bgra takes blue first. In the 16-bit case
    // the high byte comes first: 10, 1 is 2561, which gives 10 whether the low byte is dropped or
    // the value is divided by 257 and rounded.
    const Case cases[] = {
        {"rgb",
         PNG_COLOR_TYPE_RGB,
         8,
         {10, 20, 30, 40, 50, 60},
         false,
         0,
         false,
         Bgra(30, 20, 10, 255),
         Bgra(60, 50, 40, 255)},
        {"rgb 16-bit",
         PNG_COLOR_TYPE_RGB,
         16,
         {10, 1, 20, 2, 30, 3, 40, 4, 50, 5, 60, 6},
         false,
         0,
         false,
         Bgra(30, 20, 10, 255),
         Bgra(60, 50, 40, 255)},
        {"grey",
         PNG_COLOR_TYPE_GRAY,
         8,
         {7, 200},
         false,
         0,
         false,
         Bgra(7, 7, 7, 255),
         Bgra(200, 200, 200, 255)},
        // A transparent colour makes an alpha channel whatever the colour type.
        {"grey with transparency",
         PNG_COLOR_TYPE_GRAY,
         8,
         {7, 200},
         true,
         0,
         true,
         Bgra(7, 7, 7, 0),
         Bgra(200, 200, 200, 255)},
        {"grey alpha",
         PNG_COLOR_TYPE_GRAY_ALPHA,
         8,
         {7, 100, 200, 0},
         false,
         0,
         true,
         Bgra(7, 7, 7, 100),
         Bgra(200, 200, 200, 0)},
        {"palette with transparency",
         PNG_COLOR_TYPE_PALETTE,
         8,
         {0, 2},
         true,
         3,
         true,
         Bgra(0, 0, 0, 0),
         Bgra(60, 40, 20, 255)},
        {"palette",
         PNG_COLOR_TYPE_PALETTE,
         8,
         {1, 2},
         false,
         3,
         false,
         Bgra(30, 20, 10, 255),
         Bgra(60, 40, 20, 255)},
    };
    for (const Case& c : cases) {
        // The cases share one file name, so each write replaces the file of the case before.
        WriteRawPng("kind.png", 2, 1, c.colorType, c.depth, c.row, c.transparentIndex0,
                    c.paletteSize);
        TDecoded decoded;
        ASSERT_TRUE(LoadPng("user:kind.png", decoded)) << c.what;
        EXPECT_EQ(decoded.hasAlpha, c.hasAlpha) << c.what;
        EXPECT_EQ(decoded.At(0, 0), c.pixel0) << c.what;
        EXPECT_EQ(decoded.At(1, 0), c.pixel1) << c.what;
    }
}

// A PNG header claiming a size, with correct checksums, and nothing else of use.
std::string PngClaiming(std::uint32_t width, std::uint32_t height) {
    std::string bytes("\x89PNG\r\n\x1a\n", 8);
    std::string chunk("IHDR", 4);
    for (std::uint32_t value : {width, height}) {
        // PNG stores integers with the high byte first: 100000 is written as 00 01 86 A0.
        for (int shift = 24; shift >= 0; shift -= 8) {
            chunk += char(value >> shift & 0xFF);
        }
    }
    // Depth 8, colour type 6 (RGB with alpha), then compression, filter and interlace methods 0.
    // The explicit length keeps the zero bytes, which would otherwise end the string.
    chunk += std::string("\x08\x06\x00\x00\x00", 5);
    // A PNG checksum covers the chunk type and its data but not the length field, so the length 13
    // (4 + 4 + 5) is put in front only afterwards.
    const std::uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), chunk.size());
    bytes += std::string("\x00\x00\x00\x0d", 4) + chunk;
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes += char(crc >> shift & 0xFF);
    }
    return bytes;
}

TEST_F(ImageFilesTest, BadFilesFailWithoutAnything) {
    const std::string jpeg = JpegBytes("good.jpg", 0.8f);
    // The SOF0 marker's height and width fields patched to claim 40000 x 40000.
    std::string hugeJpeg = jpeg;
    // After the two marker bytes come two of segment length and one of precision, so height and
    // width start at offset 5. 0x9C40 is 40000.
    const std::size_t sof = hugeJpeg.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    hugeJpeg.replace(sof + 5, 4, std::string("\x9C\x40\x9C\x40", 4));
    struct Case {
        const char* name;
        std::string bytes;
        bool (*load)(const char*, TDecoded&);
    };
    const Case cases[] = {
        {"user:text.png", "this is not a png at all", LoadPng},
        {"user:short.png", "\x89PN", LoadPng},
        {"user:huge.png", PngClaiming(100000, 100000), LoadPng},
        {"user:cut.png", PngClaiming(4, 4), LoadPng},
        {"user:text.jpg", std::string("\xFF\xD8garbage garbage", 17), LoadJpeg},
        {"user:huge.jpg", hugeJpeg, LoadJpeg},
        {"user:text.jp2", "not a jpeg 2000 image", LoadJp2},
        {"user:cut.jp2", std::string("\xFF\x4F\xFF\x51\x00", 5), LoadJp2},
        {"user:missing.png", "", nullptr},
    };
    for (const Case& c : cases) {
        // A null loader marks the file that is never written; all three loaders must refuse the
        // missing name.
        if (c.load == nullptr) {
            TDecoded decoded;
            EXPECT_FALSE(LoadPng(c.name, decoded));
            EXPECT_FALSE(LoadJpeg(c.name, decoded));
            EXPECT_FALSE(LoadJp2(c.name, decoded));
            continue;
        }
        // Drops the five characters of "user:", since WriteUserFile wants the name inside the
        // folder.
        WriteUserFile(std::string(c.name).substr(5), c.bytes);
        TDecoded decoded;
        EXPECT_FALSE(c.load(c.name, decoded)) << c.name;
        EXPECT_EQ(decoded.pixels, nullptr) << c.name;
    }
}

TEST_F(ImageFilesTest, PngReadsAndWritesOnTwoThreadsKeepTheirOwnErrors) {
    // Loads (good and bad files alternately) on one thread while another saves: an error on
    // one side must never land in the other's call.
    const TImage image = MakeGradient(64, 64);
    ASSERT_TRUE(SavePngImage("user:good.png", 64, 64, 64 * 4, image.Bytes()));
    const std::string good = ReadUserFile("good.png");
    WriteUserFile("cut.png", good.substr(0, good.size() / 2));
    // Both threads count into this instead of asserting on the spot, and the total is checked once
    // they are done.
    std::atomic<int> wrong{0};
    std::thread loader([&] {
        for (int i = 0; i < 40; ++i) {
            TDecoded decoded;
            const bool bad = (i % 2) == 1;
            // Equality means the wrong outcome: a cut file that loaded (true == true) or a good
            // one that failed (false == false).
            if (LoadPng(bad ? "user:cut.png" : "user:good.png", decoded) == bad) {
                ++wrong;
            }
        }
    });
    for (int i = 0; i < 40; ++i) {
        // Four names are rewritten in turn, none of them a file the loader thread reads, so the
        // threads share no file.
        const std::string name = "user:saved" + std::to_string(i % 4) + ".png";
        if (!SavePngImage(name.c_str(), 64, 64, 64 * 4, image.Bytes())) {
            ++wrong;
        }
    }
    // The thread uses locals of this test by reference, so it must end before they go away and
    // before the total is read.
    loader.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(ImageFilesTest, JpegRoundTripIsClose) {
    const TImage image = MakeGradient(64, 48);
    ASSERT_TRUE(SaveJpegImage("user:round.jpg", 0.95f, 64, 48, 64 * 4, image.Bytes()));
    TDecoded decoded;
    ASSERT_TRUE(LoadJpeg("user:round.jpg", decoded));
    ASSERT_EQ(decoded.width, 64);
    ASSERT_EQ(decoded.height, 48);
    int worst = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Only the three colours may drift. JPEG stores no alpha, so the gradient's varying
            // alpha is lost and each pixel must come back opaque.
            for (int channel = 0; channel < 3; ++channel) {
                worst = std::max(worst, std::abs(Channel(decoded.At(x, y), channel) -
                                                 Channel(image.At(x, y), channel)));
            }
            ASSERT_EQ(Channel(decoded.At(x, y), 3), 255);
        }
    }
    EXPECT_LE(worst, 8);
}

TEST_F(ImageFilesTest, JpegQualityIsTruncatedToAPercentage) {
    // 0.755 gives 75 when cut, where rounding would give 76.
    EXPECT_EQ(JpegBytes("a.jpg", 0.755f), JpegBytes("b.jpg", 0.75f));
    // The float nearest 0.9 is slightly below it, so 0.9f cuts to 89, the same as 0.895f. The
    // product must keep more than float precision: rounded to a float it would be exactly 90 and
    // the files would differ.
    EXPECT_EQ(JpegBytes("c.jpg", 0.9f), JpegBytes("d.jpg", 0.895f));
    EXPECT_NE(JpegBytes("e.jpg", 0.9f), JpegBytes("f.jpg", 0.91f));
}

TEST_F(ImageFilesTest, EmptyJpegFailsWithTheLibrarysMessage) {
    WriteUserFile("empty.jpg", "");
    TDecoded decoded;
    EXPECT_FALSE(LoadJpeg("user:empty.jpg", decoded));
    // The text is libjpeg's own, so the library's message has to reach the log file, not just a
    // false result.
    EXPECT_NE(LogText().find("Empty input file"), std::string::npos) << LogText();
}

TEST_F(ImageFilesTest, TruncatedJpegStillLoads) {
    // Large enough that the cut falls in the picture data, not in the headers.
    const std::string whole = JpegBytes("whole.jpg", 0.9f, 256);
    // Unlike an empty file, a premature end is only a warning to libjpeg, which fills in the
    // missing part. Hence only the size is checked, not the pixels.
    WriteUserFile("half.jpg", whole.substr(0, whole.size() * 2 / 3));
    TDecoded decoded;
    ASSERT_TRUE(LoadJpeg("user:half.jpg", decoded));
    EXPECT_EQ(decoded.width, 256);
}

TEST_F(ImageFilesTest, JpegWriteErrorIsAFalseResult) {
    // Wider than JPEG allows: the library raises its error inside the write.
    std::vector<std::uint8_t> row(70000 * 4, 0x80);
    EXPECT_FALSE(SaveJpegImage("user:wide.jpg", 0.8f, 70000, 1, 70000 * 4, row.data()));
    EXPECT_FALSE(SaveJpegImage("user:x.jpg", 0.8f, 1, 1, 4, nullptr));
}

// Saves refuse pixels that cannot describe the image before reading a byte of them. A width
// whose row length wraps past the int range must not pass for a short row.
TEST_F(ImageFilesTest, SavesRefuseRowsThatCannotHoldTheImage) {
    const std::vector<std::uint8_t> pixel(4, 0x80);
    const struct {
        int width, height, rowBytes;
        const std::uint8_t* pixels;
    } cases[] = {
        {1, 1, 4, nullptr},      {0, 1, 4, pixel.data()},       {1, 0, 4, pixel.data()},
        {2, 1, 4, pixel.data()}, {1 << 30, 1, 0, pixel.data()}, {0x40000001, 1, 4, pixel.data()},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(SavePngImage("user:bad.png", c.width, c.height, c.rowBytes, c.pixels))
            << c.width << " x " << c.height << " rows of " << c.rowBytes;
        EXPECT_FALSE(SaveJpegImage("user:bad.jpg", 0.8f, c.width, c.height, c.rowBytes, c.pixels))
            << c.width << " x " << c.height << " rows of " << c.rowBytes;
    }
    // The same pixel with a true size is saved, which shows the refusals came from the arguments
    // and not from the folder.
    EXPECT_TRUE(SavePngImage("user:good.png", 1, 1, 4, pixel.data()));
}

TEST_F(ImageFilesTest, Jp2FilesAndCodeStreamsDecode) {
    struct Case {
        const char* what;
        OPJ_CODEC_FORMAT format;
        int components;
        int precision;
        OPJ_COLOR_SPACE space;
        bool hasAlpha;
        std::uint32_t pixel10_3;  // the pixel at x 10, y 3
    };
    // Samples: component c at (x, y) is (x * 8 + c * 16 + y) scaled to the precision.
    static int precision;
    // WriteJp2 takes a plain function pointer, so the lambda cannot capture; it reads the
    // precision from the static variable instead. At (10, 3) components 0 to 3 give 83, 99, 115
    // and 131, with red first.
    auto sample = [](int c, int x, int y) {
        return ((x * 8 + c * 16 + y) & 0xFF) << (precision - 8);
    };
    const Case cases[] = {
        {"rgb jp2", OPJ_CODEC_JP2, 3, 8, OPJ_CLRSPC_SRGB, false, Bgra(115, 99, 83, 255)},
        {"rgba jp2", OPJ_CODEC_JP2, 4, 8, OPJ_CLRSPC_SRGB, true, Bgra(115, 99, 83, 131)},
        {"grey jp2", OPJ_CODEC_JP2, 1, 8, OPJ_CLRSPC_GRAY, false, Bgra(83, 83, 83, 255)},
        {"grey 12-bit", OPJ_CODEC_JP2, 1, 12, OPJ_CLRSPC_GRAY, false, Bgra(83, 83, 83, 255)},
        {"rgb code stream", OPJ_CODEC_J2K, 3, 8, OPJ_CLRSPC_SRGB, false, Bgra(115, 99, 83, 255)},
    };
    for (const Case& c : cases) {
        // Must be set before WriteJp2 calls sample. At 12 bits 83 is stored as 83 << 4 = 1328, and
        // the loader has to bring it back to 83.
        precision = c.precision;
        // The raw code stream is saved under the same .jp2 name, so the name cannot tell the
        // loader which format it has.
        testing_images::WriteJp2(UserPath("image.jp2"), c.format, 16, 8, c.components, c.precision,
                                 c.space, sample);
        TDecoded decoded;
        ASSERT_TRUE(LoadJp2("user:image.jp2", decoded)) << c.what;
        EXPECT_EQ(decoded.width, 16) << c.what;
        EXPECT_EQ(decoded.height, 8) << c.what;
        EXPECT_EQ(decoded.hasAlpha, c.hasAlpha) << c.what;
        EXPECT_EQ(decoded.At(10, 3), c.pixel10_3) << c.what;
    }
}

}  // namespace
}  // namespace KS50
