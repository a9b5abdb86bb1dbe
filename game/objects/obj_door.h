// The door: a sprite object whose click takes the player to another scene, loading it first
// when it is not loaded, and optionally freeing or discarding the scenes left behind.
#pragma once

#include "core/text/string.h"
#include "game/objects/object.h"

class obj_door : public obj_sprite {
public:
    obj_door() : obj_sprite(kKindObjDoor, "obj_door") {}

    // "scene", "free_current" and "discard_current", then the sprite object's properties.
    void declare_properties(var_bind_callback& binder) override;
    // The object's click, then the scene change with the door's flags (an empty scene too:
    // the board decides what that means), then one useful click.
    void click(float px, float py) override;

    KS50::TString scene;
    bool free_current = false;
    bool discard_current = false;
};
