/*
 * Gives the messages for single scene-object kinds their script names, and holds the run bodies
 * too long for the header. Each constructor passes name, target kind and help text to its base,
 * then calls declare with the fields the message exchanges. A run reads the input fields, acts on
 * the target and leaves any answer in reply or in a table. Scripts count slots and sprites from 1
 * but the targets' indexes start at 0, so runs convert both ways. Grid messages that name a slot
 * pass through grid_slot_message::run, which finds the cell for their run_on.
 */
#include "game/objects/messages_kinds.h"

#include "core/script/script_number.h"
#include "game/model/path_helper.h"

namespace {

// Shared by the drag begin and drag end tables, so that both give the point under the same keys.
// It takes a reference, so callers test their table pointer first.
void SetPoint(KS50::TLuaTable& info, float x, float y) {
    info.SetNumber("x", x);
    info.SetNumber("y", y);
}

}  // namespace

msg_speed_set::msg_speed_set()
    : message_kind("speed_set", kKindObjAnimation, "Sets the speed of the animation.") {
    // The tag must agree with the member behind the address: kVarFloat with a float, kVarInt with
    // an int and so on. The name is the key for the field, and the address is that of this
    // message's own member, where run finds the value.
    declare({{"speed", kVarFloat, &speed}});
}

void msg_speed_set::run(obj_animation& target) {
    // The speed is kept both in the object and in its animation; writing only one would leave the
    // other with the old value.
    target.speed = speed;
    target.frames.anim.speed_set(speed);
}

msg_play_set::msg_play_set()
    : message_kind("play_set", kKindObjAnimation, "Plays or pauses the animation.") {
    declare({{"play", kVarBool, &play}});
}

msg_backward_set::msg_backward_set()
    : message_kind("backward_set", kKindObjAnimation, "Sets the direction of playing.") {
    declare({{"backward", kVarBool, &backward}});
}

msg_backward_switch::msg_backward_switch()
    : message_kind("backward_switch", kKindObjAnimation, "Switches the direction of playing.") {
    // Nothing to declare: the new direction depends only on the present one, so a second send
    // undoes the first.
    declare({});
}

msg_rewind::msg_rewind()
    : message_kind("rewind", kKindObjAnimation, "Stops and rewinds an animation object.") {
    declare({});
}

msg_load_anim_gfx::msg_load_anim_gfx()
    : message_kind("load_anim_gfx", kKindObjAnimation, "Reloads the animation's graphics.") {
    declare({{"file", kVarString, &file}, {"ext", kVarString, &ext}});
}

// Both strings go on unchanged. Unlike msg_load_spr::run, this does not call path_helper::find, so
// any search for the file is up to the animation.
void msg_load_anim_gfx::run(obj_animation& target) {
    target.load_anim_gfx(file, ext);
}

msg_frame_get::msg_frame_get()
    : message_kind("frame?", kKindObjAnimation,
                   "Gets the current frame the animation is showing.") {
    // The same type as frame in msg_frame_set, so a position read here can be sent back without
    // rounding.
    declare({{"reply", kVarFloat, &reply}});
}

msg_frame_set::msg_frame_set()
    : message_kind("frame_set", kKindObjAnimation, "Sets the current frame.") {
    declare({{"frame", kVarFloat, &frame}});
}

msg_num_frames_get::msg_num_frames_get()
    : message_kind("num_frames?", kKindObjAnimation, "Gets the number of frames.") {
    declare({{"reply", kVarInt, &reply}});
}

msg_is_complete::msg_is_complete()
    : message_kind("complete?", kKindObjAnimation, "Is the animation complete.") {
    declare({{"reply", kVarBool, &reply}});
}

msg_hard_return::msg_hard_return()
    : message_kind("hard_return", kKindObjGet, "Adjust the hard_return parameter.") {
    declare({});
}

msg_usable_used_by_get::msg_usable_used_by_get()
    : message_kind("usable_used_by?", kKindObjUsable, "Gets the item the usable was used by.") {
    // The answer is the item's name, not the object, hence kVarString and not kVarObject.
    declare({{"reply", kVarString, &reply}});
}

msg_usable_allow_use::msg_usable_allow_use()
    : message_kind("usable_allow_use", kKindObjUsable, "Allows or not the usage of a usable.") {
    // Feeds use_accepted, while msg_usable_reject feeds use_rejects. The flags are separate, so
    // sending one message leaves the other's flag as it was.
    declare({{"allow", kVarBool, &allow}});
}

