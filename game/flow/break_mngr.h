// The board's break queue: an invisible entity over the scene area, on its own input layer,
// that keeps the break objects (story pages, conversations) waiting to be shown, first in
// first out. While one is queued it takes every click over the scene and hands it to the
// front object; it asks the flow for the state "break" when the first object is queued and
// for "game" when the queue runs empty.
#pragma once

#include <deque>

#include "game/model/entity.h"

class board;
class ent_container;
class enth_validator;
class obj_break;
class scene;

class ent_break_mngr : public ent_2d {
public:
    ent_break_mngr() = default;

    // Takes the scene area and a new input layer of the entity layer, filtered like the
    // board's scene layers. Called once, after the scene entity is placed.
    void setup(board* owner, ent_container* layer, enth_validator* filter, float px, float py,
               int w, int h);
    // Queues the object; the first one opens at once and starts the break.
    void push(obj_break* object);
    // Hands the click, moved into scene coordinates, to the front object.
    void click(float px, float py) override;
    void hit_front(float px, float py);
    // Lets go of the objects of a scene about to be deleted; the next one left opens, or the
    // break ends when none is.
    void scene_forget(const scene* doomed);

    size_t queued() const { return queue.size(); }
    obj_break* front() const { return queue.empty() ? nullptr : queue.front(); }

    // Not owned: the scenes own their objects.
    std::deque<obj_break*> queue;
    board* owner_board = nullptr;
    int input_layer = -1;

private:
    // The queue lost its front: opens the next object or ends the break.
    void front_done();
};
