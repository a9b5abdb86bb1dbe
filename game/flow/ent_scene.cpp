/*
 * Passes drags on to the objects of the shown scene and answers whether a drop was taken.
 * Positions come in relative to this entity, and its x and y are added before an object sees them.
 * drag_begin() records the pressed object in drag_target, to which drag_end_return() and
 * drag_leave() report, while drag_end() deals with the object hovered at the drop. The pointers
 * are not owned, so forget() has to run before a scene goes.
 */
#include "game/flow/ent_scene.h"

#include "game/flow/board.h"
#include "game/flow/scene.h"
#include "game/model/mouse_state.h"
#include "game/objects/object.h"
#include "services/game_state/game_state.h"

namespace {

constexpr const char* kItemTag = "item";
constexpr const char* kObjectTag = "obj";

}  // namespace

ent_scene::ent_scene() : ent_2d(kKindEntScene, "scene") {}

bool ent_scene::game_active() const {
    return owner_board != nullptr && owner_board->flags.game_active;
}

object* ent_scene::candidate() const {
    if (owner_board == nullptr || owner_board->ui_layer == nullptr) {
        return nullptr;
    }
    return dynamic_cast<object*>(owner_board->ui_layer->hovered_get());
}

bool ent_scene::is_draggable(const object* candidate) const {
    return shown_scene != nullptr && shown_scene->is_draggable(candidate);
}

void ent_scene::show(scene* shown) {
    // Showing the same scene again keeps drag_target, so a drag under way does not lose its
    // object.
    if (shown != shown_scene) {
        drag_target = nullptr;
    }
    shown_scene = shown;
}

bool ent_scene::draggable_add(entity* added) {
    auto* target = dynamic_cast<object*>(added);
    return target != nullptr && shown_scene != nullptr && shown_scene->draggable_add(target);
}

void ent_scene::forget(const scene* doomed) {
    // Without this, a null argument would match a drag target that has no scene and drop it.
    if (doomed == nullptr) {
        return;
    }
    // Reads the target's scene_record, so the scene's objects must still be alive here.
    if (drag_target != nullptr && drag_target->scene_record == doomed) {
        drag_target = nullptr;
    }
    if (shown_scene == doomed) {
        shown_scene = nullptr;
    }
}

ent_2d* ent_scene::drag_begin(float px, float py, float& grab_x, float& grab_y) {
    // What was pressed, not what the pointer is over by now: a press that moves fast leaves a
    // small part before the gesture counts as a drag, and the drag would find nothing.
    object* target = owner_board != nullptr && owner_board->ui_layer != nullptr
                         ? dynamic_cast<object*>(owner_board->ui_layer->pick(px + x, py + y))
                         : nullptr;
    // game_active() comes first because it is false without a board, which keeps the owner_board
    // dereference below from being reached.
    if (!game_active() || !is_draggable(target) ||
        !owner_board->ui_layer->layer_accepts(owner_board->scene_layer, target)) {
        return nullptr;
    }
    drag_target = target;
    return target->drag_begin(px + x, py + y, grab_x, grab_y);
}

bool ent_scene::drag_end(ent_2d* dragged, float px, float py) {
    object* target = candidate();
    const float ax = px + x;
    const float ay = py + y;
    // An item may be dropped on an object that is not among the draggables; the list matters just
    // for the branch below.
    if (dragged != nullptr && dragged->type_tag == kItemTag && target != nullptr) {
        const bool used = target->item_use(dragged, ax, ay);
        // The drop is the press's use: it clicks nothing else.
        mouse_state::get().buttons[mouse_state::kLeft].fresh = false;
        if (used && owner_board != nullptr && owner_board->metrics_on) {
            if (KS50::TGameState* state = KS50::TGameState::Get()) {
                state->SetIntValue("++SceneUsefulClicks", 0);
            }
        }
        return used;
    }
    if (is_draggable(target) && game_active()) {
        const bool taken = target->drag_end(dragged, ax, ay);
        if (taken) {
            drag_target = nullptr;
        }
        return taken;
    }
    // Reached with no draggable under the pointer or outside the active game: an "obj" drag still
    // counts as taken, an item does not.
    return dragged != nullptr && dragged->type_tag == kObjectTag;
}

void ent_scene::drag_end_return(ent_2d* dragged, bool accepted, bool elsewhere) {
    if (dragged != nullptr && dragged->type_tag == kItemTag && !accepted) {
        dragged->scale_xy_set(1, 1);
        dragged->alpha_set(1);
    }
    if (game_active() && drag_target != nullptr) {
        drag_target->drag_end_return(dragged, accepted, elsewhere);
    }
}

void ent_scene::drag_leave(ent_2d* dragged) {
    // A drag that leaves brings no position, so the item goes back at the mouse's current one.
    if (dragged != nullptr && dragged->type_tag == kItemTag && owner_board != nullptr) {
        const mouse_state& mouse = mouse_state::get();
        owner_board->add_to_inventory(dragged, mouse.x, mouse.y);
        owner_board->states.request_state(state_manager::kTopLevel, board::kStateGame, false, 0);
    }
    if (game_active() && drag_target != nullptr) {
        drag_target->drag_leave(dragged);
    }
}
