// The board's six flow states: "menu" (until play begins), "game" (play), "end" and "start"
// (the two halves of a scene change behind the transition curtain), "break" (a story or a
// conversation holds the game) and "dragging" (an inventory item follows the pointer).
#pragma once

#include "game/flow/state_manager.h"
#include "game/model/obj_ref.h"

class board;

class somnar_state : public state {
public:
    board* owner_board = nullptr;
};

class menu_state : public somnar_state {};

class game_state : public somnar_state {
public:
    // Debug shortcuts: S adds a local high score, P reloads the saved game.
    static constexpr int kKeyScore = 83;
    static constexpr int kKeyReload = 80;
    // The debug score is drawn below this.
    static constexpr int kDebugScoreRange = 1000;

    void enter() override;
    void leave() override;
    void update() override;
};

class end_state : public somnar_state {
public:
    void enter() override;
    void update() override;
    void leave() override;

    float volume = 1;
    float volume_factor = 1;
};

class start_state : public somnar_state {
public:
    void enter() override;
    void update() override;
    void leave() override;
};

class break_state : public somnar_state {
public:
    void enter() override;
    void leave() override;

    bool music_was_paused = false;
    obj_ref breaking;
};

class dragging_state : public somnar_state {
public:
    // The pointer that shows an item being dragged.
    static constexpr int kDragPointer = 6;

    void enter() override;
    void update() override;
    void leave() override;
    // Puts the dragged item back: the drag is cancelled, the item returns to the inventory and
    // "game" is requested. For the state module, which restores a game saved mid-drag.
    void put_back();
};