msg_usable_reject::msg_usable_reject()
    : message_kind("usable_reject", kKindObjUsable,
                   "Allows or not the reject of the usable. Only applies when use is not "
                   "allowed.") {
    declare({{"reject", kVarBool, &reject}});
}

msg_usable_no_deactivate::msg_usable_no_deactivate()
    : message_kind("usable_no_deactivate", kKindObjUsable,
                   "Avoids deactivation of an usable after using it.") {
    declare({});
}

msg_add_use::msg_add_use() : message_kind("add_use", kKindObjItem, "Adds a use to an item.") {
    declare({});
}

msg_restore_uses::msg_restore_uses()
    : message_kind("restore_uses", kKindObjItem,
                   "Restores the original number of usages of an item.") {
    declare({});
}

msg_set_uses::msg_set_uses() : message_kind("set_uses", kKindObjItem, "Sets the number of uses.") {
    declare({{"uses", kVarInt, &uses}});
}

msg_uses::msg_uses()
    : message_kind("uses?", kKindObjItem, "Gets the current number of uses of an item.") {
    declare({{"reply", kVarInt, &reply}});
}

msg_make_use::msg_make_use() : message_kind("make_use", kKindObjItem, "Uses one item.") {
    declare({});
}

msg_add_item_reject::msg_add_item_reject()
    : message_kind("add_item_reject", kKindObjItem,
                   "Adds a rejection for the item that will happen when no other rejections do "
                   "apply (low prio).") {
    declare({{"text", kVarString, &text}});
}

msg_set_sprite::msg_set_sprite()
    : message_kind("set_sprite", kKindObjSprite, "Sets the current sprite. Legit.") {
    declare({{"n", kVarInt, &n}});
}

void msg_set_sprite::run(obj_sprite& target) {
    // n counts from 1. With three sprites, 1 to 3 pass, while 0 or 4 is logged and the selection
    // stays. With a count of 0 no n can pass.
    if (n < 1 || n > target.sprite_count()) {
        message_log_out_of_range(*this, target, "sprite", n);
        return;
    }
    // sprite_select counts from 0, so n = 3 selects index 2. The check above keeps the index
    // between 0 and sprite_count() - 1.
    target.sprite_select(n - 1);
}

msg_num_sprites::msg_num_sprites()
    : message_kind("num_sprites?", kKindObjSprite,
                   "Return the total number of sprites of an obj_sprite.") {
    declare({{"reply", kVarInt, &reply}});
}

msg_set_crop::msg_set_crop() : message_kind("set_crop", kKindObjSprite, "Sets the crop.") {
    declare(
        {{"x1", kVarInt, &x1}, {"y1", kVarInt, &y1}, {"x2", kVarInt, &x2}, {"y2", kVarInt, &y2}});
}

msg_crop_calib::msg_crop_calib()
    : message_kind("crop_calib", kKindObjSprite,
                   "Readjust the position after a crop has been done to simulate the graphics "
                   "remains in the same position.") {
    // Carries no numbers, so crop_calib has to work from what the sprite object already holds; the
    // crop must come first.
    declare({});
}

msg_load_spr::msg_load_spr()
    : message_kind("load_spr", kKindObjSprite,
                   "Loads an sprite and stores it in a slot. Slot must exist.") {
    declare({{"file", kVarString, &file}, {"slot", kVarInt, &slot}});
}

void msg_load_spr::run(obj_sprite& target) {
    // Two failures end in the same null: the object has no sprites, or sprite_get finds no entry.
    // The pointer is tested first because the call goes through it. Slot 2 asks for entry 1.
    ent_masked_sprite* sprite = target.sprites ? target.sprites->sprite_get(slot - 1) : nullptr;
    if (sprite == nullptr) {
        message_log_out_of_range(*this, target, "sprite slot", slot);
        return;
    }
    // The filename must be set before init(), which takes no argument and so has to find it in the
    // sprite. The entry itself is reused, so its place in the list does not change.
    sprite->filename = path_helper::find(file);
    sprite->init();
}

msg_blend_mode_set::msg_blend_mode_set()
    : message_kind("blend_mode_set", kKindObjSprite,
                   "Sets the blend mode for the object's sprite") {
    declare({{"mode", kVarInt, &mode}});
}

