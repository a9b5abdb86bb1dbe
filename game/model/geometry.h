// Plane geometry of the game: segment and polygon crossings.
#pragma once

#include <vector>

#include "core/math/vector.h"

// Whether the segment (x1, y1)-(x2, y2) crosses the segment (x3, y3)-(x4, y4), touching ends
// included; parallel segments never cross. The crossing point goes to the outputs given.
bool segment_intersection(float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                          float y4, float* out_x = nullptr, float* out_y = nullptr);
// Whether any edge of the first closed polygon crosses any edge of the second.
bool polygons_intersect(const std::vector<KS50::TVec2>& first,
                        const std::vector<KS50::TVec2>& second);
