#include "game/flow/scene.h"

#include "game/flow/board.h"
#include "game/objects/object.h"

scene::scene(const KS50::TString& scene_name) : name(scene_name) {}

scene::~scene() {
    if (owner != nullptr) {
        for (const std::unique_ptr<object>& item : objects) {
            owner->registry.remove_object(item.get());
        }
    }
}

object* scene::add_object(std::unique_ptr<object> added) {
    if (!added) {
        return nullptr;
    }
    if (added->name.IsNotEmpty()) {
        for (const std::unique_ptr<object>& item : objects) {
            if (item->name == added->name) {
                return nullptr;  // the first object keeps the name
            }
        }
    }
    object* kept = added.get();
    objects.push_back(std::move(added));
    if (owner != nullptr) {
        kept->registry = &owner->registry;
        owner->registry.add(this, kept);
    }
    return kept;
}

void scene::enter_layer() {
    if (owner == nullptr || owner->ui_layer == nullptr || owner->scene_layer < 0) {
        return;
    }
    owner->ui_layer->layer_clear(owner->scene_layer);
    for (const std::unique_ptr<object>& item : objects) {
        owner->ui_layer->entity_add(owner->scene_layer, item.get());
    }
}

void scene::run_on_enter() {
    if (owner != nullptr) {
        owner->run_object_callback(nullptr, on_enter.get());
    }
}

void scene::run_on_exit() {
    if (owner != nullptr) {
        owner->run_object_callback(nullptr, on_exit.get());
    }
}

void scene::pointer_step() {
    for (const std::unique_ptr<object>& item : objects) {
        item->update();
    }
    if (owner == nullptr) {
        return;
    }
    message_mngr* manager = owner->messages();
    if (manager != nullptr) {
        manager->trace = false;
    }
    owner->run_object_callback(nullptr, on_print.get());
    if (manager != nullptr) {
        manager->trace = true;
    }
}

void scene::draw() {
    for (const std::unique_ptr<object>& item : objects) {
        item->draw();
    }
    if (owner != nullptr) {
        owner->story_curtain.update();
    }
    // Pages and conversations draw over the curtain.
    for (const std::unique_ptr<object>& item : objects) {
        item->post_draw();
    }
}
