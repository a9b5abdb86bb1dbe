/*
 * Finds crossings by solving for the point that two segments share, and compares polygons edge by
 * edge with that test.
 */
#include "game/model/geometry.h"

bool segment_intersection(float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                          float y4, float* out_x, float* out_y) {
    const float d1x = x2 - x1;
    const float d1y = y2 - y1;
    const float d2x = x4 - x3;
    const float d2y = y4 - y3;
    // The cross product of the two directions; u is then the crossing's place along the second
    // segment and v along the first, both from 0 to 1. For (0,0)-(4,0) and (1,-1)-(1,3) it is 16,
    // u and v are 0.25, and the point is (1, 0).
    const float den = -d1y * d2x + d1x * d2y;
    // A zero denominator gives a non-finite quotient, which fails the range tests below.
    const float u = (-d1y * (x1 - x3) + (y1 - y3) * d1x) / den;
    if (!(u >= 0 && u <= 1)) {
        return false;
    }
    const float v = ((y1 - y3) * d2x - (x1 - x3) * d2y) / den;
    if (!(v >= 0 && v <= 1)) {
        return false;
    }
    if (out_x != nullptr) {
        *out_x = x1 + d1x * v;
    }
    if (out_y != nullptr) {
        *out_y = y1 + d1y * v;
    }
    return true;
}

// Compares outlines, not areas: a polygon lying wholly inside the other gives false, as does an
// empty one. The modulo joins the last vertex to the first.
bool polygons_intersect(const std::vector<KS50::TVec2>& first,
                        const std::vector<KS50::TVec2>& second) {
    const size_t n = first.size();
    const size_t m = second.size();
    for (size_t i = 0; i < n; ++i) {
        const KS50::TVec2& a = first[i];
        const KS50::TVec2& b = first[(i + 1) % n];
        for (size_t j = 0; j < m; ++j) {
            const KS50::TVec2& c = second[j];
            const KS50::TVec2& d = second[(j + 1) % m];
            if (segment_intersection(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y)) {
                return true;
            }
        }
    }
    return false;
}
