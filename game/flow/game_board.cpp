#include "game/flow/game_board.h"

#include "game/flow/somnar_cursor.h"

void game_board::update() {
    board_2d::update();
    somnar_cursor::get().update();
}

void game_board::draw() {
    board_2d::draw();
    somnar_cursor::get().draw();
}
