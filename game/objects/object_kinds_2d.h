// The 2-D board's object kinds: the class each kind name of a scene file makes, and the
// table of {kind name, create function} pairs that the board loads into its kind map. Most
// 2-D classes add nothing to their kind class but their type; they keep its kind id and name,
// so the messages of the kind reach them. Those that will draw the 2-D graphics of their kind
// (switch, graphic text, grid, story, speaker, button) get them with their kinds.
#pragma once

#include "game/model/entity_kinds.h"
#include "game/objects/obj_break.h"
#include "game/objects/obj_speaker.h"
#include "game/objects/obj_story.h"
#include "game/objects/obj_item.h"
#include "game/objects/obj_animation.h"
#include "game/objects/obj_graphic_text.h"
#include "game/objects/obj_group.h"
#include "game/objects/obj_particles.h"
#include "game/objects/obj_button.h"
#include "game/objects/obj_door.h"
#include "game/objects/obj_draggable.h"
#include "game/objects/obj_get.h"
#include "game/objects/obj_grid.h"
#include "game/objects/obj_presentation.h"
#include "game/objects/obj_switch.h"
#include "game/objects/obj_usable.h"
#include "game/objects/object.h"

class obj_sprite_2d : public obj_sprite {};
class obj_text_2d : public obj_text {};
class obj_usable_2d : public obj_usable {};
class obj_get_2d : public obj_get {};
class obj_item_2d : public obj_item {};
class obj_animation_2d : public obj_animation {};
class obj_door_2d : public obj_door {};
class obj_particles_2d : public obj_particles {};
class obj_presentation_2d : public obj_presentation {};

// The 18 kinds in their order, ended by a pair without a name.
extern const entity_kind_entry kObjectKinds2d[];
