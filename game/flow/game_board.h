// The game's own board. In its least form it adds the pointer images to `board_2d`: the credits,
// the difficulty, the diary and the puzzle kinds join with their parts of the game.
#pragma once

#include "game/flow/board.h"
#include "game/flow/game_inventory.h"

class game_board : public board_2d {
public:
    game_board() : board_2d(std::make_unique<game_inventory>()) {}

    // The board's frame, then the pointer follows what it is over.
    void update() override;
    // The board, then the pointer image over everything it drew.
    void draw() override;
};
