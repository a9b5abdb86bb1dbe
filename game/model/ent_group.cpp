/*
 * Stores each child with an offset and works out the child's place from the group's position plus
 * that offset on every move, so no error builds up. Children are borrowed unless added as owned.
 */
#include "game/model/ent_group.h"

#include <algorithm>

ent_group::~ent_group() {
    for (child& c : children) {
        if (c.owned) {
            delete c.entity;
        }
    }
}

void ent_group::add(ent_2d* entity) {
    if (entity == nullptr) {
        return;
    }
    child added;
    entity->pos_get(added.offset_x, added.offset_y);
    added.entity = entity;
    entity->pos_set(x + added.offset_x, y + added.offset_y);
    children.push_back(added);
    // Zero is the fallback, since size_get may leave its arguments untouched, as a collection
    // showing no frame does.
    int w = 0;
    int h = 0;
    entity->size_get(w, h);
    width = std::max(width, w);
    height = std::max(height, h);
}

void ent_group::add_owned(std::unique_ptr<ent_2d> entity) {
    if (entity == nullptr) {
        return;
    }
    add(entity.get());
    children.back().owned = true;
    // Released only after the child is stored and marked, so exactly one side deletes it.
    entity.release();
}

void ent_group::pos_set(float px, float py) {
    ent_2d::pos_set(px, py);
    for (child& c : children) {
        c.entity->pos_set(px + c.offset_x, py + c.offset_y);
    }
}

void ent_group::draw_at(float px, float py) {
    for (child& c : children) {
        if (c.shown) {
            c.entity->draw_at(px + c.offset_x, py + c.offset_y);
        }
    }
}

int ent_group::child_index(const KS50::TString& child_name) const {
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i].entity->name == child_name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
