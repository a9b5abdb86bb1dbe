/*
 * Keeps the link between manager and board matched on both sides, leaving the old board before
 * joining another and on destruction.
 */
#include "game/model/game_manager.h"

game_manager::~game_manager() {
    if (board_ != nullptr) {
        board_->remove_manager(this);
    }
}

void game_manager::attach(manager_board* owner) {
    if (owner == board_) {
        return;
    }
    if (board_ != nullptr) {
        board_->remove_manager(this);
    }
    // A null owner just leaves the old board; the active flag then keeps its value.
    board_ = owner;
    if (board_ != nullptr) {
        active = true;
        board_->add_manager(this);
    }
}
