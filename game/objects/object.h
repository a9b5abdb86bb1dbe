// The scene objects: the object base that every kind a scene file places derives from, the
// sprite object with its sprite list, and the kinds' board-independent classes. The classes
// follow the kind parent table (a door is a sprite object is an object is a 2D entity), so a
// message of a parent realm works on every kind below it. Kinds whose own behaviour is still
// to come keep only the state that the generic messages read or write.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "core/script/lua_function.h"
#include "core/text/string.h"
#include "game/model/ent_masked_sprite.h"
#include "game/model/entity.h"
#include "game/model/fx.h"
#include "game/model/fx_kinds.h"
#include "game/model/obj_ref.h"

class board;
class dt_table;
class message_mngr;
class object_registry;
class object_sound;
class script_commands;

// One refusal of `rejects`: the item it answers ("*" for every item), the text shown and the
// hook run.
struct reject_entry {
    KS50::TString item_name;
    KS50::TString text;
    std::unique_ptr<KS50::TLuaFunction> on_reject;
};

// A closed outline of the debug view: screen points and a palette colour of the 2-D drawing
// helper (6 yellow: highlighted, 9 orange: the object or its current sprite, 7 grey: other
// sprites).
struct debug_outline {
    static constexpr int kHighlighted = 6;
    static constexpr int kCurrent = 9;
    static constexpr int kOther = 7;
    std::vector<ent_masked_sprite::point> points;
    int colour = kCurrent;
};

// The corners of the entity's rectangle around its position (integer halves of its size),
// clockwise from the top left, unturned.
std::vector<ent_masked_sprite::point> rect_corners(const ent_2d& e);

// Draws the outlines inside the current 2D section.
void debug_outlines_draw(const std::vector<debug_outline>& outlines);

// A sound of an object: the board's default of its slot (the board's own), none, or a sound
// the object owns.
struct object_sound_slot {
    object_sound* sound = nullptr;
    std::unique_ptr<object_sound> owned;
};

class object : public ent_2d {
public:
    object();
    ~object() override;

protected:
    object(int kind_id, const char* kind_text);

public:
    void declare_properties(var_bind_callback& binder) override;
    // After the properties were read: clickable follows `active`, the fade takes its duration
    // and target, the activity sounds load.
    void init() override;
    // Makes the object current for the script commands, then ticks its effects.
    void update() override;
    // Ticks the fade, decides whether the object is drawn and runs "on_print" while it is;
    // kinds with graphics draw after this while `visible` is set.
    void draw() override;
    void draw_at(float, float) override { visible = active; }
    // The draw of the grid that holds the object (the scene's own pass skips it meanwhile, so
    // it is drawn once, over the grid).
    void draw_for_holder();
    void mouse_over() override;
    void mouse_out() override;
    // Stores the click point (the given point plus the object's position), runs "on_click"
    // and plays the click sound.
    void click(float px, float py) override;

    // After every object of the scene was drawn.
    virtual void post_draw() {}
    // Outlines the object's rectangle for the debug view.
    virtual void debug_draw(bool rectangles, bool masks, bool highlighted);
    // The rectangle around the position with the object's size (integer halves), unturned.
    debug_outline debug_rect(bool highlighted) const;
    // Draws every graphic of the object.
    virtual void draw_all() {}
    // Whether the item was accepted; the base refuses every item.
    virtual bool item_use(entity* item, float px, float py);
    // Switches activity: a change fades the object in or out with its sound; the hook of the
    // new state runs even when nothing changed.
    virtual void active_set(bool on);
    virtual void string_set(const KS50::TString&) {}
    virtual KS50::TString string_get() { return KS50::TString(); }
    // Refuses the item with a text, which the description box shows; returns it.
    virtual KS50::TString reject(entity* item);
    // Its own scene only.
    bool matches(const void* in_scene, const KS50::TString& object_name) const override;
    // Taken into the inventory.
    virtual void take() {}
    // One frame of a simple drag on the object: stored and handed to "on_simple_drag".
    virtual void on_simple_drag(float dx, float dy, bool finished);
    // Before a save, with the listed effects ended: what the object animates on its own
    // comes to where it was going, so that the state saved is the one it would rest in.
    virtual void finish_own_effects() {}

