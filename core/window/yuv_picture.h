// Y'CbCr to RGB for movie frames: a decoded frame's three planes and the picture inside them
// become 32-bit pixels (alpha 255) in the integer BT.601 video-range form, so every build and
// every path gives the same bytes. The vector path exists because the conversion runs on every
// frame of a movie and would otherwise cost more than decoding it.
#pragma once

#include <cstdint>

namespace KS50 {

// A decoded frame and the picture shown from it. Plane 0 is luma, 1 and 2 are Cb and Cr.
struct TYuvPicture {
    const std::uint8_t* planes[3] = {};
    // Bytes from a row to the row below it; negative where the rows run upwards in memory (the
    // decoder keeps its frames bottom-up).
    int strides[3] = {};
    int planeWidths[3] = {};
    int planeHeights[3] = {};
    // 1 where the chroma planes have half as many samples along the axis.
    int chromaShiftX = 0;
    int chromaShiftY = 0;
    // The visible picture, in luma samples from the top-left of the frame.
    int pictureX = 0;
    int pictureY = 0;
    int pictureWidth = 0;
    int pictureHeight = 0;
};

enum class TYuvPath {
    kScalar,
    kVector,  // SSE2 where the build has it, else the scalar path
};

// One pixel: 0xAARRGGBB, alpha 255.
std::uint32_t YuvToPixel(int y, int cb, int cr);

// Writes the picture into `pixels`, rows `pitch` pixels apart. False, writing nothing, when a
// sample the picture needs lies outside its plane.
bool ConvertYuvPicture(const TYuvPicture& picture, std::uint32_t* pixels, int pitch,
                       TYuvPath path = TYuvPath::kVector);

}  // namespace KS50