void msg_blend_mode_set::run(obj_sprite& target) {
    // An object without sprites is passed over with no log entry, unlike a bad slot in
    // msg_load_spr.
    if (target.sprites) {
        target.sprites->blend_mode_set(mode);
    }
}

msg_cur_sprite::msg_cur_sprite()
    : message_kind("cur_sprite?", kKindObjSprite,
                   "Gets the index of the currently selected sprite") {
    declare({{"reply", kVarInt, &reply}});
}

void msg_cur_sprite::run(obj_sprite& target) {
    // Without sprites the answer is 0. reply is written either way, so no value from an earlier
    // run survives.
    reply = target.sprites ? target.sprites->current_index() : 0;
}

msg_drag_begin_info::msg_drag_begin_info()
    : message_kind("on_drag_begin_info", kKindObjDraggable,
                   "Returns information about drag that began. x, y information about the "
                   "clicking pos. dx, dy is infoirmation YOU set with shift. You might need to "
                   "call more if you need (x, y) to set (dx, dy)") {
    declare({{"info", kVarLuaTable, &info}});
}

void msg_drag_begin_info::run(obj_draggable& target) {
    // This fills a table it is given and does not create one; with no table the run does nothing.
    if (info) {
        SetPoint(*info, target.drag_x, target.drag_y);
        info->SetNumber("dx", target.grab_dx);
        info->SetNumber("dy", target.grab_dy);
    }
}

msg_drag_begin_return_obj::msg_drag_begin_return_obj()
    : message_kind("on_drag_begin_return_obj", kKindObjDraggable,
                   "Returns the object to the drag callback.") {
    // The reference travels from the script to the draggable: run passes it to drag_entity_set,
    // and the message has no reply.
    declare({{"obj", kVarObject, &obj}});
}

msg_drag_end_info::msg_drag_end_info()
    : message_kind("on_drag_end_info", kKindObjDraggable,
                   "Returns information about drag that ended. obj is the object and x, y the "
                   "place.") {
    declare({{"info", kVarLuaTable, &info}});
}

void msg_drag_end_info::run(obj_draggable& target) {
    if (info) {
        SetPoint(*info, target.drag_x, target.drag_y);
        // With an empty name the key is not touched, so in a fresh table the script finds obj
        // missing, not an empty string.
        if (target.drag_entity_name.IsNotEmpty()) {
            info->SetString("obj", target.drag_entity_name);
        }
    }
}

msg_drag_end_return::msg_drag_end_return()
    : message_kind("on_drag_end_return_obj", kKindObjDraggable,
                   "Returns the object to the drag callback.") {
    // obj is a bool here, although the message name speaks of an object: run stores it in
    // drag_accepted. The tag has to stay kVarBool to match the member.
    declare({{"obj", kVarBool, &obj}});
}

msg_drag_leave_info::msg_drag_leave_info()
    : message_kind("on_drag_leave_info", kKindObjDraggable,
                   "Returns information about leaving message. obj is the object leaving and "
                   "wanted is a bool that is true if the object was wanted by the destination, "
                   "diff_ent is true if the destination entity is different from origin.") {
    declare({{"info", kVarLuaTable, &info}});
}

void msg_drag_leave_info::run(obj_draggable& target) {
    if (info) {
        if (target.drag_entity_name.IsNotEmpty()) {
            info->SetString("obj", target.drag_entity_name);
        }
        // Both flags are written even when obj is not, so a script can read them for a drag
        // without a name.
        info->SetBool("wanted", target.drag_wanted);
        info->SetBool("diff_ent", target.drag_diff_ent);
    }
}

msg_state_set::msg_state_set()
    : message_kind("state_set", kKindObjSwitch, "Sets the state of the switch.") {
    declare({{"state", kVarInt, &state}});
}

void msg_state_set::run(obj_switch& target) {
    // The switch judges the number itself and tells through the result whether it took it. A
    // refusal is only logged, as the message has no reply. Nothing is subtracted here, unlike for
    // slots and sprites.
    if (!target.state_set(state)) {
        message_log_out_of_range(*this, target, "state", state);
    }
}

msg_state::msg_state() : message_kind("state?", kKindObjSwitch, "Return the state of the switch.") {
    declare({{"reply", kVarInt, &reply}});
}

msg_spin_arrive::msg_spin_arrive()
    : message_kind("spin_arrive", kKindObjSwitch,
                   "Forces the switch to reach its destination when spinning.") {
    declare({});
}

