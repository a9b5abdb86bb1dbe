// The inventory bar: item slots at the edge of the game screen. Picked items fly into their
// slot, wait there, scroll with two arrow buttons and can be dragged out onto scene objects or
// onto other items. The bar's position is its centre and its size the bar's; the slots run
// from its left edge. Its buttons and picture come from its own layout, whose clickable
// entities share the bar's own input layer of the board's entity container.
#pragma once

#include <memory>
#include <vector>

#include "game/flow/inventory_callbacks.h"
#include "game/flow/item_flight_ring.h"
#include "game/model/entity.h"
#include "game/model/entity_layout.h"

class board;
class button;
class click_gate_filter;
class ent_container;

class inventory_manager : public ent_2d {
public:
    // Slots of a bar that was never configured.
    static constexpr int kDefaultSlots = 8;
    // The most slots, and slots in view, the configuration may ask for: the view's slots are
    // walked every frame.
    static constexpr int kMaxSlots = 256;
    // The widest or tallest slot, in pixels: far beyond any screen.
    static constexpr int kMaxSlotSide = 1 << 14;

    inventory_manager();
    ~inventory_manager() override;

    // Steps the flights after copying the pointer position.
    void update() override;
    // Moves the bar with its arrows, which keep their places relative to its picture.
    void pos_set(float px, float py) override;
    // The picture, the visible items, then the flights.
    void draw_at(float px, float py) override;
    // Hands out the item of the slot under the point (relative to the bar's centre).
    ent_2d* drag_begin(float px, float py, float& dx, float& dy) override;
    // Takes every drop; an item goes back into its slot, and one dropped on another item is
    // used on it.
    bool drag_end(ent_2d* dragged, float px, float py) override;
    void drag_end_return(ent_2d* dragged, bool used, bool returned) override;
    void drag_leave(ent_2d* dragged) override;
    // The tooltip of the item under the pointer.
    KS50::TString tooltip_get() override;
    // Reads the configuration and places the bar, its layer and its layout.
    virtual void attach(board* owner);

    // Slots in use, counting items still flying to a new slot.
    int item_count() const { return count; }
    int max_slots_get() const { return max_slots; }
    // After a load: the slots in use are the held items.
    void recount() { count = static_cast<int>(items.size()); }
    entity* item_at(int index) const;
    // The item's index among the held items, else the slot of its flight, else -1.
    int index_of(const entity* item) const;
    // Appends the item unless it is held already; the count stays.
    void add_item_once(entity* item);
    // Takes the item out and closes the gap: the flights after it move one slot left.
    bool remove_item(entity* item);
    void clear();
    // Starts the item's flight into the slot; a new slot counts one more in use. Returns the
    // flight's index, -1 for no item.
    int start_flight(entity* item, float x, float y, int slot, bool new_slot);
    void finish_flights() { flights.finish_all(); }
    // The slot under the point (screen coordinates), else -1.
    int slot_at(float px, float py);
    void slot_pos(int index, float& px, float& py) const;
    void scroll_left();
    void scroll_right();

    int max_slots = kDefaultSlots;
    float slot_x = 0;
    int slot_w = 0;
    int slot_h = 0;
    float item_mouse_dx = 0;
    float item_mouse_dy = 0;
    int count = 0;
    std::vector<entity*> items;
    item_flight_ring flights;
    left_arrow_cb left_cb;
    right_arrow_cb right_cb;
    board* owner_board = nullptr;
    entity_layout layout;
    int layer = -1;
    float pointer_x = 0;
    float pointer_y = 0;
    ent_2d* grp = nullptr;
    button* left_arrow = nullptr;
    button* right_arrow = nullptr;
    int first = 0;
    int items_window = 0;
    float item_alpha = 1;
    float item_scale_x = 1;
    float item_scale_y = 1;

protected:
    // Moves the layout entity by the bar's displacement relative to its picture.
    void follow_picture(ent_2d* entity, float px, float py) const;
    // The layout entities drawn by the bar itself: those a group picture does not hold.
    void draw_loose(ent_2d* entity, float px, float py) const;
    // Asks the board's state machine for a top-level state.
    void state_request(int index);

private:
    std::unique_ptr<click_gate_filter> gate_;
    ent_container* container_ = nullptr;
    bool slot_w_logged_ = false;
};
