// win_game: the game window (window type "win_game"). It creates the board once its children
// exist, lends it its pointer dispatcher and starts play; every frame it steps the board in
// its draw step and draws it in two layers, under and over its children. Deactivating the
// program during play, or the pause button (the Lua global `on_pause_game`), opens the pause
// screen; the Lua globals `on_close_game` and `on_back_to_menu` save and then quit or go back
// to the menu.
#pragma once

#include <memory>

#include "game/windows/win_base_fx.h"

class game_board;
class win_game_globals;

class win_game : public win_class<win_game, win_base_fx> {
public:
    static constexpr const char* kTypeName = "win_game";
    static constexpr const char* kClassName = "win_game";
    // The scene play starts in when the setting `first_scene` names none.
    static constexpr const char* kDefaultFirstScene = "motel_room";
    static constexpr const char* kFirstSceneSetting = "first_scene";
    static constexpr const char* kPauseScript = "windows/pause/pause.lua";
    static constexpr int kActivationKind = 1000;

    // Takes the focus of the top modal window and registers the two Lua globals.
    win_game();
    // Adds the play time to the player's, clears the globals, deletes the board.
    ~win_game() override;

    // The first scene the game starts in (and a restart starts over in).
    static KS50::TString first_scene();

    // Start of play: creates and sets up the board, then starts the session.
    void after_post_children_init() override;
    void Draw() override;
    void PostDraw() override;
    bool OnTaskAnimate() override;
    bool OnMouseDown(const KS50::TPoint& point) override;
    bool OnMessage(KS50::TMessage* message) override;

    // The close path: unpauses, saves, then quits. Also the Lua global `on_close_game`.
    void on_close_game();
    // Saves, then goes back to the menu. Also the Lua global `on_back_to_menu`.
    void on_back_to_menu();
    // Opens the pause screen ("windows/pause/pause.lua" in a modal window of its own) while
    // the board plays (states "game", "break", "dragging"), unless one is open already, a
    // video plays or the player is leaving; true when it opened. The program's loss of the
    // focus and the Lua global `on_pause_game` (the game screen's pause button) come here.
    bool pause_screen_open();

    game_board* board_get() const { return board_.get(); }
    bool closing() const { return closing_; }

private:
    void register_globals();
    void unregister_globals();

    std::unique_ptr<game_board> board_;
    std::unique_ptr<win_game_globals> globals_;
    bool closing_ = false;
};

// Installs the window layer's answers to the board's links (game window, pause, debug menus,
// keys, video); start-up calls it before any board is made.
void win_game_links_install();
