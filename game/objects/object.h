// The least of the scene objects that the generic script messages act on: the object base
// and the state of each kind that a message reads or writes. The classes follow the kind
// parent table (a door is a sprite object is an object is a 2D entity), so a message of a
// parent realm works on every kind below it. Loading, drawing and the scripted behaviour of
// each kind come with the kinds themselves.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "core/script/lua_function.h"
#include "core/text/string.h"
#include "game/model/entity.h"
#include "game/model/fx.h"
#include "game/model/generic_animation.h"
#include "game/model/obj_ref.h"

class message_mngr;
class object_registry;
class script_commands;

class object : public ent_2d {
public:
    object() : ent_2d(kKindObject, "object") {}

protected:
    object(int kind_id, const char* kind_text) : ent_2d(kind_id, kind_text) {}

public:
    // Stores the click point (the given point plus the object's position) and runs the
    // object's "on_click" hook.
    void click(float px, float py) override;
    virtual void active_set(bool on) { active = on; }
    virtual void string_set(const KS50::TString& text) { shown_text = text; }
    // Whether the item was accepted; the base kind accepts none.
    virtual bool item_use(entity* item, float px, float py);
    virtual void fade_time_set(float t) { fade_time = t; }
    // Makes the object current for the script commands, then ticks its effects.
    void update() override;
    // The object owns the effect from here on and ticks it every frame.
    void fx_attach(std::unique_ptr<fx> effect);
    // The first attached effect of the name; null when none.
    fx* fx_find(const KS50::TString& effect_name) const;

    bool active = true;
    KS50::TString free_text;
    KS50::TString shown_text;
    float click_x = 0;
    float click_y = 0;
    // What the last simple drag left.
    float drag_x = 0;
    float drag_y = 0;
    unsigned char drag_state = 0;
    float fade_time = 0;
    bool in_grid = false;
    // The board's registry the object is known in; its references resolve there.
    object_registry* registry = nullptr;
    // The last item_use call, for kinds and tests that look at it.
    entity* last_item = nullptr;
    // Script hook run by click; unset until the object's properties bind it.
    std::unique_ptr<KS50::TLuaFunction> on_click;
    // Attached effects in attachment order.
    std::vector<std::unique_ptr<fx>> effects;
    // The object's own appear and disappear fade; off while an alpha effect drives its alpha.
    bool fade_enabled = true;
    // The command host the object is current in while its effects run (not owned).
    script_commands* commands = nullptr;
};

class obj_animation : public object {
public:
    obj_animation() : object(kKindObjAnimation, "obj_animation") {}
    // Loads the frames again from file_name and file_ext.
    virtual void reload_frames() { ++reloads; }

    float speed = 0;
    KS50::TString file_name;
    KS50::TString file_ext;
    generic_animation player;
    int reloads = 0;
};

// A sprite a sprite object shows; `init` loads its image from its file name.
class ent_sprite : public ent_2d {
public:
    void init() override { loaded_file = file_name; }

    KS50::TString file_name;
    KS50::TString loaded_file;
};

class sprite_manager {
public:
    // Shows sprite `index` (from 0); not immediate: the new one fades in, the old one out.
    void select(int index, bool immediate);
    int count() const { return static_cast<int>(sprites.size()); }
    ent_sprite* sprite_get(int index) const;

    std::vector<std::unique_ptr<ent_sprite>> sprites;
    int selected = 0;
    bool selected_immediately = false;
};

class obj_sprite : public object {
public:
    obj_sprite() : object(kKindObjSprite, "obj_sprite") {}

protected:
    obj_sprite(int kind_id, const char* kind_text) : object(kind_id, kind_text) {}

public:
    sprite_manager sprites;
};

class obj_draggable : public obj_sprite {
public:
    obj_draggable() : obj_sprite(kKindObjDraggable, "obj_draggable") {}
    entity* dragged = nullptr;
    entity* drag_answer = nullptr;  // the entity a drag begins with
    bool accepted = false;
    float press_x = 0;
    float press_y = 0;
    float offset_x = 0;
    float offset_y = 0;
    bool wanted = false;
    bool different_entity = false;
};

class obj_item : public obj_sprite {
public:
    obj_item() : obj_sprite(kKindObjItem, "obj_item") {}
    void uses_decrement();
    void uses_restore() { uses = initial_uses; }

    int uses = 1;
    int initial_uses = 1;
    std::vector<KS50::TString> low_priority_rejections;
};

struct grid_slot {
    float x = 0;
    float y = 0;
    int dx = 0;
    int dy = 0;
    int index = 0;
    obj_ref object;
    obj_ref item;
    KS50::TString align;
    KS50::TString valign;
    bool blocked = false;
    float shift_x = 0;
    float shift_y = 0;
};

class obj_grid : public obj_sprite {
public:
    obj_grid() : obj_sprite(kKindObjGrid, "obj_grid") {}
    // Offers the admitted pairs of the item, in order, to the "on_put" hook, which may refuse
    // a pair (react_allow) or name another object (chosen_object); fills the slot with the
    // item and the object of the first pair left allowed and spends a use of the item. False
    // when the item has no use left or no pair is allowed.
    virtual bool put_item(entity* item, int slot);
    grid_slot* slot_at(int index);

    std::vector<grid_slot> slots;
    std::vector<std::pair<obj_ref, obj_ref>> pairs;
    int react_slot = 0;
    KS50::TString react_object;
    KS50::TString react_item;
    bool react_allow = true;
    KS50::TString chosen_object;
    bool paint = false;
    // Script hooks run when an item is put into a slot or taken from one; unset until the
    // grid's properties bind them.
    std::unique_ptr<KS50::TLuaFunction> on_put;
    std::unique_ptr<KS50::TLuaFunction> on_get;
};

class obj_door : public obj_sprite {
public:
    obj_door() : obj_sprite(kKindObjDoor, "obj_door") {}
    KS50::TString scene;
};

class obj_text : public obj_sprite {
public:
    obj_text() : obj_sprite(kKindObjText, "obj_text") {}

protected:
    obj_text(int kind_id, const char* kind_text) : obj_sprite(kind_id, kind_text) {}

public:
};

class obj_get : public obj_text {
public:
    obj_get() : obj_text(kKindObjGet, "obj_get") {}
    // Makes the next return of the object immediate.
    void hard_return() { hard_returned = true; }
    bool hard_returned = false;
};

class obj_switch : public obj_text {
public:
    obj_switch() : obj_text(kKindObjSwitch, "obj_switch") {}
    // Turns towards the angle of the state (from 0); false for a state it does not have.
    bool state_set(int index);
    float angle_of(int index) const;

    int state = 0;
    int state_count = 1;
    std::vector<float> angles;
    float turn_destination = 0;
    bool turn_completed = true;
};

class obj_usable : public obj_text {
public:
    obj_usable() : obj_text(kKindObjUsable, "obj_usable") {}
    bool allow_use = false;
    bool reject = true;
    bool deactivate_after_use = true;
    KS50::TString used_by;
};

// The parents of the scene-object kinds, in the order the board registers them.
void register_object_kind_parents(message_mngr& manager);