void msg_spin_arrive::run(obj_switch& target) {
    target.spin_arrive();
}

msg_angles_set::msg_angles_set()
    : message_kind("angles_set", kKindObjSwitch,
                   "Sets the angles table of the switch. Table is just a set of angles.") {
    declare({{"angles", kVarLuaTable, &angles}});
}

void msg_angles_set::run(obj_switch& target) {
    // Only lends the table: the message still owns it and frees it when it goes. If no table was
    // given, null is passed on.
    target.angles_set(angles.get());
}

msg_grid_add_pair::msg_grid_add_pair()
    : message_kind("grid_add_pair", kKindObjGrid,
                   "Adds the pair (obj, item) to the list of admited pairs in the grid.") {
    declare({{"obj", kVarObject, &obj}, {"item", kVarObject, &item}});
}

// The common gate for messages that name a slot. Slot 3 becomes cell(2); if the grid returns a
// cell, run_on gets it by reference and need not check it again.
void grid_slot_message::run(obj_grid& target) {
    grid_cell* chosen = target.cell(slot - 1);
    if (chosen == nullptr) {
        // run_on is not reached on this path, so nothing else would reset the reply: a message run
        // twice could still show the answer for an earlier, valid slot.
        reply_clear();
        message_log_out_of_range(*this, target, "slot", slot);
        return;
    }
    run_on(target, *chosen);
}

msg_grid_get_obj::msg_grid_get_obj()
    : grid_slot_message("grid_obj?", kKindObjGrid,
                        "Returns the name of the object part of the pair in a slot.") {
    // slot belongs to grid_slot_message, which declares nothing itself, so each derived
    // constructor has to list it. Left out, the script would have no name by which to give the
    // slot.
    declare({{"slot", kVarInt, &slot}, {"reply", kVarString, &reply}});
}

msg_grid_get_item::msg_grid_get_item()
    : grid_slot_message("grid_item?", kKindObjGrid,
                        "Returns the item part of the pair in a slot.") {
    declare({{"slot", kVarInt, &slot}, {"reply", kVarString, &reply}});
}

msg_grid_put_item::msg_grid_put_item()
    : grid_slot_message("grid_put_item?", kKindObjGrid, "Puts a pair in a slot given the item.") {
    declare({{"slot", kVarInt, &slot}, {"item", kVarObject, &item}, {"reply", kVarBool, &reply}});
}

void msg_grid_put_item::run_on(obj_grid& target, grid_cell& chosen) {
    // A false reply can mean that put refused or, through reply_clear, that the slot does not
    // exist. Only the second is logged by this message.
    reply = target.put(item.get(), chosen);
}

msg_grid_slot_clear::msg_grid_slot_clear()
    : grid_slot_message("grid_slot_clear", kKindObjGrid, "Removes the pair in a slot.") {
    declare({{"slot", kVarInt, &slot}});
}

void msg_grid_slot_clear::run_on(obj_grid& target, grid_cell& chosen) {
    // clear_cell gets the cell's own index, which counts from 0, and not slot, which counts from
    // 1.
    target.clear_cell(chosen.index);
}

msg_grid_slot_block::msg_grid_slot_block()
    : grid_slot_message("grid_slot_block", kKindObjGrid, "Blocks (or not) a slot.") {
    declare({{"slot", kVarInt, &slot}, {"block_cmd", kVarBool, &block_cmd}});
}

msg_grid_slot_add::msg_grid_slot_add()
    : message_kind("grid_slot_add", kKindObjGrid,
                   "Adds an slot. Table is similar to the configuration one. Check documentation "
                   "(*).") {
    declare({{"slot_conf", kVarLuaTable, &slot_conf}});
}

void msg_grid_slot_add::run(obj_grid& target) {
    // Used both for the cell added without a table and as the fallback for align and valign, so
    // the two paths agree.
    const KS50::TString centre = "center";
    // Having no table is not an error: a cell is still added, with the same values that an empty
    // table would give below.
    if (!slot_conf) {
        target.cell_add(0, 0, 0, 0, centre, centre);
        return;
    }
    // Missing keys fall back one by one. A table with only x = 40 and dx = 16 adds a cell with x
    // 40, y 0, dx 16 and dy 0, centred both ways. dx and dy pass through ScriptInt, while x and y
    // are simply narrowed to float.
    target.cell_add(static_cast<float>(slot_conf->GetNumber("x", 0)),
                    static_cast<float>(slot_conf->GetNumber("y", 0)),
                    KS50::ScriptInt(slot_conf->GetNumber("dx", 0), 0, "dx"),
                    KS50::ScriptInt(slot_conf->GetNumber("dy", 0), 0, "dy"),
                    slot_conf->GetString("align", centre), slot_conf->GetString("valign", centre));
}

