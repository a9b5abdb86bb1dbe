/*
 * Holds slots that trade inventory items for scene objects. An item dropped on a free slot goes
 * from item_use to put, which asks the "on_put" hook through react, fills the cell and spends a
 * use; a click on a filled slot goes through react to "on_get" and hands the item to the board.
 * The hook's answer is left in react_allowed and react_choice, which the caller reads once react
 * returns. Cells hold references, not the objects themselves, and the in_grid marks are renewed in
 * both update and draw to follow them.
 */
#include "game/objects/obj_grid.h"

#include "game/flow/board.h"
#include "game/model/draw_2d.h"
#include "game/model/game_log.h"
#include "game/model/var_bind.h"
#include "game/objects/obj_item.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "grid";
// Debug palette colour of the cell outlines, and their thickness.
constexpr int kCellColour = 4;
constexpr float kCellThickness = 3;

void object_ref_declare(var_bind_callback& binder, obj_ref& member, const char* name,
                        const char* help, object_registry* context) {
    // The reference needs its registry to find the object its name stands for; a cell that
    // declare_properties has just made gets it here.
    member.registry = context;
    var_bind_desc desc;
    desc.member = &member;
    desc.type = kVarObject;
    desc.help = help;
    desc.context = context;
    binder.bind(desc, name);
}

}  // namespace

obj_grid::~obj_grid() = default;

void obj_grid::cell_declare(grid_cell& target, var_bind_callback& binder) {
    declare_property(binder, "x", &target.x, kVarFloat, "X position.", "0");
    declare_property(binder, "y", &target.y, kVarFloat, "Y position.", "0");
    declare_property(binder, "dx", &target.dx, kVarInt, "Width.", "0");
    declare_property(binder, "dy", &target.dy, kVarInt, "Height.", "0");
    declare_property(binder, "align", &target.align, kVarString,
                     "Horizontal alignment in the cell. It can be 'left', 'center', 'right', "
                     "'none'",
                     "center");
    declare_property(binder, "valign", &target.valign, kVarString,
                     "Vertical alignment in the cell. It can be 'top', 'center', 'bottom', "
                     "'none'",
                     "center");
    object_ref_declare(binder, target.object, "object", "Object this cell holds.", registry);
    object_ref_declare(binder, target.item, "item", "Item related to the object this cell holds.",
                       registry);
    declare_property(binder, "blocked", &target.blocked, kVarBool, "Slot blocked.", "false");
    declare_property(binder, "shift_x", &target.shift_x, kVarFloat, "Shift in x axis.", "0");
    declare_property(binder, "shift_y", &target.shift_y, kVarFloat, "Shift in y axis.", "0");
}

void obj_grid::declare_properties(var_bind_callback& binder) {
    declare_property(binder, "on_get", &on_get, kVarFunction,
                     "Executed when getting from the slot.", "");
    declare_property(binder, "on_put", &on_put, kVarFunction, "Executed when putting on the slot.",
                     "");
    if (binder.enter("slots")) {
        // A forced walk enters every index: it visits the cells there are.
        const bool existing_only = binder.get_mode();
        // The walk ends at the first index the binder refuses. Script indexes start at 1 and the
        // list at 0, so index 3 is slots[2]. As the index rises by one, adding a single cell when
        // it passes the size is enough for slots[index - 1] to exist. A successful enter must be
        // matched by a leave.
        for (int index = 1; (!existing_only || index <= static_cast<int>(slots.size())) &&
                            binder.enter_index(index);
             ++index) {
            if (index > static_cast<int>(slots.size())) {
                slots.push_back(std::make_unique<grid_cell>());
                slots.back()->index = index - 1;
            }
            cell_declare(*slots[index - 1], binder);
            binder.leave();
        }
        binder.leave();
    }
    obj_sprite::declare_properties(binder);
}

grid_cell* obj_grid::cell_at(float px, float py) {
    // Edges belong to the cell, so neighbours share a border: with cells from 0 to 50 and from 50
    // to 100, x = 50 goes to the one earlier in the list.
    for (const std::unique_ptr<grid_cell>& c : slots) {
        if (c->contains(px, py)) {
            return c.get();
        }
    }
    return nullptr;
}

grid_cell* obj_grid::cell(int index) {
    return index >= 0 && index < static_cast<int>(slots.size()) ? slots[index].get() : nullptr;
}

grid_cell& obj_grid::cell_add(float px, float py, int w, int h, const TString& align,
                              const TString& valign) {
    auto added = std::make_unique<grid_cell>();
    added->x = px;
    added->y = py;
    added->dx = w;
    added->dy = h;
    added->align = align;
    added->valign = valign;
    // Taken before the push, so the first cell gets 0 and the index matches the place in the list.
    added->index = static_cast<int>(slots.size());
    added->object.registry = registry;
    added->item.registry = registry;
    slots.push_back(std::move(added));
    // The reference stays good when the list grows, because the vector moves the pointers and not
    // the cells.
    return *slots.back();
}