    // Runs one of the object's functions with the object current (through the board when the
    // object has one, which may switch hooks off).
    void script_call(KS50::TLuaFunction* function);
    void on_init_call() { script_call(on_init.get()); }
    void fade_time_set(float t);
    // Lets the attached effects declare their state under "effects", each in its sub-table.
    void effects_bind(var_bind_callback& binder);
    // "x" and "y", for kinds that draw without a sprite.
    void declare_position(var_bind_callback& binder);
    void declare_rejects(var_bind_callback& binder);
    // The sound of a material name or file, handed over in `owned`; empty text: the default.
    object_sound* activity_sound_load(const KS50::TString& text, object_sound* default_sound,
                                      std::unique_ptr<object_sound>& owned);
    // The object owns the effect from here on and ticks it every frame.
    void fx_attach(std::unique_ptr<fx> effect);
    // The first attached effect of the name; null when none.
    fx* fx_find(const KS50::TString& effect_name) const;

    object_sound* click_sound_get() const { return click_sound_.sound; }
    object_sound* reject_sound_get() const { return reject_sound_.sound; }
    object_sound* activating_sound_get() const { return activating_sound_.sound; }
    object_sound* deactivating_sound_get() const { return deactivating_sound_.sound; }

    std::unique_ptr<KS50::TLuaFunction> on_init;
    std::unique_ptr<KS50::TLuaFunction> on_activate;
    std::unique_ptr<KS50::TLuaFunction> on_deactivate;
    std::unique_ptr<KS50::TLuaFunction> on_print;
    std::unique_ptr<KS50::TLuaFunction> on_click;
    std::unique_ptr<KS50::TLuaFunction> on_hover;
    std::unique_ptr<KS50::TLuaFunction> on_hover_end;
    std::unique_ptr<KS50::TLuaFunction> on_simple_drag_fn;
    float drag_dx = 0;
    float drag_dy = 0;
    bool drag_finished = false;
    // Entries keep their addresses: the saved-state tree is bound to their members.
    std::vector<std::unique_ptr<reject_entry>> rejects;
    float fade_time = 0;
    bool visible = false;
    bool clickable_follows_active = true;
    KS50::TString click_sound;
    KS50::TString reject_sound;
    KS50::TString activating_snd;
    KS50::TString deactivating_snd;
    // The board that owns the scene (not owned); null for objects outside a board.
    board* owner_board = nullptr;
    // The scene record that holds the object: its registry context.
    const void* scene_record = nullptr;
    // The board's registry the object is known in; its references resolve there.
    object_registry* registry = nullptr;
    dt_table* saved_node = nullptr;
    // The kind name the scene file gave.
    KS50::TString object_kind;
    bool active = false;
    bool no_shine = false;
    fx_alpha fade;
    // Attached effects in attachment order.
    std::vector<std::unique_ptr<fx>> effects;
    KS50::TString free_text;
    float click_x = 0;
    float click_y = 0;
    // Held by a grid, which draws it over its own picture: the scene's pass leaves it out.
    bool in_grid = false;
    // The object's own appear and disappear fade; off while an alpha effect drives its alpha.
    bool fade_enabled = true;
    // The command host the object is current in while its effects run when it has no board
    // (not owned).
    script_commands* commands = nullptr;

protected:
    // Declares the sound property and fills the slot from it; on a board the sound is one of
    // the scene's, stopped and let go with the scene.
    void sound_property_bind(object_sound_slot& slot, KS50::TString& property,
                             var_bind_callback& binder, const char* name, object_sound* fallback);
    // The board's scene sound list lets go of the slot's own sound before it goes.
    void sound_forget(object_sound_slot& slot);

private:
    bool holder_drawing_ = false;

    object_sound_slot click_sound_;
    object_sound_slot reject_sound_;
    object_sound_slot activating_sound_;
    object_sound_slot deactivating_sound_;
};