msg_grid_reset::msg_grid_reset()
    : message_kind("grid_reset", kKindObjGrid, "Reset the whole grid, removing any item.") {
    declare({});
}

msg_grid_slot_get_x::msg_grid_slot_get_x()
    : grid_slot_message("grid_slot_x?", kKindObjGrid, "Returns the x position of the slot.") {
    declare({{"slot", kVarInt, &slot}, {"reply", kVarFloat, &reply}});
}

msg_grid_slot_get_y::msg_grid_slot_get_y()
    : grid_slot_message("grid_slot_y?", kKindObjGrid, "Returns the y position of the slot.") {
    declare({{"slot", kVarInt, &slot}, {"reply", kVarFloat, &reply}});
}

msg_grid_react_get::msg_grid_react_get()
    : message_kind("grid_react_get", kKindObjGrid,
                   "Fills the table info with info about the insertion \t\t    or removal just "
                   "happened. The table has the following fields. \t\t    slot: Slot number, obj: "
                   "Object inserted or removed, \t\t    item: Item inserted or removed") {
    declare({{"info", kVarLuaTable, &info}});
}

void msg_grid_react_get::run(obj_grid& target) {
    // The table is filled only while the grid is reacting and has a selected cell; otherwise it
    // stays as it was. A script can tell by the missing keys in a fresh table.
    if (info && target.reacting() && target.selected_cell != nullptr) {
        // Turned back into a script number: index 0 is reported as slot 1, so the value fits the
        // messages that take a slot.
        info->SetNumber("slot", target.selected_cell->index + 1);
        info->SetString("obj", target.react_object.name);
        info->SetString("item", target.react_item.name);
    }
}

msg_grid_react_allow::msg_grid_react_allow()
    : message_kind("grid_react_allow", kKindObjGrid,
                   "Reacts to the insertion of an item by allowing it or not.") {
    declare({{"allow_cmd", kVarBool, &allow_cmd}});
}

msg_grid_react_choose_obj::msg_grid_react_choose_obj()
    : message_kind("grid_react_choose_obj", kKindObjGrid,
                   "Selects the object you want to be put in the slot. It doesn't check stuff.") {
    declare({{"obj", kVarString, &obj}});
}

msg_grid_react_shift::msg_grid_react_shift()
    : message_kind("grid_react_shift", kKindObjGrid,
                   "Shift the object after position is set. Coordinates are relative to object's "
                   "center.") {
    declare({{"x", kVarFloat, &x}, {"y", kVarFloat, &y}});
}

void msg_grid_react_shift::run(obj_grid& target) {
    // Outside a reaction the send is dropped without a log entry. Inside one, the shift is stored
    // on the selected cell, not on the object, and replaces an earlier shift instead of adding to
    // it.
    if (target.reacting() && target.selected_cell != nullptr) {
        target.selected_cell->shift_x = x;
        target.selected_cell->shift_y = y;
    }
}

msg_grid_slot_get::msg_grid_slot_get()
    : message_kind("grid_slot?", kKindObjGrid,
                   "Gets the slot number based on 'click' coordinates or zero if there isn't "
                   "any.") {
    declare({{"x", kVarFloat, &x}, {"y", kVarFloat, &y}, {"reply", kVarInt, &reply}});
}

void msg_grid_slot_get::run(obj_grid& target) {
    const grid_cell* found = target.cell_at(x, y);
    // 0 is free to mean "no slot" because script slots start at 1. A hit on index 4 gives 5.
    reply = found != nullptr ? found->index + 1 : 0;
}

msg_grid_paint_set::msg_grid_paint_set()
    : message_kind("grid_paint_set", kKindObjGrid, "Tells the grid to print its objects") {
    declare({{"paint_set", kVarBool, &paint_set}});
}

msg_door_set_scene::msg_door_set_scene()
    : message_kind("door_set_scene", kKindObjDoor, "Sets destination of the door.") {
    // The scene is given by name and run only stores it in the door; whether such a scene exists
    // is not looked at here.
    declare({{"scene", kVarString, &scene}});
}
