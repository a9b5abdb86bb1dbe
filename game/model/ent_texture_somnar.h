// A picture entity with timed effects of its own, which it ticks each time it is drawn; its
// owner attaches them.
#pragma once

#include <memory>
#include <vector>

#include "game/model/ent_texture.h"

class fx;

class ent_texture_somnar : public ent_texture {
public:
    ent_texture_somnar();
    ~ent_texture_somnar() override;

    // Ticks every effect once, in list order, then draws the picture when there is one.
    void draw_at(float px, float py) override;

    std::vector<std::unique_ptr<fx>> effects;
};