// The pictures of a sprite object, one of them current. The board makes the list, so another
// board can draw sprite objects another way.
class sprite_manager {
public:
    virtual ~sprite_manager() = default;
    virtual void declare_sprites(var_bind_callback& binder) = 0;
    // Declares entry `index` (from 1); false when the binder has no such entry.
    virtual bool declare_sprite(int index, var_bind_callback& binder) = 0;
    // Loads every sprite.
    virtual void init() = 0;
    // Makes sprite `index` (from 0) current; not immediate: the new one fades in, the old out.
    virtual void select(int index, bool immediate) = 0;
    virtual int count() const = 0;
    // Null for an index without a sprite.
    virtual ent_masked_sprite* sprite_get(int index) const = 0;
    virtual void draw() = 0;
    virtual void draw_at(float px, float py) = 0;
    virtual void debug_draw(bool rectangles, bool masks, bool highlighted) = 0;
    virtual void draw_all() = 0;
    // The current sprite's hit mask; null without a current sprite.
    virtual const std::vector<ent_masked_sprite::point>* current_mask_get() const = 0;
    virtual void blend_mode_set(int mode) = 0;

    // The index of the current sprite, as "cur_sprite?" answers it; the property "sprite_idx"
    // is bound to it.
    virtual int& current_index() = 0;
    virtual ent_masked_sprite* current_get() const = 0;
};

class obj_sprite : public object {
public:
    obj_sprite() : obj_sprite(kKindObjSprite, "obj_sprite") {}
    ~obj_sprite() override;

protected:
    obj_sprite(int kind_id, const char* kind_text) : object(kind_id, kind_text) {}

public:
    void declare_properties(var_bind_callback& binder) override;
    // The object's init, the sprites' load, then the sprite to show: a random one once when
    // the board asks for it, else the saved index.
    void init() override;
    bool hit_test(float px, float py) override;
    void draw() override;
    // The geometry reaches the object and the current sprite only.
    void pos_set(float px, float py) override;
    void size_set(int w, int h) override;
    void pos_corner_set(float cx, float cy) override;
    void alpha_set(float a) override;
    void scale_xy_set(float sx, float sy) override;
    void scale_set(float s) override;
    void rotation_set(float r) override;
    void color_set(int rgb) override;
    bool hit_test_bounds(float px, float py) override;
    void draw_at(float px, float py) override;
    void pos_get(float& px, float& py) const override;
    void size_get(int& w, int& h) const override;
    float alpha_get() const override;
    void scale_get(float& sx, float& sy) const override;
    // A crop belongs to the picture shown: the current sprite takes it, nothing without one.
    void set_crop(int x1, int y1, int x2, int y2) override;
    void crop_calib() override;
    void debug_draw(bool rectangles, bool masks, bool highlighted) override;
    void draw_all() override;

    void sprite_select(int index);
    int sprite_count() const { return sprites ? sprites->count() : 0; }
    float rotation_get() const;
    ent_masked_sprite* current_sprite() const { return sprites ? sprites->current_get() : nullptr; }
    // The list, made by the board (or for the 2D board when there is none) on first use.
    sprite_manager& sprite_list();

    std::unique_ptr<sprite_manager> sprites;
    bool sprite_selected = false;
};

// A sprite object whose click shows a line in the board's description box. It stays here, not
// in a file of its own, because the kinds below derive from it.
class obj_text : public obj_sprite {
public:
    obj_text() : obj_text(kKindObjText, "obj_text") {}

protected:
    obj_text(int kind_id, const char* kind_text) : obj_sprite(kind_id, kind_text) {}

public:
    // "string" (a string-table id), then the sprite object's properties.
    void declare_properties(var_bind_callback& binder) override;
    // Shows the text, counts a useful click, then the object's click.
    void click(float px, float py) override;
    KS50::TString string_get() override { return string; }

    // The text shown on a click.
    KS50::TString string;
};

// Counts a useful click in the game state, which the play metrics read.
void useful_click_count();

// The parents of the scene-object kinds, in the order the board registers them.
void register_object_kind_parents(message_mngr& manager);
