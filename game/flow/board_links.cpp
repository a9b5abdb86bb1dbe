/*
 * Keeps the installed window links in one file-level pointer, and returns a shared default object
 * while that pointer is null.
 */
#include "game/flow/board_links.h"

#include "game/model/frame_time.h"

namespace {
board_window_links* gInstalled = nullptr;
}

board_window_links& board_window_links::get() {
    static board_window_links none;
    return gInstalled != nullptr ? *gInstalled : none;
}

void board_window_links::set(board_window_links* links) {
    gInstalled = links;
}

float board_window_links::game_window_frame_time(KS50::TWindow* /*window*/) {
    return game_frame_time();
}
