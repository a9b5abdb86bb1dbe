// A temporary "user:" folder and log folder for tests that read and write image files through
// the framework's file layer, with helpers that make small images in memory.
#pragma once

#include <gtest/gtest.h>
#include <openjpeg.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/debug/log.h"
#include "core/files/file.h"
#include "core/files/file_index.h"
#include "core/text/string.h"

namespace KS50 {
namespace testing_images {

// BGRA pixels, rows top to bottom.
struct TImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    // Widening y first keeps the index out of int arithmetic. Rows have no padding, so a row is
    // width * 4 bytes, the length the tests pass to the savers.
    std::uint32_t& At(int x, int y) { return pixels[std::size_t(y) * width + x]; }
    std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
    // The bytes run blue, green, red, alpha on a little-endian machine. The pointer holds only
    // while the vector is not resized.
    const std::uint8_t* Bytes() const {
        return reinterpret_cast<const std::uint8_t*>(pixels.data());
    }
};

inline std::uint32_t Bgra(int b, int g, int r, int a) {
    // Parts must be 0 to 255, because nothing is masked and a larger one would spill into its
    // neighbour. Bgra(30, 20, 10, 255) is 0xFF0A141E.
    return std::uint32_t(b) | std::uint32_t(g) << 8 | std::uint32_t(r) << 16 |
           std::uint32_t(a) << 24;
}
inline int Channel(std::uint32_t pixel, int index) {
    // Index 0 is blue, 1 green, 2 red and 3 alpha, the order Bgra packs them in.
    return int(pixel >> (8 * index) & 0xFF);
}

// An image of one colour.
inline TImage Plain(int width, int height, std::uint32_t pixel) {
    return TImage{width, height, std::vector<std::uint32_t>(std::size_t(width) * height, pixel)};
}

// A smooth picture that survives JPEG with small errors, alpha varying by column.
inline TImage MakeGradient(int width, int height) {
    TImage image{width, height, std::vector<std::uint32_t>(std::size_t(width) * height)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Blue grows across, green down and red along the diagonal, all staying below 255.
            // Alpha climbs by 7 a column and wraps: column 36 has 252, column 37 has 3.
            image.At(x, y) = Bgra(x * 255 / width, y * 255 / height,
                                  (x + y) * 255 / (width + height), (x * 7) & 0xFF);
        }
    }
    return image;
}

// A JPEG-2000 image made with OpenJPEG's encoder: components of the given precision,
// sample value f(component, x, y).
inline void WriteJp2(const std::string& path, OPJ_CODEC_FORMAT format, int width, int height,
                     int components, int precision, OPJ_COLOR_SPACE space,
                     int (*sample)(int component, int x, int y)) {
    std::vector<opj_image_cmptparm_t> params(components);
    for (auto& p : params) {
        std::memset(&p, 0, sizeof(p));
        // A step of 1 both ways means no subsampling, so each component has a sample for every
        // pixel.
        p.dx = p.dy = 1;
        p.w = width;
        p.h = height;
        p.prec = precision;
        p.sgnd = 0;
    }
    opj_image_t* image = opj_image_create(components, params.data(), space);
    ASSERT_NE(image, nullptr);
    // opj_image_create does not take the image area from the component sizes, so the far corner
    // has to be set by hand.
    image->x1 = width;
    image->y1 = height;
    for (int c = 0; c < components; ++c) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                image->comps[c].data[y * width + x] = sample(c, x, y);
            }
        }
    }
    // With two or four components the last is marked as alpha; one or three are plain grey or
    // colour.
    if (components == 4 || components == 2) {
        image->comps[components - 1].alpha = 1;
    }
    opj_cparameters_t parameters;
    // Fills the whole structure, so it has to come before the settings below or it would undo
    // them.
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = 0;  // lossless
    parameters.cp_disto_alloc = 1;
    parameters.numresolution = 3;  // small images allow few levels
    opj_codec_t* codec = opj_create_compress(format);
    ASSERT_TRUE(opj_setup_encoder(codec, &parameters, image));
    opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
    ASSERT_NE(stream, nullptr);
    // OpenJPEG wants this order: set up the encoder, start, encode, end. An assertion that fails
    // here leaves only this function, so the calling test goes on with its failure recorded.
    ASSERT_TRUE(opj_start_compress(codec, image, stream));
    ASSERT_TRUE(opj_encode(codec, stream));
    ASSERT_TRUE(opj_end_compress(codec, stream));
    // Destroying the stream closes the file, so it is complete when the caller loads it.
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
}

class TImageFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ks50_images_XXXXXX";
        // mkdtemp replaces the X's inside the array, so pattern holds the real path only after
        // this call. Each test gets its own folder.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        std::filesystem::create_directories(root_ + "/user");
        std::filesystem::create_directories(root_ + "/log");
        // Clears the index before the roots change, so names found under an earlier test's folder
        // are not carried over.
        ClearFileIndex();
        TFileSystemRoots roots;
        roots.working = root_.c_str();
        roots.user = (root_ + "/user").c_str();
        SetFileSystemRoots(roots);
        SetLogFolder((root_ + "/log").c_str());
    }
    void TearDown() override {
        // The log folder and the roots are reset before the tree is deleted, so the file layer is
        // not left pointing at a folder that is gone.
        SetLogFolder(nullptr);
        ClearFileIndex();
        SetFileSystemRoots(TFileSystemRoots());
        std::filesystem::remove_all(root_);
    }

    // The real path of a file in the "user:" folder.
    std::string UserPath(const std::string& name) const { return root_ + "/user/" + name; }

    void WriteUserFile(const std::string& name, const std::string& bytes) const {
        // Writes directly, not through the file layer under test. The byte count is explicit, so
        // zero bytes are kept, and the stream closes on return.
        std::ofstream out(UserPath(name), std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string ReadUserFile(const std::string& name) const {
        // A file that cannot be opened reads as an empty string.
        std::ifstream in(UserPath(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string LogText() const {
        std::ifstream in(root_ + "/log/logfile.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string root_;
};

}  // namespace testing_images
}  // namespace KS50
