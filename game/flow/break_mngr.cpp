/*
 * Shows queued break objects one at a time and keeps the flow's state in step with the queue. push
 * opens an object only when it lands in an empty queue. After that, a front that leaves, finished
 * by a click or dropped with its scene, leads to front_done, which opens the next object or asks
 * for the game state.
 */
#include "game/flow/break_mngr.h"

#include <algorithm>

#include "game/flow/board.h"
#include "game/flow/scene.h"
#include "game/model/ent_container.h"
#include "game/objects/obj_break.h"

void ent_break_mngr::setup(board* owner, ent_container* layer, enth_validator* filter, float px,
                           float py, int w, int h) {
    owner_board = owner;
    pos_set(px, py);
    size_set(w, h);
    clickable = !queue.empty();
    if (layer != nullptr) {
        input_layer = layer->layer_add(filter);
        layer->entity_add(input_layer, this);
    }
}

void ent_break_mngr::push(obj_break* object) {
    if (object == nullptr) {
        return;
    }
    queue.push_back(object);
    clickable = true;
    // A size of 1 means that the queue was empty before; objects behind the front wait for
    // front_done to open them.
    if (queue.size() == 1) {
        object->break_open();
        if (owner_board != nullptr) {
            owner_board->states.request_state(state_manager::kTopLevel, board::kStateBreak, false,
                                              0, object->name);
        }
    }
}

void ent_break_mngr::click(float px, float py) {
    hit_front(px, py);
}

void ent_break_mngr::hit_front(float px, float py) {
    obj_break* shown = front();
    if (shown == nullptr) {
        return;
    }
    float ox = 0, oy = 0;
    pos_get(ox, oy);
    if (!shown->break_continue(px + ox, py + oy)) {
        return;
    }
    // The closing hook may have cleared the queue (its scene went away): only a front still
    // there is dropped.
    if (!queue.empty() && queue.front() == shown) {
        queue.pop_front();
        front_done();
    }
}

void ent_break_mngr::scene_forget(const scene* doomed) {
    if (doomed == nullptr || queue.empty()) {
        return;
    }
    // Kept only to compare after the erase, as a changed front means that the next object has yet
    // to open. With A, B and C queued, losing B leaves A open and front_done is not called; losing
    // A opens B.
    const obj_break* old_front = queue.front();
    const auto held_by_scene = [doomed](const obj_break* queued) {
        return std::any_of(
            doomed->objects.begin(), doomed->objects.end(),
            [queued](const std::unique_ptr<object>& item) { return item.get() == queued; });
    };
    queue.erase(std::remove_if(queue.begin(), queue.end(), held_by_scene), queue.end());
    if (queue.empty() || queue.front() != old_front) {
        front_done();
    }
}

void ent_break_mngr::front_done() {
    if (!queue.empty()) {
        queue.front()->break_open();
        return;
    }
    clickable = false;
    if (owner_board != nullptr) {
        owner_board->states.request_state(state_manager::kTopLevel, board::kStateGame, false, 0);
    }
}
