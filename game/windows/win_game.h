// win_game: the game window (window type "win_game"). It creates the board once its children
// exist, lends it its pointer dispatcher and starts play; every frame it steps the board in
// its draw step and draws it in two layers, under and over its children. Deactivating the
// program during play, or the pause button (the Lua global `on_pause_game`), opens the pause
// screen; the Lua globals `on_close_game` and `on_back_to_menu` save and then quit or go back
// to the menu.
//
// Leaving never cuts an operation of the board's saved game short: a close or a return to
// the menu asked for while a level loads waits until it has loaded (and its scene was
// entered), one asked for while a save runs waits for that save, and the leaving save comes
// after. A save the storage refused stops play with a notice: the player tries again or goes
// on without saving (for a close: quits).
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
    // Adds the play time not yet taken by a leaving save to the player's, clears the globals,
    // deletes the board.
    ~win_game() override;

    // The first scene the game starts in (and a restart starts over in).
    static KS50::TString first_scene();
    // The game screen's window (`game_window_under_root`) when it is a game window, else null.
    static win_game* under_root();

    // Start of play: creates and sets up the board, then starts the session.
    void after_post_children_init() override;
    void Draw() override;
    void PostDraw() override;
    bool OnTaskAnimate() override;
    bool OnMouseDown(const KS50::TPoint& point) override;
    bool OnMessage(KS50::TMessage* message) override;
    // Play is over and the main menu beneath shows again: its welcome line, written when the
    // menu was made, greets the player as the game now left them.
    void OnModalPopped() override;

    // The close path: unpauses, saves, then quits. Also the Lua global `on_close_game`. A
    // second close while the first one saves changes nothing.
    void on_close_game();
    // Saves, then goes back to the menu. Also the Lua global `on_back_to_menu`.
    void on_back_to_menu();
    // The two ways on from a failed save (the notice's buttons). Giving up the leaving save
    // drops what waited to be stored with it (the session's hints, skips and time played).
    void on_save_retry();
    void on_save_give_up();
    static constexpr const char* kSaveRetryGlobal = "on_save_retry";
    static constexpr const char* kSaveGiveUpGlobal = "on_save_give_up";
    // Opens the pause screen ("windows/pause/pause.lua" in a modal window of its own) while
    // the board plays (states "game", "break", "dragging"), unless one is open already, a
    // video plays or the player is leaving; true when it opened. The program's loss of the
    // focus and the Lua global `on_pause_game` (the game screen's pause button) come here.
    bool pause_screen_open();

    game_board* board_get() const { return board_.get(); }
    bool closing() const { return closing_; }

private:
    enum class leaving { none, quit, menu };

    void register_globals();
    void unregister_globals();
    // After each step of the board: a leaving that waits starts once the board's saved game
    // is idle, and a failed save is told.
    void after_board_step();
    // Closes the windows opened over the game as it goes back to the menu.
    void windows_over_close();
    // A failed save as the system ends the program: nobody is there to answer, so nothing is
    // asked. A save refused before the close is played on, for the close's save to carry; the
    // close's own save refused is given up, and the program ends with the store as last
    // committed.
    void failed_save_at_system_end();

    std::unique_ptr<game_board> board_;
    std::unique_ptr<win_game_globals> globals_;
    bool closing_ = false;
    // What the player asked for and is still to start; what has started.
    leaving waiting_ = leaving::none;
    leaving started_ = leaving::none;
    // A close asked for while the menu's save ran: the program quits once the window goes.
    bool quit_when_gone_ = false;
    bool failure_told_ = false;
};

// Installs the window layer's answers to the board's links (game window, pause, debug menus,
// keys, video); start-up calls it before any board is made.
void win_game_links_install();
