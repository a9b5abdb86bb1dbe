// A short-lived drawing helper with a palette of ten colours: filled rectangles, lines,
// rectangle frames, crosses and closed outlines in screen pixels, through the renderer. The
// debug outlines of objects and some puzzles draw with it. Make one where you draw, call
// `prepare`, be inside a 2D section, draw, and drop it.
#pragma once

#include <vector>

#include "core/math/vector.h"
#include "core/render/color.h"

class draw_2d {
public:
    static constexpr int kPaletteSize = 10;
    // Palette indexes by name; 3 is "not set" and draws nothing visible.
    enum : int {
        kWhite = 0,
        kLightRed = 1,
        kRed = 2,
        kUnset = 3,
        kGreen = 4,
        kBlue = 5,
        kYellow = 6,
        kGrey = 7,
        kBlack = 8,
        kOrange = 9,
    };

    draw_2d();

    // An orthographic projection over the viewport, depth 0 to 10.
    void prepare();

    // Fills with the colour as it is (no blending); a fully transparent colour fills nothing.
    void rect_fill(float x1, float y1, float x2, float y2, const KS50::TColor& colour);
    void rect_fill_rgba(float x1, float y1, float x2, float y2, float r, float g, float b, float a);
    void rect_fill_pal(float x1, float y1, float x2, float y2, int index);
    void line(float x1, float y1, float x2, float y2, const KS50::TColor& colour);
    void line_pal(float x1, float y1, float x2, float y2, int index);
    // Four bars of thickness t inside the rectangle.
    void frame(float x1, float y1, float x2, float y2, float t, const KS50::TColor& colour);
    void frame_pal(float x1, float y1, float x2, float y2, float t, int index);
    // A horizontal and a vertical bar of half-length l and thickness t through (x, y).
    void cross(float x, float y, int l, int t, const KS50::TColor& colour);
    void cross_pal(float x, float y, int l, int t, int index);
    // Lines between consecutive points offset by (dx, dy), closed back to the first point;
    // nothing for fewer than two points.
    void polyline(const std::vector<KS50::TVec2>& points, float dx, float dy,
                  const KS50::TColor& colour);
    void polyline_pal(const std::vector<KS50::TVec2>& points, float dx, float dy, int index);

    // The palette colour; an index outside the palette reads as "not set".
    const KS50::TColor& palette_colour(int index) const;

private:
    KS50::TColor palette_[kPaletteSize];
};
