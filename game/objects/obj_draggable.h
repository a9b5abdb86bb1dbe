// The draggable: a sprite object whose drag and drop is written in Lua. The scene passes it
// the drag controller's calls (once a script listed it with "add_drag_on"); its hooks learn
// the points through its messages and answer which object to drag and whether a drop is taken.
#pragma once

#include <memory>

#include "core/script/lua_function.h"
#include "core/text/string.h"
#include "game/objects/object.h"

class obj_draggable : public obj_sprite {
public:
    obj_draggable() : obj_sprite(kKindObjDraggable, "obj_draggable") {}

    // The sprite object's properties, then "on_drag_begin", "on_drag_end", "on_drag_leave".
    void declare_properties(var_bind_callback& binder) override;
    // Runs "on_drag_begin" at the absolute point; the object of the current scene named by
    // the answer is dragged, with the grab offset the hook left. No answer: no drag, (0, 0).
    ent_2d* drag_begin(float px, float py, float& grab_x, float& grab_y) override;
    // Runs "on_drag_end" with the dropped entity and point; the hook may refuse the drop.
    bool drag_end(ent_2d* dropped, float px, float py) override;
    // Runs "on_drag_leave" with how the drag that began here ended.
    void drag_end_return(ent_2d* dragged, bool wanted, bool different_entity) override;

    // The entity the current drag is about: the hook's answer, the entity dropped or left.
    void drag_entity_set(entity* e);

    std::unique_ptr<KS50::TLuaFunction> on_drag_begin;
    std::unique_ptr<KS50::TLuaFunction> on_drag_end;
    std::unique_ptr<KS50::TLuaFunction> on_drag_leave;
    entity* drag_entity = nullptr;
    // Its name, which the messages report: the entity itself may be gone by then.
    KS50::TString drag_entity_name;
    bool drag_accepted = false;
    float drag_x = 0;
    float drag_y = 0;
    float grab_dx = 0;
    float grab_dy = 0;
    bool drag_wanted = false;
    bool drag_diff_ent = false;
};
