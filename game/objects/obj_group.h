// The group object: holds other scene objects of its scene as one group, moves and draws them
// together and switches them on and off together. The objects stay the scene's.
#pragma once

#include <vector>

#include "core/text/string.h"
#include "game/model/ent_group.h"
#include "game/model/obj_ref.h"
#include "game/objects/object.h"

class obj_group : public obj_sprite {
public:
    obj_group();
    ~obj_group() override;

    // The sprite object's properties, then "subobjects".
    void declare_properties(var_bind_callback& binder) override;
    // Groups every object that `subobjects` names and finds; no sprites, fade or sounds.
    void init() override;
    // The members, while the group is active.
    void draw() override;
    // Moves the members, not the group object.
    void pos_set(float px, float py) override;
    void draw_at(float px, float py) override;
    // Switches every member; the group's own activity stays.
    void active_set(bool on) override;

    obj_list_ref subobjects;
    ent_group group;

private:
    // Lets go of the members the registry no longer finds: objects deleted since they were
    // grouped (their scene unloaded, or a script deleted them).
    void members_forget_gone();

    // The name each member had when grouped, beside the group's children.
    std::vector<KS50::TString> member_names_;
};
