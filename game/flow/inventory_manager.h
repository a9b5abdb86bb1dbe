// The inventory bar in its least form: it holds picked items in slots and refuses every drop.
// Sliding, scrolling, the flight of a picked item and dragging items out come with the bar
// itself; until then a picked item lands in its slot at once.
#pragma once

#include <vector>

#include "game/model/entity.h"

class board;

class inventory_manager : public ent_2d {
public:
    static constexpr int kDefaultSlots = 8;

    inventory_manager() = default;

    virtual void attach(board* owner) { owner_board = owner; }
    // The item's slot among the held items, else -1.
    int index_of(const entity* item) const;
    // Puts the item into the slot (appended when new_slot); returns the flight index, which
    // is always 0 since items do not fly yet.
    int start_flight(entity* item, float x, float y, int slot, bool new_slot);
    void remove(entity* item);
    void clear() { items.clear(); }
    int item_count() const { return static_cast<int>(items.size()); }
    entity* item_at(int index) const;

    // Nothing is taken from the scene yet.
    bool drag_end(ent_2d*, float, float) override { return false; }

    int max_slots = kDefaultSlots;
    std::vector<entity*> items;
    float item_scale_x = 1;
    float item_scale_y = 1;
    board* owner_board = nullptr;
};
