/*
 * Keeps a cubic polynomial for each pair of neighbouring points, computed when a point is set, so
 * that evaluating only picks a segment and works out its polynomial. There is one segment fewer
 * than there are points.
 */
#include "game/model/spline_curve.h"

#include <algorithm>
#include <cmath>

spline_curve::spline_curve(float first_value, float first_handle, float second_value,
                           float second_handle) {
    points_.push_back({first_value, first_handle});
    add_point(second_value, second_handle);
}

void spline_curve::add_point(float value, float handle) {
    set_point(static_cast<int>(points_.size()), value, handle);
}

spline_curve::segment spline_curve::make_segment(const point& a, const point& b) {
    // The Bezier form multiplied out in powers of s. The four coefficients add up to b.value, so
    // the segment ends exactly where the next one starts.
    return {2 * a.value + 3 * a.handle - 2 * b.value + 3 * b.handle,
            -3 * a.value - 6 * a.handle + 3 * b.value - 3 * b.handle, 3 * a.handle, a.value};
}

void spline_curve::store_segment(int index, const segment& s) {
    if (index < static_cast<int>(segments_.size())) {
        segments_[index] = s;
    } else {
        segments_.push_back(s);
    }
}

void spline_curve::set_point(int k, float value, float handle) {
    const int count = static_cast<int>(points_.size());
    if (k < 0 || k > count) {
        return;
    }
    const point p{value, handle};
    // For an appended point, k - 1 equals the number of segments, so this adds one; otherwise it
    // replaces the segment before the point.
    if (k > 0) {
        store_segment(k - 1, make_segment(points_[k - 1], p));
    }
    if (k + 1 < count) {
        store_segment(k, make_segment(p, points_[k + 1]));
    }
    if (k == count) {
        points_.push_back(p);
    } else {
        points_[k] = p;
    }
}

float spline_curve::evaluate(float t) const {
    const int n = static_cast<int>(segments_.size());
    if (n == 0) {
        return points_.empty() ? 0.0f : points_.front().value;
    }
    t = std::clamp(t, 0.0f, 1.0f);
    int i = static_cast<int>(std::floor(n * t));
    // Only t = 1 gets here; it belongs to the end of the last segment.
    if (i >= n) {
        i = n - 1;
    }
    // With two segments, t = 0.75 gives 1.5: segment 1 at its middle, 0.5.
    return segments_[i].at(n * t - i);
}
