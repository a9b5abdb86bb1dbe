#include "game/objects/obj_group.h"

#include <algorithm>

#include "game/model/object_registry.h"
#include "game/model/var_bind.h"

obj_group::obj_group() = default;

obj_group::~obj_group() = default;

void obj_group::declare_properties(var_bind_callback& binder) {
    obj_sprite::declare_properties(binder);
    var_bind_desc desc;
    desc.member = &subobjects;
    desc.type = kVarObjectList;
    desc.help = "List of object names.";
    desc.context = registry;
    binder.bind(desc, "subobjects");
}

void obj_group::init() {
    subobjects.resolve();
    group.children.clear();
    member_names_.clear();
    for (entity* member : subobjects.targets) {
        if (auto* placed = dynamic_cast<ent_2d*>(member)) {
            group.add(placed);
            member_names_.push_back(placed->name);
        }
    }
}

void obj_group::members_forget_gone() {
    // A member is known to be alive only while the registry still finds it under the name it
    // had when grouped; the others are dropped without being touched.
    if (member_names_.size() != group.children.size()) {
        return;  // children added by hand, not through `init`: not this list's to judge
    }
    size_t kept = 0;
    for (size_t i = 0; i < group.children.size(); ++i) {
        const bool alive = subobjects.registry != nullptr &&
                           object_map_find(subobjects.registry, scene_record, member_names_[i]) ==
                               group.children[i].entity;
        if (alive) {
            group.children[kept] = group.children[i];
            member_names_[kept] = member_names_[i];
            ++kept;
        }
    }
    group.children.resize(kept);
    member_names_.resize(kept);
}

void obj_group::draw() {
    if (active) {
        members_forget_gone();
        group.draw();
    }
}

void obj_group::pos_set(float px, float py) {
    members_forget_gone();
    group.pos_set(px, py);
}

void obj_group::draw_at(float px, float py) {
    members_forget_gone();
    group.draw_at(px, py);
}

void obj_group::active_set(bool on) {
    members_forget_gone();
    for (const ent_group::child& member : group.children) {
        if (auto* grouped = dynamic_cast<object*>(member.entity)) {
            grouped->active_set(on);
        }
    }
}
