/*
 * Ties each kind name a scene file may use to a function that creates a fresh object of the
 * matching class, so objects can be built from a name alone.
 */
#include "game/objects/object_kinds_2d.h"

#include <memory>

namespace {

template <typename Kind>
std::unique_ptr<ent_2d> make() {
    return std::make_unique<Kind>();
}

}  // namespace

// The header declares the array without a length, so a reader stops at the null pair; new kinds go
// above it.
const entity_kind_entry kObjectKinds2d[] = {
    {"dummy", &make<object>},
    {"sprite", &make<obj_sprite_2d>},
    {"draggable", &make<obj_draggable>},
    {"text", &make<obj_text_2d>},
    {"usable", &make<obj_usable_2d>},
    {"graphic_text", &make<obj_graphic_text_2d>},
    {"get", &make<obj_get_2d>},
    {"item", &make<obj_item_2d>},
    {"animation", &make<obj_animation_2d>},
    {"door", &make<obj_door_2d>},
    {"particles", &make<obj_particles_2d>},
    {"switch", &make<obj_switch_2d>},
    {"group", &make<obj_group>},
    {"story", &make<obj_story_2d>},
    {"grid", &make<obj_grid_2d>},
    {"speaker", &make<obj_speaker_2d>},
    {"button", &make<obj_button_2d>},
    {"presentation", &make<obj_presentation_2d>},
    {nullptr, nullptr},
};
