// The flights of picked items into the inventory bar: up to 16 at once, each moving its item
// from the pick point to its slot (fast, then slowing down) while the item fades in and a
// particle trail follows it. Flights end oldest first: when the 17th starts, and whenever a
// flight arrives, the oldest one is finished: its item joins the bar and `object::take` runs.
#pragma once

#include "core/text/string.h"
#include "game/model/ent_part.h"
#include "game/model/fx.h"
#include "game/model/fx_kinds.h"

class ent_2d;
class inventory_manager;
class object_sound;

struct item_flight {
    fx_pos_acc move;
    fx_alpha fade;
    ent_part trail;
    // The flying item; none once its flight ended or was called off.
    ent_2d* item = nullptr;
    int slot = -1;
};

class item_flight_ring {
public:
    static constexpr int kSize = 16;

    // The flight time and the trail's particle system; every trail loads it and stays off.
    void init(float seconds, const KS50::TString& system);
    // Starts a flight of the item from the origin to the destination, finishing the oldest
    // first when 16 run; returns the entry's index.
    int start(ent_2d* item, float ox, float oy, float dx, float dy, int slot);
    // One frame: the trails, the running flights, and the oldest finished when one arrived.
    void update();
    // The trails, then the flying items without their uses label.
    void draw();
    // Ends the oldest flight: the item is whole again and taken; nothing when none runs.
    void finish_head();
    void finish_all();
    // The slot the item is flying to, else -1.
    int slot_of(const ent_2d* item) const;
    // The running flight towards the slot, else null.
    item_flight* flight_to(int slot);
    // Sends the flight on from where its item is now to a new slot and destination.
    void retarget(item_flight& flight, int slot, float dx, float dy);
    // Calls the item's flight off: it is not taken when the flight ends.
    void forget(const ent_2d* item);
    int running() const { return count_; }
    item_flight& at(int index) { return flights_[index]; }

    float getting_time = 0;
    KS50::TString getting_system;
    // Played at every start (the board's default "getting" sound); not owned.
    object_sound* getting_sound = nullptr;
    // The bar a landed item goes into, whether or not the item knows a board.
    inventory_manager* owner = nullptr;

private:
    // The running flights in order, oldest first.
    template <class Visit>
    void each_running(Visit visit);

    void trail_set(item_flight& flight, bool on);

    item_flight flights_[kSize];
    // No particle system named: the flights fly without trails.
    bool trails_ = false;
    int head_ = 0;
    int tail_ = 0;
    int count_ = 0;
};
