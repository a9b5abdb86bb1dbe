// A one-dimensional spline through control points, each a value and a handle. Between two
// points the curve is the cubic Bezier segment with the control values y0, y0 + d0, y1 - d1,
// y1, so a handle sets how steeply the curve leaves and enters its point.
#pragma once

#include <vector>

class spline_curve {
public:
    struct point {
        float value;
        float handle;
    };
    struct segment {
        float c0, c1, c2, c3;
        float at(float s) const { return ((c0 * s + c1) * s + c2) * s + c3; }
    };

    spline_curve(float first_value, float first_handle, float second_value, float second_handle);

    void add_point(float value, float handle);
    // Sets point k (k equal to the number of points appends one) and the segments either
    // side of it.
    void set_point(int k, float value, float handle);
    // t is clamped to [0, 1]: the spline has no data outside it.
    float evaluate(float t) const;

    const std::vector<point>& points() const { return points_; }
    const std::vector<segment>& segments() const { return segments_; }

private:
    static segment make_segment(const point& a, const point& b);
    void store_segment(int index, const segment& s);

    std::vector<point> points_;
    std::vector<segment> segments_;
};
