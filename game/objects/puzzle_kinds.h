// The kind names of the puzzle and effect objects that scene files place, and the function
// that makes each. The game's board loads the table next to the 2-D object kinds; a puzzle
// joins it with its class (and registers its messages with the board), so until then a
// scene naming it meets an unknown kind.
#pragma once

#include "game/model/entity_kinds.h"

// The rows in their order, ended by a row without a name.
extern const entity_kind_entry puzzle_kind_table[];
