/*
 * Ticks every attached effect before drawing the picture, so what an effect changes shows in that
 * same draw.
 */
#include "game/model/ent_texture_somnar.h"

#include "game/model/fx.h"

ent_texture_somnar::ent_texture_somnar() = default;

ent_texture_somnar::~ent_texture_somnar() = default;

void ent_texture_somnar::draw_at(float px, float py) {
    for (const std::unique_ptr<fx>& effect : effects) {
        effect->tick();
    }
    ent_texture::draw_at(px, py);
}
