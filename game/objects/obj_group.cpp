#include "game/objects/obj_group.h"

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
    for (entity* member : subobjects.targets) {
        if (auto* placed = dynamic_cast<ent_2d*>(member)) {
            group.add(placed);
        }
    }
}

void obj_group::draw() {
    if (active) {
        group.draw();
    }
}

void obj_group::pos_set(float px, float py) {
    group.pos_set(px, py);
}

void obj_group::draw_at(float px, float py) {
    group.draw_at(px, py);
}

void obj_group::active_set(bool on) {
    for (entity* member : subobjects.targets) {
        if (auto* grouped = dynamic_cast<object*>(member)) {
            grouped->active_set(on);
        }
    }
}
