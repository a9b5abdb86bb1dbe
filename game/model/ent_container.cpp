/*
 * Keeps layers of borrowed entity pointers and turns the mouse state into hover notices and
 * clicks. Each update runs the drag controller, picks the topmost accepting entity, tells the old
 * one it was left and the new one it is hovered, then delivers a press. Notices may call back and
 * have entities forgotten, so hovered_ is the shared state that update reads again after each of
 * them.
 */
#include "game/model/ent_container.h"

#include <algorithm>

#include "game/model/entity.h"
#include "game/model/mouse_state.h"

int ent_container::layer_add(enth_validator* validator) {
    if (validator == nullptr) {
        // The validator lives on the heap, so the layer's pointer to it stays valid when the
        // vector grows.
        owned_validators_.push_back(std::make_unique<enth_validator>());
        validator = owned_validators_.back().get();
    }
    layers_.push_back(layer{{}, validator});
    return layer_count() - 1;
}

int ent_container::entity_add(int index, ent_2d* entity) {
    if (index < 0 || index >= layer_count() || entity == nullptr) {
        return -1;
    }
    std::vector<ent_2d*>& entities = layers_[index].entities;
    entities.push_back(entity);
    return static_cast<int>(entities.size()) - 1;
}

bool ent_container::layer_accepts(int index, ent_2d* entity) {
    return index >= 0 && index < layer_count() && layers_[index].validator->accept(entity);
}

void ent_container::layer_clear(int index) {
    if (index < 0 || index >= layer_count()) {
        return;
    }
    std::vector<ent_2d*>& entities = layers_[index].entities;
    if (hovered_ != nullptr &&
        std::find(entities.begin(), entities.end(), hovered_) != entities.end()) {
        hovered_ = nullptr;
    }
    entities.clear();
}

void ent_container::lock_set(bool on) {
    locked_ = on;
    if (on) {
        hovered_ = nullptr;
    }
}

ent_2d* ent_container::pick(float px, float py) const {
    for (auto layer_it = layers_.rbegin(); layer_it != layers_.rend(); ++layer_it) {
        for (auto it = layer_it->entities.rbegin(); it != layer_it->entities.rend(); ++it) {
            ent_2d* candidate = *it;
            // The layer's filter is asked last, only about an entity that is hit. A refusal does
            // not end the search, so an entity underneath can still be picked.
            if (candidate->clickable && candidate->pointer_reaches(px, py) &&
                candidate->hit_test(px, py) && layer_it->validator->accept(candidate)) {
                return candidate;
            }
        }
    }
    return nullptr;
}

void ent_container::update() {
    if (locked_) {
        return;
    }
    drag_.update();
    mouse_state& mouse = mouse_state::get();
    // Read after the drag step, which may itself have had the hovered entity forgotten.
    ent_2d* previous = hovered_;
    hovered_ = pick(mouse.x, mouse.y);
    if (previous != nullptr && previous != hovered_) {
        previous->mouse_out();
    }
    if (hovered_ != nullptr) {
        hovered_->mouse_over();
    }
    // Taken every frame, also over nothing, so a press in empty space never clicks what the
    // pointer reaches later. The hovered entity is read again: what its notice ran may have
    // had it forgotten.
    if (mouse.press_pos_get(mouse_state::kLeft, nullptr, nullptr) && hovered_ != nullptr) {
        float ex = 0;
        float ey = 0;
        hovered_->pos_get(ex, ey);
        // The click point is relative to the entity's position: pointer (120, 80) over an entity
        // at (100, 50) gives (20, 30).
        hovered_->click(mouse.x - ex, mouse.y - ey);
    }
}

void ent_container::entity_forget(ent_2d* doomed) {
    if (doomed != nullptr) {
        entities_forget([doomed](const ent_2d* entity) { return entity == doomed; });
    }
}

void ent_container::entities_forget(const std::function<bool(const ent_2d*)>& doomed) {
    for (layer& each : layers_) {
        // Survivors keep their order, and with it the picking order, but positions returned
        // earlier by entity_add may shift down.
        each.entities.erase(std::remove_if(each.entities.begin(), each.entities.end(), doomed),
                            each.entities.end());
    }
    if (hovered_ != nullptr && doomed(hovered_)) {
        hovered_ = nullptr;
    }
    drag_.entities_forget(doomed);
}
