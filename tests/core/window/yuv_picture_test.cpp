// Y'CbCr to RGB: the integer form's exact values, where each pixel takes its samples from
// (offsets, subsampling, rows running either way), both paths giving the same bytes, and
// pictures that would read outside their planes.
#include "core/window/yuv_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace KS50 {
namespace {

TEST(YuvToPixelTest, ExactIntegerBt601VideoRange) {
    struct Case {
        int y, cb, cr;
        std::uint32_t pixel;
    } cases[] = {
        {126, 128, 128, 0xFF808080u},  // (298 x 110 + 128) >> 8 = 128
        {16, 128, 128, 0xFF000000u},   // video black
        {235, 128, 128, 0xFFFFFFFFu},  // video white
        {0, 128, 128, 0xFF000000u},    // below black clamps
        {255, 128, 128, 0xFFFFFFFFu},  // above white clamps
        {81, 90, 240, 0xFFFF0000u},    // red: green sums to 2 (>> 8 = 0), blue to -110 (clamped)
        {145, 54, 34, 0xFF00FF01u},    // green; blue sums to 386, so 1
        {41, 240, 110, 0xFF0000FFu},   // blue
        {100, 150, 60, 0xFF00908Eu},   // red sums to -2652: the shift rounds down, clamped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "," << c.cb << "," << c.cr);
        EXPECT_EQ(YuvToPixel(c.y, c.cb, c.cr), c.pixel) << std::hex << YuvToPixel(c.y, c.cb, c.cr);
    }
}

// Random planes of a frame, stored with rows running down or up in memory.
struct Frame {
    Frame(int width, int height, int shiftX, int shiftY, bool upwards, unsigned seed) {
        std::mt19937 random(seed);
        picture.chromaShiftX = shiftX;
        picture.chromaShiftY = shiftY;
        for (int p = 0; p < 3; ++p) {
            const int w = p == 0 ? width : (width + shiftX) >> shiftX;
            const int h = p == 0 ? height : (height + shiftY) >> shiftY;
            const int stride = w + 5;  // room past each row that no pixel may use
            bytes[p].resize(size_t(stride) * size_t(h));
            for (auto& b : bytes[p]) {
                b = std::uint8_t(random());
            }
            picture.planeWidths[p] = w;
            picture.planeHeights[p] = h;
            picture.strides[p] = upwards ? -stride : stride;
            picture.planes[p] =
                upwards ? bytes[p].data() + size_t(stride) * size_t(h - 1) : bytes[p].data();
        }
    }

    int Sample(int plane, int x, int y) const {
        return picture.planes[plane][y * picture.strides[plane] + x];
    }

    // The pixel at picture (x, y), worked out sample by sample.
    std::uint32_t Expected(int x, int y) const {
        const int fx = picture.pictureX + x;
        const int fy = picture.pictureY + y;
        const int cx = fx >> picture.chromaShiftX;
        const int cy = fy >> picture.chromaShiftY;
        return YuvToPixel(Sample(0, fx, fy), Sample(1, cx, cy), Sample(2, cx, cy));
    }

    TYuvPicture picture;
    std::vector<std::uint8_t> bytes[3];
};

TEST(ConvertYuvPictureTest, BothPathsTakeEachSampleWhereTheFormatPutsIt) {
    struct Case {
        int shiftX, shiftY;
        int frameWidth, frameHeight;
        int x, y, width, height;
        bool upwards;
    } cases[] = {
        {1, 1, 64, 48, 0, 0, 64, 48, false},  // 4:2:0, picture fills the frame
        {1, 1, 64, 48, 0, 0, 64, 48, true},   // rows stored bottom-up
        {1, 1, 64, 48, 17, 9, 37, 23, true},  // odd offset and size
        {1, 0, 48, 32, 3, 2, 41, 29, false},  // 4:2:2
        {0, 0, 48, 32, 5, 1, 35, 30, true},   // 4:4:4
        {1, 1, 16, 16, 1, 1, 7, 3, false},    // narrower than one vector step
        {1, 1, 80, 16, 2, 0, 75, 16, false},  // odd width after an even offset
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "shift " << c.shiftX << c.shiftY << " offset " << c.x << "," << c.y
                     << " size " << c.width << "x" << c.height << (c.upwards ? " upwards" : ""));
        Frame frame(c.frameWidth, c.frameHeight, c.shiftX, c.shiftY, c.upwards, seed++);
        frame.picture.pictureX = c.x;
        frame.picture.pictureY = c.y;
        frame.picture.pictureWidth = c.width;
        frame.picture.pictureHeight = c.height;
        const int pitch = c.width + 3;
        std::vector<std::uint32_t> scalar(size_t(pitch) * c.height, 0x12345678u);
        std::vector<std::uint32_t> vector = scalar;
        ASSERT_TRUE(ConvertYuvPicture(frame.picture, scalar.data(), pitch, TYuvPath::kScalar));
        ASSERT_TRUE(ConvertYuvPicture(frame.picture, vector.data(), pitch, TYuvPath::kVector));
        EXPECT_EQ(scalar, vector);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                ASSERT_EQ(scalar[size_t(y) * pitch + x], frame.Expected(x, y)) << x << "," << y;
            }
            EXPECT_EQ(scalar[size_t(y) * pitch + c.width], 0x12345678u);  // past the row
        }
    }
}

