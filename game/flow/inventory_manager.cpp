/*
 * Runs the inventory bar: it lays out and draws the slots, scrolls them, and lets the player drag
 * items out and back. `attach` reads the sizes and the layout and puts the bar on a layer of the
 * board's container. `items` holds the items in slot order, while `count` also covers those still
 * flying to a new slot, so it can run ahead of the list. `first` is the item shown in the leftmost
 * slot, and the slot arithmetic depends on it. Drags switch the board between its dragging and
 * game states.
 */
#include "game/flow/inventory_manager.h"

#include <algorithm>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/script/script_number.h"
#include "game/flow/board.h"
#include "game/model/button.h"
#include "game/model/game_log.h"
#include "game/model/mouse_state.h"
#include "game/objects/obj_item.h"
#include "game/objects/object.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "inventory";
constexpr const char* kConfigTable = "inventory";

}  // namespace

void left_arrow_cb::on_click(float, float) {
    if (owner != nullptr) {
        owner->scroll_left();
    }
}

void right_arrow_cb::on_click(float, float) {
    if (owner != nullptr) {
        owner->scroll_right();
    }
}

inventory_manager::inventory_manager() : ent_2d(kKindEnt2d, "inventory") {
    flights.owner = this;
}

inventory_manager::~inventory_manager() {
    // The container keeps plain pointers: it lets go of the bar, its drag target and its
    // layer's entities while they are whole.
    if (container_ != nullptr) {
        container_->entity_forget(this);
    }
    layout.clear();
}

void inventory_manager::attach(board* owner) {
    left_cb.owner = this;
    right_cb.owner = this;
    owner_board = owner;
    KS50::TScript* script = owner != nullptr ? owner->script_get() : nullptr;
    std::unique_ptr<KS50::TLuaTable> config =
        script != nullptr ? script->GetGlobalTable(kConfigTable) : nullptr;
    // A missing table or key reads as 0, so a bar without configuration gets zero sizes and no
    // window of items.
    auto number = [&config](const char* key) { return config ? config->GetNumber(key, 0) : 0.0; };
    auto global = [script](const char* key) {
        return script != nullptr ? static_cast<float>(script->GetGlobalNumber(key)) : 0.0f;
    };
    // Without a slot count the bar keeps its default: a bar of no slots refuses every pick.
    max_slots = config ? KS50::ScriptInt(config->GetNumber("max_slots", max_slots), 0, kMaxSlots,
                                         max_slots, "max_slots")
                       : max_slots;
    slot_x = static_cast<float>(number("slot_x"));
    slot_w = KS50::ScriptInt(number("slot_w"), 0, kMaxSlotSide, 0, "slot_w");
    slot_h = KS50::ScriptInt(number("slot_h"), 0, kMaxSlotSide, 0, "slot_h");
    item_mouse_dx = global("item_mouse_dx");
    item_mouse_dy = global("item_mouse_dy");
    item_scale_x = global("item_scale_x");
    item_scale_y = global("item_scale_y");
    item_alpha = global("item_alpha");

    count = 0;
    flights.init(global("getting_time"),
                 script != nullptr ? script->GetGlobalString("getting_system") : TString());
    flights.getting_sound =
        owner != nullptr ? &owner->default_sound(board::kSoundGetting) : nullptr;

    ent_container* container = owner != nullptr ? owner->ui_layer : nullptr;
    container_ = container;
    if (container != nullptr) {
        // The layer is given a plain pointer to this filter, so the bar has to keep the filter as
        // a member.
        gate_ = std::make_unique<click_gate_filter>(owner->click_gate());
        layer = container->layer_add(gate_.get());
        // The bar goes in before its buttons: the pick takes the last added first, so the
        // arrows and the lock win over the bar they lie on.
        clickable = true;
        container->entity_add(layer, this);
        layout.container = container;
        layout.layer = layer;
    }
    const TString layout_file = config ? config->GetString("layout_file", TString()) : TString();
    if (script != nullptr && layout_file.IsNotEmpty()) {
        layout.load(*script, layout_file);
    }
    // Looked up only after the layout is loaded. Any of the three may stay null, which is why the
    // drawing and moving code tests them.
    grp = layout.find("grp");
    left_arrow = dynamic_cast<button*>(layout.find("left_arrow"));
    right_arrow = dynamic_cast<button*>(layout.find("right_arrow"));
    if (left_arrow != nullptr) {
        left_arrow->click_handler = &left_cb;
    }
    if (right_arrow != nullptr) {
        right_arrow->click_handler = &right_cb;
    }
    pointer_x = pointer_y = 0;
    first = 0;
    items_window = KS50::ScriptInt(number("items_window"), 0, kMaxSlots, 0, "items_window");
}

void inventory_manager::update() {
    const mouse_state& mouse = mouse_state::get();
    // Kept for `tooltip_get` and `drag_leave`, which are given no position of their own.
    pointer_x = mouse.x;
    pointer_y = mouse.y;
    flights.update();
}