object* obj_grid::held_object(grid_cell& target) {
    // A filled cell has a name, but the name need not find an object. The result is null then too,
    // so test it rather than filled().
    return target.filled() ? dynamic_cast<object*>(target.object.get()) : nullptr;
}

void obj_grid::react(KS50::TLuaFunction* hook, grid_cell& target, const obj_ref& object_ref,
                     const obj_ref& item_ref) {
    selected_cell = &target;
    react_object = object_ref;
    react_item = item_ref;
    // Allowed unless the hook says otherwise. The choice is emptied as well, so that an answer
    // from an earlier reaction is not read as this one's.
    react_allowed = true;
    react_choice = TString();
    reacting_ = true;
    script_call(hook);
    reacting_ = false;
}

bool obj_grid::put(entity* item, grid_cell& target) {
    auto* used = dynamic_cast<obj_item*>(item);
    if (used == nullptr || used->current_uses < 1) {
        return false;
    }
    // By index, on copies: the hook may add pairs while it runs.
    bool allowed = false;
    std::pair<obj_ref, obj_ref> chosen;
    // The size is read again on each pass, so pairs the hook adds are offered too. A refused pair
    // leads on to the next one of the same item.
    for (std::size_t i = 0; i < pairs.size() && !allowed; ++i) {
        std::pair<obj_ref, obj_ref> offered = pairs[i];
        if (offered.second.get() != item) {
            continue;
        }
        react(on_put.get(), target, offered.first, offered.second);
        allowed = react_allowed;
        chosen = offered;
    }
    if (!allowed) {
        return false;
    }
    obj_ref placed_ref;
    placed_ref.registry = registry;
    // A name left in react_choice takes the place of the pair's object; an empty one keeps the
    // pair's. The cell and the uses are still untouched here, so a name that finds nothing can be
    // refused below without undoing anything.
    placed_ref.name_set(react_choice.IsNotEmpty() ? react_choice : chosen.first.name);
    auto* placed = dynamic_cast<object*>(placed_ref.get());
    if (placed == nullptr) {
        game_log(kChannel, "Grid %s: no object '%s' to put in slot %i; the put is refused.",
                 name.CStr(), placed_ref.name.CStr(), target.index + 1);
        return false;
    }
    target.item.registry = registry;
    target.item.name_set(item->name);
    // place_in_cell reads the object from the cell, so the reference must be stored first.
    target.object = placed_ref;
    place_in_cell(target);
    placed->in_grid = true;
    // A painted object is not switched on, since draw paints it with draw_at.
    if (!paint) {
        placed->active_set(true);
    }
    // Comes last because it runs the item's "on_use" hook and, on the final use, takes the item
    // out of the inventory and switches it off. The cell is already filled by then.
    used->use_once();
    return true;
}

bool obj_grid::put_at(entity* item, int index) {
    grid_cell* target = cell(index);
    return target != nullptr && put(item, *target);
}

bool obj_grid::item_use(entity* item, float px, float py) {
    grid_cell* target = cell_at(px, py);
    // put checks neither blocked nor filled, so the tests stand here. A refused put falls through
    // to the sprite object's handling.
    if (target != nullptr && !target->blocked && !target->filled() && put(item, *target)) {
        return true;
    }
    return obj_sprite::item_use(item, px, py);
}

void obj_grid::click(float px, float py) {
    float ox = 0;
    float oy = 0;
    pos_get(ox, oy);
    // The click is relative to the grid's position, while cells are in scene coordinates: a grid
    // at (200, 100) clicked at (10, 5) looks for the cell under (210, 105).
    grid_cell* target = cell_at(px + ox, py + oy);
    if (target != nullptr && !target->blocked && target->filled()) {
        int count = 0;
        // The board shows its requester when the bar is full; the click ends there.
        if (owner_board != nullptr && !owner_board->inventory_has_room(count)) {
            return;
        }
        react(on_get.get(), *target, target->object, target->item);
        if (react_allowed) {
            entity* given = target->item.get();
            // The middle of the cell, with the half size cut to a whole number: x = 100 and dx =
            // 81 give 140.
            const float cx = target->x + static_cast<float>(target->dx / 2);
            const float cy = target->y + static_cast<float>(target->dy / 2);
            // The cell is emptied only once the board has taken the item. Without a board, an item
            // or a successful pick it stays filled, though the click still counts as useful.
            if (owner_board != nullptr && given != nullptr &&
                owner_board->pick_item(given, cx, cy)) {
                // The object is reached through the cell's reference, so it is switched off before
                // the reset.
                if (object* held = held_object(*target)) {
                    held->in_grid = false;
                    held->active_set(false);
                }
                target->object.reset();
                target->item.reset();
            }
        }
        useful_click_count();
    }
    obj_sprite::click(px, py);
}

void obj_grid::active_set(bool on) {
    obj_sprite::active_set(on);
    // Painted objects keep their own state: what shows them is the grid's visible flag, tested in
    // draw.
    if (paint) {
        return;
    }
    for (const std::unique_ptr<grid_cell>& c : slots) {
        if (object* held = held_object(*c)) {
            held->active_set(on);
        }
    }
}

