/*
 * Builds each face texel by texel: a texel centre becomes a point on the cube, is scaled to unit
 * length and packed into one 32-bit pixel.
 */
#include "port/gfx/normalization_cube.h"

#include <cmath>

namespace port::gfx {

Vector3 CubeTexelDirection(CubeFace face, uint32_t x, uint32_t y, uint32_t edge) {
    // The half texel aims at the centre: with edge 128, x = 0 gives -0.99609375 and x = 127 gives
    // 0.99609375, never exactly -1 or 1.
    const float s = (float(x) + 0.5f) / float(edge) * 2.0f - 1.0f;
    const float t = (float(y) + 0.5f) / float(edge) * 2.0f - 1.0f;
    Vector3 v;
    switch (face) {
        case CubeFace::PositiveX:
            v = {1, -t, -s};
            break;
        case CubeFace::NegativeX:
            v = {-1, -t, s};
            break;
        case CubeFace::PositiveY:
            v = {s, 1, t};
            break;
        case CubeFace::NegativeY:
            v = {s, -1, -t};
            break;
        case CubeFace::PositiveZ:
            v = {s, -t, 1};
            break;
        case CubeFace::NegativeZ:
            v = {-s, -t, -1};
            break;
    }
    // One component is always 1 or -1, so the length is at least 1 and the division cannot fail.
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return Vector3{v.x / len, v.y / len, v.z / len};
}

std::vector<uint32_t> MakeNormalizationFace(CubeFace face, uint32_t edge) {
    // Rounds to nearest: -1 gives 0, 1 gives 255, and 0 lands on 127.5, which becomes 128.
    auto toByte = [](float c) { return uint32_t(std::lround((c + 1.0f) * 0.5f * 255.0f)); };
    std::vector<uint32_t> pixels(size_t(edge) * edge);
    for (uint32_t y = 0; y < edge; ++y) {
        for (uint32_t x = 0; x < edge; ++x) {
            const Vector3 d = CubeTexelDirection(face, x, y, edge);
            pixels[size_t(y) * edge + x] =
                0xFF000000u | (toByte(d.x) << 16) | (toByte(d.y) << 8) | toByte(d.z);
        }
    }
    return pixels;
}

}  // namespace port::gfx
