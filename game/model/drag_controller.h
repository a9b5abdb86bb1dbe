// The drag and drop of entities between the registered drag targets (the inventory bar and the
// scene), which it asks only through the drag operations of `ent_2d`. The window's entity
// container steps it once per frame before its pick.
//
// A drag begins when the gesture (`dragging_smart`) starts: the first target under the
// gesture's start point is the source and answers `drag_begin` with the entity to drag, which
// is kept out of hit tests while it moves. It ends at a drop (the target under the pointer
// answers `drag_end`, the source hears `drag_end_return`) or at a right press (the source hears
// `drag_leave`). A click-started drag that is refused stays on the gesture, so the source hands
// the entity out again at the next frame; a held drag ends at the release whatever the answer.
//
// The dragged entity and the source are kept after the drag ends, for the flow state that puts
// the entity back when it leaves. So that nothing here ever points at a freed entity, whoever
// deletes an entity that may take part in a drag calls `entity_forget` first, and whoever
// tears down a scene calls `entities_forget` for its objects (the container's functions of the
// same names do this and the container's own part at once).
#pragma once

#include <functional>
#include <vector>

#include "game/model/dragging_smart.h"

class ent_2d;

class drag_controller {
public:
    drag_controller() = default;
    drag_controller(const drag_controller&) = delete;
    drag_controller& operator=(const drag_controller&) = delete;

    // One frame of drag and drop.
    void update();
    // While a drag is in progress: the dragged entity drawn at the pointer plus its grab offset.
    void draw_dragged();
    // Ends the drag in progress without a drop: the source hears `drag_end_return` (dragged,
    // false, false), the dragged entity answers hit tests again and the gesture is over (also
    // in the frame between a refused click drop and the pick-up again). With no drag in
    // progress it does nothing, so a finished drag is never reported twice. Called from inside
    // the drop target's `drag_end` (a script that takes the item away first) it ends the drop:
    // the source hears the cancel and not the drop.
    void drag_cancel();
    // The entity of the current or the last drag (kept after the drag ends).
    ent_2d* dragged_get() const { return dragged_; }
    // A drag is in progress.
    bool active_get() const { return active_; }
    // The gesture is dragging (it can be while the controller is idle: between a refused click
    // drop and the pick-up at the next frame).
    bool dragging_get() const { return gesture_.in_drag; }
    // Appends a drag target; an entity with a name already listed is not added twice.
    void target_add(ent_2d* target);
    const std::vector<ent_2d*>& targets() const { return targets_; }
    // The first target whose hit test accepts the point; null when none does.
    ent_2d* target_at(float px, float py) const;

    // Forgets an entity about to be deleted; call it while the entity is still whole (before
    // its owner deletes it, not from a base class destructor). It leaves the targets; a drag in
    // which it is the dragged entity or the source ends at once and silently: the leaving one
    // cannot be asked anything, and the other must not be told to take back an entity that is
    // going, so no drag operation runs and only the survivor's hit block is cleared. A caller
    // that wants the source to put things back first (an item removed by a script) calls
    // `drag_cancel` before. Safe from inside the drag operations the controller is running.
    void entity_forget(ent_2d* doomed);
    // The same for every entity the test names: for the objects of a scene being torn down.
    void entities_forget(const std::function<bool(const ent_2d*)>& doomed);

private:
    void begin();
    void drop();
    void leave();
    // The dragged entity answers hit tests again and the controller is idle.
    void finish();

    ent_2d* dragged_ = nullptr;
    ent_2d* source_ = nullptr;
    bool active_ = false;
    float grab_x_ = 0;
    float grab_y_ = 0;
    dragging_smart gesture_;
    std::vector<ent_2d*> targets_;
    // Counts the ends of drags. A step that calls out compares it afterwards: the entity it
    // called may have cancelled the drag or had an entity forgotten, and then the step is over.
    unsigned ends_ = 0;
    // The drop target's `drag_end` is running: the source has not heard the outcome yet.
    bool dropping_ = false;
};
