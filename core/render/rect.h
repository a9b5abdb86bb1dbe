// An integer rectangle: left and top inclusive, right and bottom exclusive. Nothing normalises
// a rectangle; right may lie left of left and bottom above top.
#pragma once

#include <cstdint>

namespace KS50 {

struct TRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;

    TRect() = default;
    TRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}

    // This rectangle becomes the overlap of a and b (larger left and top, smaller right and
    // bottom). Rectangles that do not overlap give right < left or bottom < top; callers test
    // for that themselves.
    void Intersect(const TRect& a, const TRect& b);

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }

    bool operator==(const TRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const TRect& o) const { return !(*this == o); }
};

}  // namespace KS50