void inventory_manager::follow_picture(ent_2d* entity, float px, float py) const {
    if (entity != nullptr && grp != nullptr) {
        // Keeps the entity's offset from the picture: with the picture at 100 and an arrow at 40,
        // a move to 200 puts the arrow at 140.
        entity->pos_set(px + entity->x - grp->x, py + entity->y - grp->y);
    }
}

void inventory_manager::pos_set(float px, float py) {
    // The arrows move before the picture, because their offsets are measured from its old
    // position.
    follow_picture(left_arrow, px, py);
    follow_picture(right_arrow, px, py);
    if (grp != nullptr) {
        grp->pos_set(px, py);
    }
    ent_2d::pos_set(px, py);
}

void inventory_manager::draw_loose(ent_2d* entity, float px, float py) const {
    // A group picture draws the entities nested in it; a plain one leaves them to the bar.
    if (entity != nullptr && dynamic_cast<layout_group*>(grp) == nullptr) {
        // The offset is taken from the bar's own position, so the entity shifts with the drawing
        // point while its stored position stays as it is.
        entity->draw_at(px + entity->x - x, py + entity->y - y);
    }
}

void inventory_manager::draw_at(float px, float py) {
    if (grp != nullptr) {
        grp->draw_at(px, py);
    }
    draw_loose(left_arrow, px, py);
    draw_loose(right_arrow, px, py);
    for (int i = 0; i < items_window; ++i) {
        auto* shown = dynamic_cast<ent_2d*>(item_at(first + i));
        if (shown != nullptr) {
            // The centre of visible slot i. With px 400, width 800, `slot_w` 80 and `slot_x` 10,
            // slot 0 is drawn at 400 - 400 + 40 + 10 = 50 and slot 1 at 130.
            shown->draw_at(px - width / 2 + (i + 0.5f) * slot_w + slot_x, py);
        }
    }
    flights.draw();
}

entity* inventory_manager::item_at(int index) const {
    // Any index outside the list gives null, so the -1 of `slot_at` can be passed straight in.
    return index >= 0 && index < static_cast<int>(items.size()) ? items[index] : nullptr;
}

int inventory_manager::index_of(const entity* item) const {
    auto found = std::find(items.begin(), items.end(), item);
    if (found != items.end()) {
        return static_cast<int>(found - items.begin());
    }
    // An item not in the list may still be in flight; its index is then the slot it is heading
    // for.
    return flights.slot_of(dynamic_cast<const ent_2d*>(item));
}

void inventory_manager::add_item_once(entity* item) {
    // `count` is left alone here, since `start_flight` already counted an item bound for a new
    // slot.
    if (item != nullptr && std::find(items.begin(), items.end(), item) == items.end()) {
        items.push_back(item);
    }
}

// Takes an item out of the bar, landed or still in flight, and closes the gap. True only for an
// item that was in the list; a flight called off returns false although the count drops.
bool inventory_manager::remove_item(entity* item) {
    auto found = std::find(items.begin(), items.end(), item);
    // Read before the erase: the iterator of the last item then equals the new end.
    const bool held = found != items.end();
    int removed = -1;
    if (held) {
        removed = static_cast<int>(found - items.begin());
        items.erase(found);
    } else {
        // Still flying to a new slot: the flight is called off, so it is not taken on arrival.
        removed = flights.slot_of(dynamic_cast<const ent_2d*>(item));
        if (removed < 0) {
            return false;
        }
        flights.forget(dynamic_cast<const ent_2d*>(item));
    }
    count = std::max(0, count - 1);
    // Flights to later slots move down by one. Removing slot 2 of 5 leaves `count` at 4 and sends
    // the flights for 3 and 4 to 2 and 3. Going upwards matters: each target is vacated before the
    // next flight takes it, so `flight_to` never meets two flights for one slot.
    for (int s = removed + 1; s <= count; ++s) {
        if (item_flight* flight = flights.flight_to(s)) {
            float px = 0;
            float py = 0;
            slot_pos(s - 1, px, py);
            flights.retarget(*flight, s - 1, px, py);
        }
    }
    return held;
}

void inventory_manager::clear() {
    items.clear();
    count = 0;
}

int inventory_manager::start_flight(entity* item, float x0, float y0, int slot, bool new_slot) {
    auto* flying = dynamic_cast<ent_2d*>(item);
    if (flying == nullptr) {
        return -1;
    }
    // Counted at take-off rather than on arrival, and only after the cast above succeeded, so a
    // refused item leaves the count unchanged.
    if (new_slot) {
        ++count;
    }
    float px = 0;
    float py = 0;
    slot_pos(slot, px, py);
    return flights.start(flying, x0, y0, px, py, slot);
}

void inventory_manager::slot_pos(int index, float& px, float& py) const {
    const float left = x - width / 2;
    // A slot scrolled out to the left is held at the bar's left edge. With left 0, `slot_w` 80,
    // `slot_x` 10 and `first` 3, index 4 lies at 1.5 * 80 + 10 = 130, while index 0 would be at
    // -190 and becomes 0.
    px = std::max(left, left + (index - first + 0.5f) * slot_w + slot_x);
    py = y;
}

