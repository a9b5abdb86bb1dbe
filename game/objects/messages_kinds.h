// The generic messages whose realm is one scene-object kind: animations, sprite objects,
// draggables, grids, doors, items, item givers, switches and usables. Numbers that scripts
// give (slots, sprites, states) are checked: a number the target lacks is logged and the
// send does nothing.
#pragma once

#include <memory>

#include "core/script/lua_table.h"
#include "core/text/string.h"
#include "game/model/obj_ref.h"
#include "game/objects/message_kind.h"
#include "game/objects/obj_animation.h"
#include "game/objects/obj_door.h"
#include "game/objects/obj_draggable.h"
#include "game/objects/obj_get.h"
#include "game/objects/obj_grid.h"
#include "game/objects/obj_item.h"
#include "game/objects/obj_switch.h"
#include "game/objects/obj_usable.h"
#include "game/objects/object.h"

class msg_speed_set : public message_kind<obj_animation> {
public:
    msg_speed_set();
    float speed = 0;
    void run(obj_animation& target) override;
};

class msg_play_set : public message_kind<obj_animation> {
public:
    msg_play_set();
    bool play = false;
    // Acts on the animation inside frames, not on the object. The flag works both ways, so pausing
    // needs no message of its own.
    void run(obj_animation& target) override { target.frames.anim.play_set(play); }
};

class msg_backward_set : public message_kind<obj_animation> {
public:
    msg_backward_set();
    bool backward = false;
    // Sets the direction outright, so sending the same value twice changes nothing, in contrast to
    // msg_backward_switch.
    void run(obj_animation& target) override { target.frames.anim.backward = backward; }
};

class msg_backward_switch : public message_kind<obj_animation> {
public:
    msg_backward_switch();
    void run(obj_animation& target) override {
        target.frames.anim.backward = !target.frames.anim.backward;
    }
};

class msg_rewind : public message_kind<obj_animation> {
public:
    msg_rewind();
    void run(obj_animation& target) override { target.frames.anim.rewind(); }
};

class msg_load_anim_gfx : public message_kind<obj_animation> {
public:
    msg_load_anim_gfx();
    KS50::TString file, ext;
    void run(obj_animation& target) override;
};

class msg_frame_get : public message_kind<obj_animation> {
public:
    msg_frame_get();
    float reply = 0;
    void run(obj_animation& target) override { reply = target.frames.anim.position; }
};

class msg_frame_set : public message_kind<obj_animation> {
public:
    msg_frame_set();
    float frame = 0;
    // Writes the field that msg_frame_get reads, so a get right after a set returns the value
    // sent, unless the animation has moved on in between.
    void run(obj_animation& target) override { target.frames.anim.position = frame; }
};

class msg_num_frames_get : public message_kind<obj_animation> {
public:
    msg_num_frames_get();
    int reply = 0;
    // The count belongs to frames, while position and completed belong to the anim inside it.
    void run(obj_animation& target) override { reply = target.frames.count_get(); }
};

class msg_is_complete : public message_kind<obj_animation> {
public:
    msg_is_complete();
    bool reply = false;
    void run(obj_animation& target) override { reply = target.frames.anim.completed; }
};

class msg_hard_return : public message_kind<obj_get> {
public:
    msg_hard_return();
    void run(obj_get& target) override { target.hard_return(); }
};

class msg_usable_used_by_get : public message_kind<obj_usable> {
public:
    msg_usable_used_by_get();
    KS50::TString reply;
    // Takes the name straight from the stored reference, without resolving it to an object.
    void run(obj_usable& target) override { reply = target.using_item.name; }
};

class msg_usable_allow_use : public message_kind<obj_usable> {
public:
    msg_usable_allow_use();
    bool allow = false;
    // Only records the answer; run performs no use itself, so the flag matters to whatever code
    // reads it next.
    void run(obj_usable& target) override { target.use_accepted = allow; }
};

class msg_usable_reject : public message_kind<obj_usable> {
public:
    msg_usable_reject();
    bool reject = false;
    void run(obj_usable& target) override { target.use_rejects = reject; }
};

class msg_usable_no_deactivate : public message_kind<obj_usable> {
public:
    msg_usable_no_deactivate();
    // Can only clear the flag: no argument of this message would turn deactivation back on.
    void run(obj_usable& target) override { target.use_deactivates = false; }
};

class msg_add_use : public message_kind<obj_item> {
public:
    msg_add_use();
    // Adds to the count as it stands: after msg_set_uses with 2, one send leaves 3.
    void run(obj_item& target) override { ++target.current_uses; }
};

class msg_restore_uses : public message_kind<obj_item> {
public:
    msg_restore_uses();
    void run(obj_item& target) override { target.uses_restore(); }
};

class msg_set_uses : public message_kind<obj_item> {
public:
    msg_set_uses();
    int uses = 0;
    // Replaces the count instead of adding to it; msg_restore_uses is the way back to the item's
    // original number.
    void run(obj_item& target) override { target.current_uses = uses; }
};