TEST(ConvertYuvPictureTest, EveryColourComesOutTheSameOnBothPaths) {
    // All 2^24 inputs through both paths, one luma row per (Cb, Cr) pair, 4:4:4.
    std::vector<std::uint8_t> luma(256), cb(256), cr(256);
    for (int i = 0; i < 256; ++i) {
        luma[i] = std::uint8_t(i);
    }
    TYuvPicture picture;
    for (int p = 0; p < 3; ++p) {
        picture.planeWidths[p] = 256;
        picture.planeHeights[p] = 1;
        picture.strides[p] = 256;
    }
    picture.planes[0] = luma.data();
    picture.planes[1] = cb.data();
    picture.planes[2] = cr.data();
    picture.pictureWidth = 256;
    picture.pictureHeight = 1;
    std::vector<std::uint32_t> scalar(256), vector(256);
    int mismatches = 0;
    for (int u = 0; u < 256; ++u) {
        for (int v = 0; v < 256; ++v) {
            std::fill(cb.begin(), cb.end(), std::uint8_t(u));
            std::fill(cr.begin(), cr.end(), std::uint8_t(v));
            ConvertYuvPicture(picture, scalar.data(), 256, TYuvPath::kScalar);
            ConvertYuvPicture(picture, vector.data(), 256, TYuvPath::kVector);
            mismatches += scalar != vector;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(ConvertYuvPictureTest, APictureReachingOutsideItsPlanesWritesNothing) {
    auto valid = [](Frame& frame) {
        frame.picture.pictureX = 2;
        frame.picture.pictureY = 2;
        frame.picture.pictureWidth = 12;
        frame.picture.pictureHeight = 12;
    };
    struct Case {
        const char* what;
        void (*change)(TYuvPicture&);
    } cases[] = {
        {"wider than the luma plane", [](TYuvPicture& p) { p.pictureWidth = 15; }},
        {"below the luma plane", [](TYuvPicture& p) { p.pictureY = 5; }},
        {"negative offset", [](TYuvPicture& p) { p.pictureX = -1; }},
        {"empty", [](TYuvPicture& p) { p.pictureHeight = 0; }},
        {"chroma planes smaller than the format needs",
         [](TYuvPicture& p) { p.chromaShiftX = p.chromaShiftY = 0; }},
        {"a missing plane", [](TYuvPicture& p) { p.planes[2] = nullptr; }},
        {"rows closer than the plane is wide", [](TYuvPicture& p) { p.strides[0] = 8; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Frame frame(16, 16, 1, 1, false, 7);
        valid(frame);
        std::vector<std::uint32_t> pixels(16 * 16, 0x12345678u);
        ASSERT_TRUE(ConvertYuvPicture(frame.picture, pixels.data(), 16));
        std::fill(pixels.begin(), pixels.end(), 0x12345678u);
        c.change(frame.picture);
        for (TYuvPath path : {TYuvPath::kScalar, TYuvPath::kVector}) {
            EXPECT_FALSE(ConvertYuvPicture(frame.picture, pixels.data(), 16, path));
        }
        EXPECT_EQ(pixels, std::vector<std::uint32_t>(16 * 16, 0x12345678u));
    }
}

}  // namespace
}  // namespace KS50
