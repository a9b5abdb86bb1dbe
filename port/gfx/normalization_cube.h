// Pixels of a normalisation cube map: each texel holds the unit vector from the cube's centre
// through that texel, components mapped from -1..1 to 0..255 (alpha 255). Faces follow the
// cube-map orientation (on +X, the top-left texel points towards +y and +z).
#pragma once

#include <cstdint>
#include <vector>

#include "port/gfx/types.h"

namespace port::gfx {

constexpr uint32_t kNormalizationCubeEdge = 128;

// BGRA pixels, rows top to bottom, edge x edge.
std::vector<uint32_t> MakeNormalizationFace(CubeFace face, uint32_t edge);

// The unit direction through the centre of texel (x, y) of a face.
Vector3 CubeTexelDirection(CubeFace face, uint32_t x, uint32_t y, uint32_t edge);

}  // namespace port::gfx
