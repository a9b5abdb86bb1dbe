// The generic messages of 2D entities (realm 2) and of every scene object (realm 10).
#pragma once

#include <memory>

#include "core/script/lua_table.h"
#include "core/text/string.h"
#include "game/model/obj_ref.h"
#include "game/objects/message_kind.h"
#include "game/objects/object.h"

// Both coordinates go out in one pos_set call, so a send can't move a single axis: a coordinate
// left at its default is sent as 0.
class msg_pos_set : public message_kind<ent_2d> {
public:
    msg_pos_set();
    float x = 0, y = 0;
    void run(ent_2d& target) override { target.pos_set(x, y); }
};

class msg_pos_corner_set : public message_kind<ent_2d> {
public:
    msg_pos_corner_set();
    float x = 0, y = 0;
    void run(ent_2d& target) override { target.pos_corner_set(x, y); }
};

// Ends in draw_at with the message's own point; run itself writes no field of the entity.
class msg_print_at : public message_kind<ent_2d> {
public:
    msg_print_at();
    float x = 0, y = 0;
    void run(ent_2d& target) override { target.draw_at(x, y); }
};

class msg_alpha_set : public message_kind<ent_2d> {
public:
    msg_alpha_set();
    // The default is a real value, not a mark for "leave as it is": running the message without
    // filling a sends 0 to alpha_set.
    float a = 0;
    void run(ent_2d& target) override { target.alpha_set(a); }
};

class msg_scale_set : public message_kind<ent_2d> {
public:
    msg_scale_set();
    float s = 0;
    void run(ent_2d& target) override { target.scale_set(s); }
};

// Carries a factor for each axis, where msg_scale_set has one s: s_x 2 and s_y 1 reach
// scale_xy_set as (2, 1).
class msg_scale_xy_set : public message_kind<ent_2d> {
public:
    msg_scale_xy_set();
    float s_x = 0, s_y = 0;
    void run(ent_2d& target) override { target.scale_xy_set(s_x, s_y); }
};

class msg_rotation_set : public message_kind<ent_2d> {
public:
    msg_rotation_set();
    float r = 0;
    void run(ent_2d& target) override { target.rotation_set(r); }
};

class msg_color_set : public message_kind<ent_2d> {
public:
    msg_color_set();
    int c = 0;
    void run(ent_2d& target) override { target.color_set(c); }
};

// The queries of realm 2: one float or integer read from the entity.
class msg_x : public message_kind<ent_2d> {
public:
    msg_x();
    float reply = 0;
    // run returns nothing, so the result is left in reply and has to be read after the run.
    void run(ent_2d& target) override;
};

class msg_y : public message_kind<ent_2d> {
public:
    msg_y();
    float reply = 0;
    void run(ent_2d& target) override;
};

class msg_x_corner : public message_kind<ent_2d> {
public:
    msg_x_corner();
    float reply = 0;
    void run(ent_2d& target) override;
};

class msg_y_corner : public message_kind<ent_2d> {
public:
    msg_y_corner();
    float reply = 0;
    void run(ent_2d& target) override;
};

class msg_dx : public message_kind<ent_2d> {
public:
    msg_dx();
    // An integer, while msg_x and msg_y answer with a float; the type tag declared for reply has
    // to follow the member's type.
    int reply = 0;
    void run(ent_2d& target) override;
};

class msg_dy : public message_kind<ent_2d> {
public:
    msg_dy();
    int reply = 0;
    void run(ent_2d& target) override;
};

class msg_rotation : public message_kind<ent_2d> {
public:
    msg_rotation();
    float reply = 0;
    // Reads the field directly, while msg_alpha has to ask through alpha_get.
    void run(ent_2d& target) override { reply = target.rotation; }
};

class msg_alpha : public message_kind<ent_2d> {
public:
    msg_alpha();
    float reply = 0;
    void run(ent_2d& target) override { reply = target.alpha_get(); }
};

class msg_clickable_set : public message_kind<ent_2d> {
public:
    msg_clickable_set();
    bool clickable = false;
    void run(ent_2d& target) override { target.clickable = clickable; }
};

// "tooltip_set": the entity's tooltip becomes the localised text of a label, so a scene can
// keep the tip true when the thing it names changes (a lamp that was lit).
class msg_tooltip_set : public message_kind<ent_2d> {
public:
    msg_tooltip_set();
    KS50::TString id;
    void run(ent_2d& target) override;
};

class msg_flip_set : public message_kind<ent_2d> {
public:
    msg_flip_set();
    // Both flags travel together: a message that fills only h still carries v as false.
    bool h = false, v = false;
    void run(ent_2d& target) override;
};

// From here on run takes an object, so a body can use only members that object offers; a message
// that needs more belongs to a narrower message_kind.
class msg_click : public message_kind<object> {
public:
    msg_click();
    float x = 0, y = 0;
    void run(object& target) override { target.click(x, y); }
};

class msg_click_x_get : public message_kind<object> {
public:
    msg_click_x_get();
    float reply = 0;
    // Reads the click_x kept in the target, not the x of a msg_click; the two messages share
    // nothing but the target.
    void run(object& target) override { reply = target.click_x; }
};

class msg_click_y_get : public message_kind<object> {
public:
    msg_click_y_get();
    float reply = 0;
    void run(object& target) override { reply = target.click_y; }
};

class msg_activate : public message_kind<object> {
public:
    msg_activate();
    bool activate = false;
    // Goes through active_set instead of assigning the active field that msg_active reads, so
    // whatever else the setter does is not skipped.
    void run(object& target) override { target.active_set(activate); }
};

class msg_active : public message_kind<object> {
public:
    msg_active();
    bool reply = false;
    void run(object& target) override { reply = target.active; }
};

class msg_string_set : public message_kind<object> {
public:
    msg_string_set();
    KS50::TString id, par1, par2, par3;
    void run(object& target) override;
};

class msg_string_plain_set : public message_kind<object> {
public:
    msg_string_plain_set();
    KS50::TString txt;
    // The text reaches string_set as given, with no id or parameters, unlike msg_string_set.
    void run(object& target) override { target.string_set(txt); }
};

class msg_use : public message_kind<object> {
public:
    msg_use();
    obj_ref item;
    bool reply = false;
    float x = 0, y = 0;
    // The reference is resolved at the moment of the run, not when the message is filled. reply
    // takes whatever item_use returns.
    void run(object& target) override { reply = target.item_use(item.get(), x, y); }
};

class msg_free_set : public message_kind<object> {
public:
    msg_free_set();
    KS50::TString free;
    // Shares free_text with msg_free_get, so a new text replaces the earlier one and a get sees
    // the last text stored.
    void run(object& target) override { target.free_text = free; }
};

class msg_free_get : public message_kind<object> {
public:
    msg_free_get();
    KS50::TString reply;
    void run(object& target) override { reply = target.free_text; }
};

class msg_simple_drag_nfo : public message_kind<object> {
public:
    msg_simple_drag_nfo();
    // Owned by the message and null at first; a unique_ptr member also means that the message
    // can't be copied.
    std::unique_ptr<KS50::TLuaTable> tab;
    void run(object& target) override;
};

class msg_set_fade_time : public message_kind<object> {
public:
    msg_set_fade_time();
    float t = 0;
    void run(object& target) override { target.fade_time_set(t); }
};
