/*
 * Turns the gesture's state into calls on the source and target entities: update reads the gesture
 * once, then begin, drop or leave talks to the entities involved. Those calls may come back into
 * drag_cancel or entities_forget, which can reach finish and raise ends_, so a step saves the
 * count before calling out and stops if it has changed. active_ follows the drag while gesture_
 * can outlast it, and that difference lets a refused click drop start again.
 */
#include "game/model/drag_controller.h"

#include <algorithm>

#include "game/model/entity.h"
#include "game/model/mouse_state.h"

void drag_controller::update() {
    gesture_.detect();
    // After a refused click drop active_ is false while the gesture still drags, so this branch
    // asks again from the same start point.
    if (gesture_.in_drag && !active_) {
        begin();
    } else if (gesture_.ended && !gesture_.cancelled && active_) {
        drop();
    }
    if (gesture_.cancelled && active_) {
        leave();
    }
}

void drag_controller::begin() {
    active_ = true;
    const float start_x = gesture_.start_x;
    const float start_y = gesture_.start_y;
    ent_2d* source = target_at(start_x, start_y);
    source_ = source;
    dragged_ = nullptr;
    ent_2d* taken = nullptr;
    if (source != nullptr) {
        float px = 0;
        float py = 0;
        source->pos_get(px, py);
        const unsigned ends = ends_;
        taken = source->drag_begin(start_x - px, start_y - py, grab_x_, grab_y_);
        // The drag was ended inside drag_begin, so taken may already be deleted and must not be
        // stored or touched.
        if (ends != ends_) {
            return;
        }
    }
    dragged_ = taken;
    if (taken != nullptr) {
        taken->hit_block = true;
    } else {
        // Refused: the controller goes idle at the next frame's drop step.
        gesture_.reset();
    }
}

void drag_controller::drop() {
    active_ = false;
    const mouse_state& mouse = mouse_state::get();
    ent_2d* target = target_at(mouse.x, mouse.y);
    if (dragged_ == nullptr) {
        return;
    }
    // Dropping on no target at all also counts as elsewhere, as long as there is a source.
    const bool elsewhere = target != source_;
    const unsigned ends = ends_;
    bool accepted = false;
    if (target != nullptr) {
        float px = 0;
        float py = 0;
        target->pos_get(px, py);
        // active_ is already false here, so this flag is what tells drag_cancel that the outcome
        // is still open.
        dropping_ = true;
        accepted = target->drag_end(dragged_, mouse.x - px, mouse.y - py);
        dropping_ = false;
        if (ends != ends_) {
            return;
        }
    }
    if (accepted) {
        gesture_.reset();
    }
    if (source_ != nullptr) {
        source_->drag_end_return(dragged_, accepted, elsewhere);
        if (ends != ends_) {
            return;
        }
    }
    ++ends_;
    dragged_->hit_block = false;
}

// The gesture has already stopped itself on the right button, so unlike finish this leaves
// gesture_ alone.
void drag_controller::leave() {
    active_ = false;
    if (dragged_ == nullptr) {
        return;
    }
    const unsigned ends = ends_;
    if (source_ != nullptr) {
        source_->drag_leave(dragged_);
        if (ends != ends_) {
            return;
        }
    }
    ++ends_;
    dragged_->hit_block = false;
}

void drag_controller::draw_dragged() {
    if (active_ && gesture_.in_drag && dragged_ != nullptr) {
        const mouse_state& mouse = mouse_state::get();
        // With the pointer at 300 and a grab offset of -20 the entity is drawn at 280.
        dragged_->draw_at(mouse.x + grab_x_, mouse.y + grab_y_);
    }
}

void drag_controller::finish() {
    ++ends_;
    active_ = false;
    gesture_.reset();
    if (dragged_ != nullptr) {
        dragged_->hit_block = false;
    }
}

void drag_controller::drag_cancel() {
    if (!active_ && !dropping_) {
        // Between a refused click drop and the pick-up again the source has already heard
        // the outcome; only the gesture is left to stop.
        gesture_.reset();
        return;
    }
    dropping_ = false;
    ent_2d* const source = source_;
    ent_2d* const dragged = dragged_;
    // Idle before the source hears of it, so that what it does in return finds no drag.
    finish();
    if (source != nullptr && dragged != nullptr) {
        source->drag_end_return(dragged, false, false);
    }
}

void drag_controller::target_add(ent_2d* target) {
    if (target == nullptr) {
        return;
    }
    for (const ent_2d* known : targets_) {
        // Entities with empty names are told apart by address alone, so several of them can be
        // listed.
        if (known == target || (target->name.IsNotEmpty() && known->name == target->name)) {
            return;
        }
    }
    targets_.push_back(target);
}

ent_2d* drag_controller::target_at(float px, float py) const {
    // Registration order decides between overlapping targets.
    for (ent_2d* target : targets_) {
        if (target->hit_test(px, py)) {
            return target;
        }
    }
    return nullptr;
}

void drag_controller::entity_forget(ent_2d* doomed) {
    if (doomed != nullptr) {
        entities_forget([doomed](const ent_2d* entity) { return entity == doomed; });
    }
}

void drag_controller::entities_forget(const std::function<bool(const ent_2d*)>& doomed) {
    targets_.erase(std::remove_if(targets_.begin(), targets_.end(), doomed), targets_.end());
    const bool dragged_goes = dragged_ != nullptr && doomed(dragged_);
    const bool source_goes = source_ != nullptr && doomed(source_);
    if (!dragged_goes && !source_goes) {
        return;
    }
    // Clearing the pointer before finish runs keeps it from writing hit_block on an entity that is
    // going.
    if (dragged_goes) {
        dragged_ = nullptr;
    }
    if (source_goes) {
        source_ = nullptr;
    }
    // Also when idle: a refused click drop would otherwise ask a source that is going, or hand
    // out again in place of an entity that is going.
    finish();
}
