// A 2D entity that moves and draws a set of child entities as one: each child keeps its offset
// from the group's position. The group draws nothing of its own; its size is that of its
// largest child in each dimension. It keeps the plain 2D entity's kind; layout kind "group",
// whose nested entries become its children.
#pragma once

#include <memory>
#include <vector>

#include "core/text/string.h"
#include "game/model/entity.h"
#include "game/model/entity_layout.h"

class ent_group : public ent_2d, public layout_group {
public:
    struct child {
        float offset_x = 0;
        float offset_y = 0;
        bool shown = true;
        ent_2d* entity = nullptr;
        // The group deletes the child with itself.
        bool owned = false;
    };

    ent_group() = default;
    ~ent_group() override;

    // The child's present position becomes its offset; the child moves to the group's position
    // plus that offset, shown and not owned. Null is ignored.
    void add(ent_2d* entity) override;
    // The same, and the group deletes the child with itself.
    void add_owned(std::unique_ptr<ent_2d> entity);
    // Moves the group and every child with it.
    void pos_set(float px, float py) override;
    // Draws every shown child at the point plus its offset.
    void draw_at(float px, float py) override;
    // The place from 0 of the first child with the name; -1 when none has it.
    int child_index(const KS50::TString& child_name) const;

    std::vector<child> children;
};
