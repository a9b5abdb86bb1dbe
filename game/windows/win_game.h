// win_game: the game window (window type "win_game"). It creates the board, sets it up over
// its entity container and starts the session, then drives it every frame: the board's update
// and scene pass in its draw step, the board's overlay in its post-draw step. Closing the
// window saves and quits (or returns to the menu); activation changes open the pause screen.
//
// This is the window's least form: the score clock, the progress reset of a forced restart and
// the remaining start-up values join with their parts of the game.
#pragma once

#include <memory>

#include "game/windows/win_base_fx.h"

class game_board;
class win_game_globals;

class win_game : public win_base_fx {
public:
    static constexpr const char* kTypeName = "win_game";
    // The scene play starts in when the settings name none.
    static constexpr const char* kDefaultFirstScene = "motel_room";
    static constexpr const char* kPauseScript = "windows/pause/pause.lua";
    static constexpr int kActivationKind = 1000;

    static void* Create();
    static KS50::TWindowClassId ClassId() { return &win_game::Create; }

    win_game();
    ~win_game() override;

    const char* GetClassName() const override { return "win_game"; }
    bool IsKindOf(KS50::TWindowClassId classId) const override {
        return classId == ClassId() || win_base_fx::IsKindOf(classId);
    }
    bool IsA(KS50::TWindowClassId classId) const override { return classId == ClassId(); }

    // Creates and sets up the board, then starts the session.
    void PostChildrenInit(KS50::TWindowStyle& style) override;
    void Draw() override;
    void PostDraw() override;
    bool OnTaskAnimate() override;
    bool OnMouseDown(const KS50::TPoint& point) override;
    bool OnMessage(KS50::TMessage* message) override;

    // The close path: saves, then quits. Also the Lua global `on_close_game`.
    void close_game();
    // Saves, then goes back to the menu. Also the Lua global `on_back_to_menu`.
    void on_back_to_menu();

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
