// The picture entity inside scene objects: a picture with effects whose script properties are
// all those a layout table gives a picture.
#pragma once

#include "game/model/ent_texture_somnar.h"

class ent_sprite : public ent_texture_somnar {
public:
    ent_sprite();

    void declare_properties(var_bind_callback& binder) override;
};
