// The two halves of a scene change, which the states "end" and "start" run behind the
// transition curtain: leaving the current scene when the curtain is fully shown (its on_exit,
// the entity layer locked, and for a change of level the save that drops the level's scenes,
// or with discard their dropping unsaved), then entering the target (a loaded scene at once,
// another level through a load behind the loading bar). A game saved between the two halves
// resumes with the second alone.
#pragma once

class board;

class scene_transition {
public:
    explicit scene_transition(board& owner) : game_(owner) {}

    // Whether the pending change names a loaded scene.
    bool target_loaded() const;
    void leave_scene();
    void enter_scene();

private:
    board& game_;
};
