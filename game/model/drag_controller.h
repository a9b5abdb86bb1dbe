// The drag and drop of entities between the registered drag targets (the inventory bar and the
// scene), which it asks only through the drag operations of `ent_2d`. The window's entity
// container steps it once per frame before its pick.
//
// This is the controller's idle form: it keeps the targets and answers what the board and the
// script commands ask of it (the dragged entity, a cancel, drawing the dragged entity), but it
// starts no drag yet, since the gesture detectors that begin one come with the scene objects.
#pragma once

#include <vector>

class ent_2d;

class drag_controller {
public:
    // One frame of drag and drop.
    void update();
    // While a drag is in progress: the dragged entity drawn at the pointer plus its grab offset.
    void draw_dragged();
    // Ends a drag without a drop: the source hears it was not accepted and the dragged entity
    // answers hit tests again.
    void drag_cancel();
    ent_2d* dragged_get() const { return dragged_; }
    bool active_get() const { return active_; }
    // Appends a drag target; an entity with a name already listed is not added twice.
    void target_add(ent_2d* target);
    const std::vector<ent_2d*>& targets() const { return targets_; }
    // The first target whose hit test accepts the point; null when none does.
    ent_2d* target_at(float px, float py) const;

private:
    ent_2d* dragged_ = nullptr;
    ent_2d* source_ = nullptr;
    bool active_ = false;
    float grab_x_ = 0;
    float grab_y_ = 0;
    std::vector<ent_2d*> targets_;
};