int inventory_manager::slot_at(float px, float py) {
    // Guards the integer division below against a zero width. The flag keeps the log to one line,
    // as this runs with every pointer query.
    if (slot_w <= 0) {
        if (!slot_w_logged_) {
            game_log(kChannel, "slot_w is %d: no slot can be found", slot_w);
            slot_w_logged_ = true;
        }
        return -1;
    }
    const float left = x - width / 2;
    const float top = y - height / 2;
    // A point 170 to the right of the first slot's start gives 170 / 80 = 2 for a width of 80.
    // `first` is added afterwards, so the result is an index into `items`, possibly one past its
    // end.
    const int u = static_cast<int>(px - left - slot_x) / slot_w;
    if (top <= py && py <= top + slot_h && px >= left && u >= 0 && u < max_slots) {
        return u + first;
    }
    return -1;
}

void inventory_manager::scroll_left() {
    if (first > 0) {
        --first;
    }
}

void inventory_manager::scroll_right() {
    // Stops once the last item is visible: with 10 items and a window of 7, `first` goes no higher
    // than 3.
    if (first + items_window < static_cast<int>(items.size())) {
        ++first;
    }
}

void inventory_manager::state_request(int index) {
    if (owner_board != nullptr) {
        owner_board->states.request_state(state_manager::kTopLevel, index, false, 0);
    }
}

// Picks up the item under a point given relative to the bar, or returns null when there is none,
// the right button is down or the board's gate refuses clicks. On success `dx` and `dy` carry the
// configured offset from the pointer.
ent_2d* inventory_manager::drag_begin(float px, float py, float& dx, float& dy) {
    dx = dy = 0;
    const int s = slot_at(px + x, py + y);
    if (s < 0 || mouse_state::get().button_down(mouse_state::kRight) ||
        (owner_board != nullptr && !owner_board->click_gate().clicks_allowed())) {
        return nullptr;
    }
    if (item_at(s) == nullptr && flights.flight_to(s) == nullptr) {
        return nullptr;
    }
    // The wanted item may still be in the air, either on its way to a new slot or returning to its
    // own. All flights are finished first, so that it has landed before it is picked up.
    if (flights.running() > 0 &&
        (item_at(s) == nullptr || flights.slot_of(dynamic_cast<ent_2d*>(item_at(s))) >= 0)) {
        flights.finish_all();
    }
    // Looked up again because finishing the flights can have put the item into the list.
    auto* item = dynamic_cast<ent_2d*>(item_at(s));
    if (item == nullptr) {
        return nullptr;
    }
    dx = item_mouse_dx;
    dy = item_mouse_dy;
    float sx = 1;
    float sy = 1;
    item->scale_get(sx, sy);
    // An unset scale is no scale: the dragging state divides it out again the same way.
    item->scale_xy_set(sx * (item_scale_x != 0 ? item_scale_x : 1),
                       sy * (item_scale_y != 0 ? item_scale_y : 1));
    item->alpha_set(item_alpha);
    if (auto* picked = dynamic_cast<obj_item*>(item)) {
        picked->got();
    }
    state_request(board::kStateDragging);
    return item;
}

bool inventory_manager::drag_end(ent_2d* dragged, float px, float py) {
    // Anything but an item is accepted without touching the inventory or the board's state.
    if (dragged == nullptr || dragged->type_tag != "item") {
        return true;
    }
    const float ax = px + x;
    const float ay = py + y;
    // The dragged item goes back to the inventory first, even when it was dropped on another one.
    // Only then is the item under the pointer asked to react to it.
    if (owner_board != nullptr) {
        owner_board->add_to_inventory(dragged, ax, ay);
    }
    state_request(board::kStateGame);
    const int s = slot_at(ax, ay);
    auto* other = dynamic_cast<object*>(item_at(s));
    // A drop on the item's own slot is not a use.
    if (other != nullptr && other != dragged) {
        other->item_use(dragged, ax, ay);
    }
    return true;
}

void inventory_manager::drag_end_return(ent_2d*, bool, bool returned) {
    // With a scene change pending, the board's state is left to that change.
    if (returned && (owner_board == nullptr || !owner_board->flags.scene_change_pending)) {
        state_request(board::kStateGame);
    }
}

void inventory_manager::drag_leave(ent_2d* dragged) {
    if (owner_board != nullptr) {
        // The drag ended without a drop point, so the return starts from the pointer position of
        // the last `update`.
        owner_board->add_to_inventory(dragged, pointer_x, pointer_y);
    }
    state_request(board::kStateGame);
}

TString inventory_manager::tooltip_get() {
    // Outside the slots or over an empty one the lookup gives null, and the tooltip is empty.
    auto* under = dynamic_cast<ent_2d*>(item_at(slot_at(pointer_x, pointer_y)));
    return under != nullptr ? under->tooltip_get() : TString();
}
