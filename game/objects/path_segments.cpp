/*
 * Computes the drawing angle of a path piece.
 */
#include "game/objects/path_segments.h"

#include <cmath>

float segment_angle(float dx, float dy) {
    // Here dy / dx would be 0 / 0, a NaN.
    if (dx == 0 && dy == 0) {
        return 0;
    }
    return std::atan(dy / dx);
}
