/*
 * Ties a pause of the game board to a window's lifetime: opening records the board and pauses it,
 * and the destructor looks the game window up again to resume it. The tutorial variant reuses both
 * halves, then aims a curtain and a sparkle at the point held in the board's flags and advances
 * them as it draws.
 */
#include "game/windows/win_pause.h"

#include "game/flow/cursor_manager.h"
#include "game/flow/game_board.h"
#include "game/windows/section_2d.h"
#include "game/windows/win_game.h"
#include "platform/platform.h"

win_game* win_pause::game_window() const {
    if (paused_board_ == nullptr) {
        return nullptr;
    }
    win_game* game = win_game::under_root();
    return game != nullptr && game->board_get() == paused_board_ ? game : nullptr;
}

void win_pause::after_post_children_init() {
    // Cleared first, so that opening without a game leaves the destructor nothing to resume.
    paused_board_ = nullptr;
    win_game* game = win_game::under_root();
    if (game != nullptr && game->board_get() != nullptr) {
        paused_board_ = game->board_get();
        cursor_manager::get().restore_cursor(true);
        game->board_get()->enter_pause();
    }
    if (KS50::TPlatform* platform = KS50::TPlatform::Get()) {
        platform->ShowCursor(true);
    }
}

win_pause::~win_pause() {
    if (win_game* game = game_window()) {
        game->board_get()->resume();
    }
}

void win_req_tutorial::after_post_children_init() {
    // Must come first: game_window() answers null until the board is recorded, and the target
    // would keep its old coordinates.
    win_pause::after_post_children_init();
    curtain_.fading_enabled = true;
    curtain_.load_textures();
    curtain_.select_texture(0);
    if (win_game* game = game_window()) {
        target_x = game->board_get()->flags.tutorial_x;
        target_y = game->board_get()->flags.tutorial_y;
    }
    curtain_.show(target_x, target_y);
    sparkle_.load(kParticles);
    sparkle_.pos_set(target_x, target_y);
    sparkle_.active_set(true);
}

win_req_tutorial::~win_req_tutorial() {
    curtain_.release_textures();
}

void win_req_tutorial::Draw() {
    win_base_fx::Draw();
    in_2d_section([this] {
        curtain_.update();
        sparkle_.update();
        sparkle_.draw();
    });
}

bool win_req_tutorial::OnTaskAnimate() {
    win_base_fx::OnTaskAnimate();
    return true;
}
