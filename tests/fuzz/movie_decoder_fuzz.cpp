// Ogg Theora movies through our reader: the input, registered as a file in memory, is opened,
// decoded frame by frame and converted into a picture of the size the reader reports, on both
// conversion paths. A picture that converts must fit the reported size (the buffer is exactly
// that large), and both paths must give the same bytes. The first byte limits the frames read.
#include <cstdint>
#include <vector>

#include "core/files/file_index.h"
#include "core/window/movie_decoder.h"
#include "core/window/yuv_picture.h"
#include "tests/fuzz/fuzz_support.h"

using namespace KS50;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ks50_fuzz::Input input = ks50_fuzz::Split(data, size);
    RegisterMemoryFile("fuzz.ogv", input.data, input.size);
    TMovieDecoder decoder;
    if (decoder.Open("fuzz.ogv") > 0.0f) {
        const int width = decoder.GetFrameWidth();
        const int height = decoder.GetFrameHeight();
        if (width <= 0 || height <= 0 || width > 2048 || height > 2048) {
            __builtin_trap();
        }
        std::vector<uint32_t> scalar(size_t(width) * size_t(height));
        std::vector<uint32_t> vector(scalar.size());
        const int frames = 1 + input.choice % 16;
        for (int i = 0; i < frames && decoder.DecodeFrame().y_stride != 0; ++i) {
            TYuvPicture picture;
            if (!decoder.GetPicture(&picture)) {
                __builtin_trap();
            }
            if (picture.pictureWidth != width || picture.pictureHeight != height) {
                __builtin_trap();
            }
            const bool a = ConvertYuvPicture(picture, scalar.data(), width, TYuvPath::kScalar);
            const bool b = ConvertYuvPicture(picture, vector.data(), width, TYuvPath::kVector);
            if (a != b || (a && scalar != vector)) {
                __builtin_trap();
            }
        }
    }
    decoder.Close();
    ClearFileIndex();
    return 0;
}
