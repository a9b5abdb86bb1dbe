// A per-frame helper of the board: once attached it is updated and drawn every frame and told
// when the scene changes. The board calls its managers but does not own them, so either side
// may go first: a manager destroyed first takes itself off the board's list, and a board
// destroyed first lets go of its managers (`detach`) so none is left pointing at it.
#pragma once

#include "core/text/string.h"

class game_manager;

// What a manager sees of its board. The board lives in the flow layer above this one; it
// implements this to take managers in.
class manager_board {
public:
    // Appends the manager to the end of the board's list; the list keeps attachment order.
    virtual void add_manager(game_manager* manager) = 0;
    virtual void remove_manager(game_manager* manager) = 0;

protected:
    ~manager_board() = default;
};

class game_manager {
public:
    game_manager() = default;
    virtual ~game_manager();
    game_manager(const game_manager&) = delete;
    game_manager& operator=(const game_manager&) = delete;

    // Joins the board's list and becomes active. A second attach to the same board changes
    // nothing; one to another board leaves the first.
    virtual void attach(manager_board* owner);
    // Per-frame step, called whatever the active flag says; the flag is for derived managers
    // to test in their own work.
    virtual void update() {}
    virtual void draw() {}
    virtual void scene_changed(const KS50::TString& /*scene*/) {}
    virtual void set_active(bool on) { active = on; }

    // Forgets the board without touching it: the board calls this on each of its managers
    // when it goes first.
    void detach() { board_ = nullptr; }
    manager_board* board_get() const { return board_; }

    // Inactive until attached.
    bool active = false;

private:
    manager_board* board_ = nullptr;
};