class msg_uses : public message_kind<obj_item> {
public:
    msg_uses();
    int reply = 0;
    void run(obj_item& target) override { reply = target.current_uses; }
};

class msg_make_use : public message_kind<obj_item> {
public:
    msg_make_use();
    // Goes through uses_decrement, where msg_add_use changes the field directly. Keep the call, so
    // that anything else the item does when a use is spent is not skipped.
    void run(obj_item& target) override { target.uses_decrement(); }
};

class msg_add_item_reject : public message_kind<obj_item> {
public:
    msg_add_item_reject();
    KS50::TString text;
    // Appends, so repeated sends pile up, equal texts included; this message can't remove one.
    void run(obj_item& target) override { target.low_priority_rejections.push_back(text); }
};

class msg_set_sprite : public message_kind<obj_sprite> {
public:
    msg_set_sprite();
    // The default 0 is no valid sprite number, so running the message unfilled is logged and
    // selects nothing.
    int n = 0;
    void run(obj_sprite& target) override;
};

class msg_num_sprites : public message_kind<obj_sprite> {
public:
    msg_num_sprites();
    int reply = 0;
    // This is also the highest n that msg_set_sprite accepts.
    void run(obj_sprite& target) override { reply = target.sprite_count(); }
};

class msg_set_crop : public message_kind<obj_sprite> {
public:
    msg_set_crop();
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    void run(obj_sprite& target) override { target.set_crop(x1, y1, x2, y2); }
};

class msg_crop_calib : public message_kind<obj_sprite> {
public:
    msg_crop_calib();
    void run(obj_sprite& target) override { target.crop_calib(); }
};

class msg_load_spr : public message_kind<obj_sprite> {
public:
    msg_load_spr();
    // Counts from 1, like n in msg_set_sprite. It picks an existing entry whose picture is
    // replaced; the message can't add an entry.
    int slot = 0;
    KS50::TString file;
    void run(obj_sprite& target) override;
};

// The two sprite messages that the 2-D board registers itself.
class msg_blend_mode_set : public message_kind<obj_sprite> {
public:
    msg_blend_mode_set();
    int mode = 0;
    void run(obj_sprite& target) override;
};

class msg_cur_sprite : public message_kind<obj_sprite> {
public:
    msg_cur_sprite();
    int reply = 0;
    void run(obj_sprite& target) override;
};

// The drag messages: asked and answered inside the draggable's script hooks.
class msg_drag_begin_info : public message_kind<obj_draggable> {
public:
    msg_drag_begin_info();
    // The message owns the table that run writes into. It starts null, and run then leaves it
    // alone.
    std::unique_ptr<KS50::TLuaTable> info;
    void run(obj_draggable& target) override;
};

class msg_drag_begin_return_obj : public message_kind<obj_draggable> {
public:
    msg_drag_begin_return_obj();
    obj_ref obj;
    // The reference is resolved only now, so drag_entity_set gets what obj stands for at the time
    // of the send.
    void run(obj_draggable& target) override { target.drag_entity_set(obj.get()); }
};

class msg_drag_end_info : public message_kind<obj_draggable> {
public:
    msg_drag_end_info();
    std::unique_ptr<KS50::TLuaTable> info;
    void run(obj_draggable& target) override;
};

class msg_drag_end_return : public message_kind<obj_draggable> {
public:
    msg_drag_end_return();
    bool obj = false;
    // Records the verdict in the draggable and does no more; acting on it is left to the code that
    // reads drag_accepted.
    void run(obj_draggable& target) override { target.drag_accepted = obj; }
};

class msg_drag_leave_info : public message_kind<obj_draggable> {
public:
    msg_drag_leave_info();
    // Receives wanted, diff_ent and sometimes obj. Unlike the begin and end tables, it gets no x
    // or y.
    std::unique_ptr<KS50::TLuaTable> info;
    void run(obj_draggable& target) override;
};

class msg_state_set : public message_kind<obj_switch> {
public:
    msg_state_set();
    int state = 0;
    void run(obj_switch& target) override;
};

class msg_state : public message_kind<obj_switch> {
public:
    msg_state();
    int reply = 0;
    void run(obj_switch& target) override { reply = target.state_idx; }
};

class msg_spin_arrive : public message_kind<obj_switch> {
public:
    msg_spin_arrive();
    void run(obj_switch& target) override;
};

class msg_angles_set : public message_kind<obj_switch> {
public:
    msg_angles_set();
    // An input, unlike the info tables of the drag messages: run hands it to the switch and writes
    // nothing into it.
    std::unique_ptr<KS50::TLuaTable> angles;
    void run(obj_switch& target) override;
};

class msg_grid_add_pair : public message_kind<obj_grid> {
public:
    msg_grid_add_pair();
    obj_ref obj, item;
    // The order matters: both arguments are obj_ref, so the compiler would not notice if they were
    // swapped.
    void run(obj_grid& target) override { target.add_pair(obj, item); }
};