void obj_grid::held_mark() {
    // Cells restored from a saved game fill without a put: the marks follow the cells.
    for (const std::unique_ptr<grid_cell>& c : slots) {
        if (object* held = held_object(*c)) {
            held->in_grid = true;
        }
    }
}

void obj_grid::update() {
    obj_sprite::update();
    held_mark();
}

void obj_grid::draw() {
    obj_sprite::draw();
    // Repeated here so that a cell filled since the last update has its object marked before it is
    // drawn.
    held_mark();
    for (const std::unique_ptr<grid_cell>& c : slots) {
        object* held = held_object(*c);
        if (held == nullptr) {
            continue;
        }
        if (!paint) {
            // Over the grid's picture whatever the order of the scene's objects.
            held->draw_for_holder();
        } else if (visible) {
            float hx = 0;
            float hy = 0;
            held->pos_get(hx, hy);
            held->draw_at(hx, hy);
        }
    }
}

void obj_grid::set_blocked(int index, bool blocked) {
    if (grid_cell* target = cell(index)) {
        target->blocked = blocked;
    }
}

// Frees the slot but leaves the object's activity and the blocked flag as they are, unlike reset.
void obj_grid::clear_cell(int index) {
    if (grid_cell* target = cell(index)) {
        if (object* held = held_object(*target)) {
            held->in_grid = false;
        }
        target->object.reset();
        target->item.reset();
    }
}

// The cells themselves and the declared pairs stay, so the grid can be filled again without a new
// setup.
void obj_grid::reset() {
    for (const std::unique_ptr<grid_cell>& c : slots) {
        if (object* held = held_object(*c)) {
            held->in_grid = false;
            held->active_set(false);
        }
        c->object.reset();
        c->item.reset();
        c->blocked = false;
    }
}

void obj_grid::add_pair(const obj_ref& object_ref, const obj_ref& item_ref) {
    pairs.emplace_back(object_ref, item_ref);
}

// --- obj_grid_2d ------------------------------------------------------------------------------

void obj_grid_2d::place_in_cell(grid_cell& target) {
    auto* held = dynamic_cast<ent_2d*>(target.object.get());
    if (held == nullptr) {
        return;
    }
    int w = 0;
    int h = 0;
    held->size_get(w, h);
    float px = 0;
    float py = 0;
    held->pos_get(px, py);
    const float cx = target.x;
    const float cy = target.y;
    // The position is taken as the object's middle. For a cell at x = 100 with dx = 80 and an
    // object 20 wide, "left" gives 110, "center" 140 and "right" 170. Any other word keeps the
    // object's own coordinate.
    if (target.align == "center") {
        px = cx + static_cast<float>(target.dx / 2);
    } else if (target.align == "right") {
        px = cx + static_cast<float>(target.dx - w / 2);
    } else if (target.align == "left") {
        px = cx + static_cast<float>(w / 2);
    }
    if (target.valign == "center") {
        py = cy + static_cast<float>(target.dy / 2);
    } else if (target.valign == "bottom") {
        py = cy + static_cast<float>(target.dy - h / 2);
    } else if (target.valign == "top") {
        py = cy + static_cast<float>(h / 2);
    }
    // The shift is added to a "none" coordinate too, so a repeated call moves the object again
    // unless its position is put back first, as pos_set does.
    held->pos_set(px + target.shift_x, py + target.shift_y);
}

void obj_grid_2d::pos_set(float px, float py) {
    float from_x = 0;
    float from_y = 0;
    // The old position must be read before the base call at the end sets the new one. A sprite at
    // (100, 50) sent to (130, 50) moves the cells by (30, 0).
    if (ent_masked_sprite* shown = current_sprite()) {
        shown->pos_get(from_x, from_y);
    }
    const float by_x = px - from_x;
    const float by_y = py - from_y;
    for (const std::unique_ptr<grid_cell>& c : slots) {
        c->x += by_x;
        c->y += by_y;
        if (auto* held = dynamic_cast<ent_2d*>(c->filled() ? c->object.get() : nullptr)) {
            // Starting from the cell's corner gives a "none" axis a fresh base; from its old
            // position the object would gather one more shift with each move.
            held->pos_set(c->x, c->y);
            place_in_cell(*c);
        }
    }
    obj_sprite::pos_set(px, py);
}

void obj_grid_2d::debug_draw(bool rectangles, bool masks, bool highlighted) {
    obj_sprite::debug_draw(rectangles, masks, highlighted);
    draw_2d pen;
    pen.prepare();
    // The frame shows the cell without its shift, which moves only the held object.
    for (const std::unique_ptr<grid_cell>& c : slots) {
        pen.frame_pal(c->x, c->y, c->x + static_cast<float>(c->dx),
                      c->y + static_cast<float>(c->dy), kCellThickness, kCellColour);
    }
}
