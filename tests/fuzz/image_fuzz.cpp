// Image files through the image glue: the input, registered as a file in memory, read as PNG,
// JPEG or JPEG-2000 (the first byte chooses). A picture that loads has the size it reports.
#include <cstdint>

#include "core/files/file_index.h"
#include "core/image/image_files.h"
#include "tests/fuzz/fuzz_support.h"

using namespace KS50;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ks50_fuzz::Input input = ks50_fuzz::Split(data, size);
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    bool alpha = false;
    bool loaded = false;
    switch (input.choice % 3) {
        case 0:
            RegisterMemoryFile("fuzz.png", input.data, input.size);
            loaded = LoadPngImage("fuzz.png", &pixels, &width, &height, &alpha);
            break;
        case 1:
            RegisterMemoryFile("fuzz.jpg", input.data, input.size);
            loaded = LoadJpegImage("fuzz.jpg", &pixels, &width, &height);
            break;
        default:
            RegisterMemoryFile("fuzz.jp2", input.data, input.size);
            loaded = LoadJp2Image("fuzz.jp2", &pixels, &width, &height, &alpha);
            break;
    }
    if (loaded) {
        if (pixels == nullptr || width <= 0 || height <= 0 ||
            !IsImageSizeAcceptable(uint64_t(width), uint64_t(height))) {
            __builtin_trap();
        }
        // Every pixel of the reported size is there to read.
        volatile uint8_t last = pixels[size_t(width) * size_t(height) * 4 - 1];
        (void)last;
    }
    switch (input.choice % 3) {
        case 0:
            FreePngPixels(pixels);
            break;
        case 1:
            FreeJpegPixels(pixels);
            break;
        default:
            FreeJp2Pixels(pixels);
            break;
    }
    ClearFileIndex();
    return 0;
}
