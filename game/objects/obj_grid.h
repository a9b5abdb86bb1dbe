// The grid: rectangular slots on the scene into which the player drops inventory items. A
// dropped item is offered, pair by pair, to the "on_put" hook for each declared (object, item)
// pair of it; the first pair the hook leaves allowed puts the pair's object (or the one the
// hook chose) into the slot, aligned there, and spends a use of the item. A click on a filled
// slot gives the item back through "on_get". Slots are numbered from 1 for scripts.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "core/script/lua_function.h"
#include "core/text/string.h"
#include "game/model/obj_ref.h"
#include "game/objects/object.h"

struct grid_cell {
    // Top-left corner in scene coordinates, and the size.
    float x = 0;
    float y = 0;
    int dx = 0;
    int dy = 0;
    // Position in the grid's list.
    int index = 0;
    // The object that fills the slot (none when free) and the item it stands for.
    obj_ref object;
    obj_ref item;
    KS50::TString align = "center";
    KS50::TString valign = "center";
    bool blocked = false;
    float shift_x = 0;
    float shift_y = 0;

    // Edges included.
    bool contains(float px, float py) const {
        return px >= x && px <= x + dx && py >= y && py <= y + dy;
    }
    bool filled() const { return object.name.IsNotEmpty(); }
};

class obj_grid : public obj_sprite {
public:
    obj_grid() : obj_sprite(kKindObjGrid, "obj_grid") {}
    ~obj_grid() override;

    // "on_get", "on_put", the array "slots", then the sprite object's properties.
    void declare_properties(var_bind_callback& binder) override;
    // The sprite object's step, then the held objects are marked: the scene's pass leaves
    // them to the grid.
    void update() override;
    // The sprite object's drawing, then every held object over it: a painted one at its
    // position while the grid is shown, any other with its whole draw.
    void draw() override;
    // A filled, unblocked slot under the point gives its item back (see the class comment);
    // then, unless the inventory had no room, the object's click.
    void click(float px, float py) override;
    // Into a free, unblocked slot under the point, else the object's refusal.
    bool item_use(entity* item, float px, float py) override;
    // The grid's, then its held objects' (painted ones stay off: the grid draws them).
    void active_set(bool on) override;
    // Places the cell's object in the cell; nothing in a grid without a screen.
    virtual void place_in_cell(grid_cell&) {}

    // The first cell that holds the point; null when none.
    grid_cell* cell_at(float px, float py);
    // The cell of that index (from 0); null outside the list.
    grid_cell* cell(int index);
    // Offers the item's pairs to "on_put" and fills the cell with the first one left allowed.
    // False when the item has no use left, no pair is allowed, or the object to put names no
    // scene object (then no use is spent).
    bool put(entity* item, grid_cell& target);
    // `put` on the cell of that index, taken or blocked alike; false for a bad index.
    bool put_at(entity* item, int index);
    void set_blocked(int index, bool blocked);
    void clear_cell(int index);
    // Every cell freed and unblocked; held objects switched off.
    void reset();
    void add_pair(const obj_ref& object_ref, const obj_ref& item_ref);
    // Appends a free, unblocked cell without shift.
    grid_cell& cell_add(float px, float py, int w, int h, const KS50::TString& align,
                        const KS50::TString& valign);
    // Marks every held object as the grid's to draw (see `draw`).
    void held_mark();
    // Whether "on_put" or "on_get" is running: the reaction messages act only then.
    bool reacting() const { return reacting_; }

    std::unique_ptr<KS50::TLuaFunction> on_get;
    std::unique_ptr<KS50::TLuaFunction> on_put;
    // Cells keep their addresses: the saved-state tree is bound to their members.
    std::vector<std::unique_ptr<grid_cell>> slots;
    std::vector<std::pair<obj_ref, obj_ref>> pairs;
    // What the running hook is asked about.
    grid_cell* selected_cell = nullptr;
    obj_ref react_object;
    obj_ref react_item;
    bool react_allowed = false;
    KS50::TString react_choice;
    // Held objects stay off and are drawn by the grid.
    bool paint = false;

private:
    void cell_declare(grid_cell& target, var_bind_callback& binder);
    // Runs the hook with the reaction state set for the cell and the pair of references.
    void react(KS50::TLuaFunction* hook, grid_cell& target, const obj_ref& object_ref,
               const obj_ref& item_ref);
    object* held_object(grid_cell& target);

    bool reacting_ = false;
};

class obj_grid_2d : public obj_grid {
public:
    // Aligns the held object in the cell by `align` and `valign` ("none" keeps that
    // coordinate), then adds the cell's shift.
    void place_in_cell(grid_cell& target) override;
    // The cells and their objects move with the grid's picture.
    void pos_set(float px, float py) override;
    // The sprite object's outlines, then each cell's.
    void debug_draw(bool rectangles, bool masks, bool highlighted) override;
};
