// One instance of each of the 82 generic script messages, made when the board is set up and
// registered with its manager in this order, which gives them the ids 1 to 82.
#pragma once

#include "game/objects/messages_2d.h"
#include "game/objects/messages_kinds.h"

// A forward declaration is enough here because the manager is only taken by reference, while the
// messages below are held by value and need their full types from the includes.
class message_mngr;

// Owns the message objects as plain members, so they live exactly as long as the registry and keep
// their addresses for that time.
class msg_registry {
public:
    // Must match the number of members below, so it changes together with the list.
    static constexpr int kCount = 82;

    // Adds every member to the manager in member order.
    void register_messages(message_mngr& manager);

private:
    // Declaration order is id order: pos_set_ is 1, pos_corner_set_ is 2, print_at_ is 3. A member
    // inserted in the middle raises the id of each one after it by one, which matters to anything
    // that refers to a message by number.
    msg_pos_set pos_set_;
    msg_pos_corner_set pos_corner_set_;
    msg_print_at print_at_;
    msg_alpha_set alpha_set_;
    msg_scale_set scale_set_;
    msg_scale_xy_set scale_xy_set_;
    msg_rotation_set rotation_set_;
    msg_color_set color_set_;
    msg_x x_;
    msg_y y_;
    msg_x_corner x_corner_;
    msg_y_corner y_corner_;
    msg_dx dx_;
    msg_dy dy_;
    msg_rotation rotation_;
    msg_alpha alpha_;
    msg_clickable_set clickable_set_;
    msg_flip_set flip_set_;
    msg_click click_;
    msg_click_x_get click_x_get_;
    msg_click_y_get click_y_get_;
    msg_activate activate_;
    msg_active active_;
    msg_string_set string_set_;
    msg_string_plain_set string_plain_set_;
    msg_use use_;
    msg_free_set free_set_;
    msg_free_get free_get_;
    msg_simple_drag_nfo simple_drag_nfo_;
    msg_set_fade_time set_fade_time_;
    msg_speed_set speed_set_;
    msg_play_set play_set_;
    msg_backward_set backward_set_;
    msg_backward_switch backward_switch_;
    msg_rewind rewind_;
    msg_load_anim_gfx load_anim_gfx_;
    msg_frame_get frame_get_;
    msg_frame_set frame_set_;
    msg_num_frames_get num_frames_get_;
    msg_is_complete is_complete_;
    msg_hard_return hard_return_;
    msg_usable_used_by_get usable_used_by_get_;
    msg_usable_allow_use usable_allow_use_;
    msg_usable_reject usable_reject_;
    msg_usable_no_deactivate usable_no_deactivate_;
    msg_add_use add_use_;
    msg_restore_uses restore_uses_;
    msg_set_uses set_uses_;
    msg_uses uses_;
    msg_make_use make_use_;
    msg_add_item_reject add_item_reject_;
    msg_set_sprite set_sprite_;
    msg_num_sprites num_sprites_;
    msg_set_crop set_crop_;
    msg_crop_calib crop_calib_;
    msg_load_spr load_spr_;
    msg_drag_begin_info drag_begin_info_;
    msg_drag_begin_return_obj drag_begin_return_obj_;
    msg_drag_end_info drag_end_info_;
    msg_drag_end_return drag_end_return_;
    msg_drag_leave_info drag_leave_info_;
    msg_state_set state_set_;
    msg_state state_;
    msg_spin_arrive spin_arrive_;
    msg_angles_set angles_set_;
    // The grid messages sit together and take the ids 66 to 81, up to grid_paint_set_.
    msg_grid_add_pair grid_add_pair_;
    msg_grid_get_obj grid_get_obj_;
    msg_grid_get_item grid_get_item_;
    msg_grid_put_item grid_put_item_;
    msg_grid_slot_clear grid_slot_clear_;
    msg_grid_slot_block grid_slot_block_;
    msg_grid_slot_add grid_slot_add_;
    msg_grid_reset grid_reset_;
    msg_grid_slot_get_x grid_slot_get_x_;
    msg_grid_slot_get_y grid_slot_get_y_;
    msg_grid_react_get grid_react_get_;
    msg_grid_react_allow grid_react_allow_;
    msg_grid_react_choose_obj grid_react_choose_obj_;
    msg_grid_react_shift grid_react_shift_;
    msg_grid_slot_get grid_slot_get_;
    msg_grid_paint_set grid_paint_set_;
    // Takes id 82, the same as kCount. A message appended after it would get 83 and leave the
    // earlier ids as they are.
    msg_door_set_scene door_set_scene_;
};
