/*
 * Starts sprites white and binds the layout properties as their scene properties.
 */
#include "game/model/ent_sprite.h"

ent_sprite::ent_sprite() {
    color = 0xffffff;
}

void ent_sprite::declare_properties(var_bind_callback& binder) {
    ent_texture::declare_layout_properties(binder);
}
