/*
 * Binds the door's three settings to script properties and turns a click into a scene change
 * request. The sprite object's own click handling runs first, then the board receives the scene
 * name with both flags, and the click is counted as useful last. The loading, freeing and
 * discarding are left to the board.
 */
#include "game/objects/obj_door.h"

#include "game/flow/board.h"
#include "game/model/var_bind.h"

void obj_door::declare_properties(var_bind_callback& binder) {
    declare_property(binder, "scene", &scene, kVarString,
                     "Scene to go. It will be a smooth transition unless the scene is not "
                     "currently loaded, in witch case it will be loaded, first with persistence "
                     "and if there isn't persistence information, then from game scripts.",
                     "");
    declare_property(binder, "free_current", &free_current, kVarBool,
                     "Say true to free the current scenes. Do it if you think there are too many "
                     "scenes loaded already. If unsure it will probably be needed.",
                     "false");
    declare_property(binder, "discard_current", &discard_current, kVarBool,
                     "Say true to discard the current scenes, not saving them to disc. If there "
                     "were scenes saved they will be deleted.",
                     "false");
    obj_sprite::declare_properties(binder);
}

void obj_door::click(float px, float py) {
    obj_sprite::click(px, py);
    if (owner_board != nullptr) {
        owner_board->request_scene_change(scene, free_current, discard_current, false);
    }
    // Outside the board check, so the click counts as useful even when no board was there to ask.
    useful_click_count();
}
