/*
 * Runs a drag through three Lua hooks, with the object's own fields as the exchange. Each method
 * fills the fields before it calls its hook, since the call itself passes no arguments, and the
 * begin and end methods read the hook's answer back from them afterwards.
 */
#include "game/objects/obj_draggable.h"

#include "game/flow/board.h"
#include "game/model/object_registry.h"
#include "game/model/var_bind.h"

void obj_draggable::declare_properties(var_bind_callback& binder) {
    obj_sprite::declare_properties(binder);
    declare_property(binder, "on_drag_begin", &on_drag_begin, kVarFunction, "Begin what you know.",
                     "");
    declare_property(binder, "on_drag_end", &on_drag_end, kVarFunction, "Finish what you know.",
                     "");
    declare_property(binder, "on_drag_leave", &on_drag_leave, kVarFunction,
                     "Abandon what you know.", "");
}

void obj_draggable::drag_entity_set(entity* e) {
    drag_entity = e;
    drag_entity_name = e != nullptr ? e->name : KS50::TString();
}

ent_2d* obj_draggable::drag_begin(float px, float py, float& grab_x, float& grab_y) {
    // Cleared first so that the last drag's entity cannot start this one: if the hook sets
    // nothing, the name stays empty and no drag begins.
    drag_entity_set(nullptr);
    drag_x = px;
    drag_y = py;
    grab_dx = 0;
    grab_dy = 0;
    script_call(on_drag_begin.get());
    grab_x = grab_dx;
    grab_y = grab_dy;
    if (drag_entity_name.IsEmpty()) {
        return nullptr;
    }
    if (owner_board == nullptr) {
        return dynamic_cast<ent_2d*>(drag_entity);
    }
    // The object of that name in the scene on show, whichever scene the answer came from.
    return dynamic_cast<ent_2d*>(object_map_find(
        &owner_board->registry, owner_board->current_scene_get(), drag_entity_name));
}

bool obj_draggable::drag_end(ent_2d* dropped, float px, float py) {
    drag_entity_set(dropped);
    drag_x = px;
    drag_y = py;
    // Acceptance is the default, so a hook has to clear this to refuse the drop.
    drag_accepted = true;
    script_call(on_drag_end.get());
    return drag_accepted;
}

void obj_draggable::drag_end_return(ent_2d* dragged, bool wanted, bool different_entity) {
    drag_entity_set(dragged);
    drag_wanted = wanted;
    drag_diff_ent = different_entity;
    script_call(on_drag_leave.get());
}