// The grid messages that name a slot (1-based) check it first: a slot the grid lacks is
// logged and answered with the empty reply.
class grid_slot_message : public message_kind<obj_grid> {
protected:
    using message_kind::message_kind;
    // final, so that derived messages put their work in run_on and can't bypass the slot check.
    void run(obj_grid& target) final;
    virtual void run_on(obj_grid& target, grid_cell& chosen) = 0;
    // Doing nothing suits messages without a reply, such as msg_grid_slot_block. A derived message
    // with a reply has to override this, or an old answer could outlive a bad slot.
    virtual void reply_clear() {}
    // Protected, not private, because the derived constructors pass its address to declare.
    int slot = 0;
};

class msg_grid_get_obj : public grid_slot_message {
public:
    msg_grid_get_obj();
    KS50::TString reply;
    void run_on(obj_grid&, grid_cell& chosen) override { reply = chosen.object.name; }
    // A missing slot thus answers with an empty name, the same reply as for a cell whose object
    // name is empty; only the log tells them apart.
    void reply_clear() override { reply = KS50::TString(); }
};

class msg_grid_get_item : public grid_slot_message {
public:
    msg_grid_get_item();
    KS50::TString reply;
    void run_on(obj_grid&, grid_cell& chosen) override { reply = chosen.item.name; }
    void reply_clear() override { reply = KS50::TString(); }
};

class msg_grid_put_item : public grid_slot_message {
public:
    msg_grid_put_item();
    obj_ref item;
    bool reply = false;
    void run_on(obj_grid& target, grid_cell& chosen) override;
    void reply_clear() override { reply = false; }
};

class msg_grid_slot_clear : public grid_slot_message {
public:
    msg_grid_slot_clear();
    void run_on(obj_grid& target, grid_cell& chosen) override;
};

class msg_grid_slot_block : public grid_slot_message {
public:
    msg_grid_slot_block();
    bool block_cmd = false;
    // Changes only the flag, so a pair already in the cell stays there. false unblocks the slot
    // again.
    void run_on(obj_grid&, grid_cell& chosen) override { chosen.blocked = block_cmd; }
};

class msg_grid_slot_add : public message_kind<obj_grid> {
public:
    msg_grid_slot_add();
    // May stay null: run then adds a cell with default values.
    std::unique_ptr<KS50::TLuaTable> slot_conf;
    void run(obj_grid& target) override;
};

class msg_grid_reset : public message_kind<obj_grid> {
public:
    msg_grid_reset();
    void run(obj_grid& target) override { target.reset(); }
};

class msg_grid_slot_get_x : public grid_slot_message {
public:
    msg_grid_slot_get_x();
    float reply = 0;
    // Half of dx is added, so the answer is the middle of the slot and not its x: a cell with x
    // 100 and dx 40 gives 120.
    void run_on(obj_grid&, grid_cell& chosen) override { reply = chosen.x + chosen.dx / 2; }
    void reply_clear() override { reply = 0; }
};

class msg_grid_slot_get_y : public grid_slot_message {
public:
    msg_grid_slot_get_y();
    float reply = 0;
    // As for x: a cell with y 50 and dy 20 gives 60.
    void run_on(obj_grid&, grid_cell& chosen) override { reply = chosen.y + chosen.dy / 2; }
    void reply_clear() override { reply = 0; }
};

class msg_grid_react_get : public message_kind<obj_grid> {
public:
    msg_grid_react_get();
    std::unique_ptr<KS50::TLuaTable> info;
    void run(obj_grid& target) override;
};

class msg_grid_react_allow : public message_kind<obj_grid> {
public:
    msg_grid_react_allow();
    bool allow_cmd = false;
    void run(obj_grid& target) override {
        // A verdict sent outside a reaction is dropped, so it can't be left lying in react_allowed
        // for a later insertion.
        if (target.reacting()) {
            target.react_allowed = allow_cmd;
        }
    }
};

class msg_grid_react_choose_obj : public message_kind<obj_grid> {
public:
    msg_grid_react_choose_obj();
    KS50::TString obj;
    void run(obj_grid& target) override {
        if (target.reacting()) {
            // Stored by name under the same guard as react_allowed. Whether the name fits an
            // object or an admitted pair is not checked here.
            target.react_choice = obj;
        }
    }
};

class msg_grid_react_shift : public message_kind<obj_grid> {
public:
    msg_grid_react_shift();
    float x = 0, y = 0;
    void run(obj_grid& target) override;
};

class msg_grid_slot_get : public message_kind<obj_grid> {
public:
    msg_grid_slot_get();
    float x = 0, y = 0;
    // Holds a slot number from 1 up, or 0 when the point lies in no cell.
    int reply = 0;
    void run(obj_grid& target) override;
};

class msg_grid_paint_set : public message_kind<obj_grid> {
public:
    msg_grid_paint_set();
    bool paint_set = false;
    // Only switches the flag, and run draws nothing itself; the effect comes when the grid next
    // reads paint.
    void run(obj_grid& target) override { target.paint = paint_set; }
};

class msg_door_set_scene : public message_kind<obj_door> {
public:
    msg_door_set_scene();
    KS50::TString scene;
    void run(obj_door& target) override { target.scene = scene; }
};
