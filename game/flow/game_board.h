// The game's own board. In its least form it adds nothing to `board_2d`: the credits, the
// difficulty, the diary and the puzzle kinds join with their parts of the game.
#pragma once

#include "game/flow/board.h"

class game_board : public board_2d {
public:
    game_board() = default;
};
