// A game window's entity layers, through which the entity under the pointer is found each
// frame, told that the pointer is over it or has left it, and clicked on a fresh left press.
// It is the window's one pointer dispatcher: layers are picked from the last added to the
// first and, inside a layer, from the last added entity to the first, so what is drawn on top
// wins. The container refers to its entities; their owners clear a layer before deleting them.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "game/model/drag_controller.h"

class ent_2d;

// A layer's filter; the base accepts every entity.
class enth_validator {
public:
    virtual ~enth_validator() = default;
    virtual bool accept(ent_2d*) { return true; }
};

class ent_container {
public:
    ent_container() = default;
    ent_container(const ent_container&) = delete;
    ent_container& operator=(const ent_container&) = delete;

    // Appends a layer filtered by the validator (not owned), or by a base validator the
    // container makes and owns when none is given; returns the layer's index.
    int layer_add(enth_validator* validator);
    // Appends the entity to the layer; returns its position in the layer, -1 for no layer.
    int entity_add(int layer, ent_2d* entity);
    bool layer_accepts(int layer, ent_2d* entity);
    // Empties the layer. The hovered entity is forgotten when it was in it, so no notice
    // reaches an entity its owner deletes next.
    void layer_clear(int layer);
    // Locking also forgets the hovered entity, without telling it.
    void lock_set(bool on);
    bool locked_get() const { return locked_; }
    // The per-frame step: the drag controller, then the pick, its notices and the click.
    void update();
    // Forgets an entity about to be deleted, while it is still whole: it leaves every layer, is
    // no longer the hovered entity, and the drag controller lets go of it
    // (`drag_controller::entity_forget`). Safe from inside the notices, clicks and drag
    // operations the container is running.
    void entity_forget(ent_2d* doomed);
    // The same for every entity the test names: for the objects of a scene being torn down.
    void entities_forget(const std::function<bool(const ent_2d*)>& doomed);

    ent_2d* hovered_get() const { return hovered_; }
    // The entity the pointer would hover at the point: the last added layer first, the last
    // added entity of a layer first, clickable, hit and accepted by its layer.
    ent_2d* pick(float px, float py) const;
    drag_controller& drag_get() { return drag_; }
    int layer_count() const { return static_cast<int>(layers_.size()); }

private:
    struct layer {
        std::vector<ent_2d*> entities;
        enth_validator* validator = nullptr;
    };

    std::vector<layer> layers_;
    std::vector<std::unique_ptr<enth_validator>> owned_validators_;
    bool locked_ = false;
    ent_2d* hovered_ = nullptr;
    drag_controller drag_;
};
