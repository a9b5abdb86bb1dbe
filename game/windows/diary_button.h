// The clickable part of the diary button on the game screen: a free-form polygon that takes the
// pointer's notices and the click for its manager. The entity stays at (0, 0), so the polygon's
// points are board coordinates.
#pragma once

#include <vector>

#include "game/model/entity.h"

class diary_manager;

class diary_button : public ent_2d {
public:
    struct point {
        float x = 0;
        float y = 0;
    };

    diary_button();

    // The even-odd test of the polygon: a point exactly on a lower edge end counts, one on an
    // upper end does not. No polygon, no point inside.
    bool hit_test(float px, float py) override;
    void mouse_over() override;
    void mouse_out() override;
    void click(float px, float py) override;

    std::vector<point> area;
    diary_manager* manager = nullptr;
};
