#include "game/model/drag_controller.h"

#include "game/model/entity.h"
#include "game/model/mouse_state.h"

void drag_controller::update() {
    // Nothing begins a drag until the gesture detectors exist, so there is nothing to step.
}

void drag_controller::draw_dragged() {
    if (active_ && dragged_ != nullptr) {
        const mouse_state& mouse = mouse_state::get();
        dragged_->draw_at(mouse.x + grab_x_, mouse.y + grab_y_);
    }
}

void drag_controller::drag_cancel() {
    if (source_ != nullptr) {
        source_->drag_end_return(dragged_, false, false);
    }
    if (dragged_ != nullptr) {
        dragged_->hit_block = false;
    }
    // Forgotten, so that nothing later compares against or draws an entity its owner may
    // delete once the drag is off.
    dragged_ = nullptr;
    source_ = nullptr;
    active_ = false;
}

void drag_controller::target_add(ent_2d* target) {
    if (target == nullptr) {
        return;
    }
    for (const ent_2d* known : targets_) {
        if (known == target || (target->name.IsNotEmpty() && known->name == target->name)) {
            return;
        }
    }
    targets_.push_back(target);
}

ent_2d* drag_controller::target_at(float px, float py) const {
    for (ent_2d* target : targets_) {
        if (target->hit_test(px, py)) {
            return target;
        }
    }
    return nullptr;
}
