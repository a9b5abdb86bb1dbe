// A sprite whose hit test is a polygon instead of its rectangle, for pictures whose visible
// shape is far from their box. The points are offsets from the entity's position in its own
// unscaled, unturned frame.
#pragma once

#include <vector>

#include "game/model/ent_sprite.h"

class ent_masked_sprite : public ent_sprite {
public:
    struct point {
        float x = 0;
        float y = 0;
    };

    // The sprite's properties, then the points in the sub-table "poly", one sub-table each.
    void declare_properties(var_bind_callback& binder) override;
    // Even-odd rule over the polygon; with fewer than three points, the rectangle.
    bool hit_test(float px, float py) override;
    // The rectangle, whatever the polygon says.
    bool hit_test_bounds(float px, float py) override { return ent_2d::hit_test(px, py); }

    std::vector<point> poly;
};
