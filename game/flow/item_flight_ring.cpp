/*
 * Keeps the running flights in a fixed array used as a circle: start fills the entry at tail_,
 * finish_head empties the one at head_, and count_ tells a full ring from an empty one, since the
 * two indexes are equal in both cases. update ticks the moves and fades, counts the arrivals, then
 * calls finish_head once for each. finish_head hands the item to the owner's bar and takes it, so
 * code behind those calls may come back into the ring.
 */
#include "game/flow/item_flight_ring.h"

#include "game/flow/inventory_manager.h"
#include "game/model/object_sound.h"
#include "game/objects/obj_item.h"

// With head_ at 14 and count_ at 4 the entries 14, 15, 0 and 1 are visited. The loop reads head_
// and count_ as it goes, so a visitor must not start or finish flights.
template <class Visit>
void item_flight_ring::each_running(Visit visit) {
    for (int i = 0; i < count_; ++i) {
        visit(flights_[(head_ + i) % kSize]);
    }
}

void item_flight_ring::trail_set(item_flight& flight, bool on) {
    if (trails_) {
        flight.trail.active_set(on);
    }
}

void item_flight_ring::init(float seconds, const KS50::TString& system) {
    getting_time = seconds;
    getting_system = system;
    trails_ = system.IsNotEmpty();
    for (item_flight& flight : flights_) {
        if (trails_) {
            flight.trail.load(system);
            flight.trail.active_set(false);
        }
    }
}

int item_flight_ring::start(ent_2d* item, float ox, float oy, float dx, float dy, int slot) {
    // In a full ring tail_ equals head_: without this the new flight would overwrite an item not
    // yet taken.
    if (count_ == kSize) {
        finish_head();
    }
    const int index = tail_;
    tail_ = (tail_ + 1) % kSize;
    ++count_;
    item_flight& flight = flights_[index];
    flight.item = item;
    flight.slot = slot;
    flight.move.time_set(getting_time);
    flight.move.acc_cres = false;
    flight.move.set_target_param(item);
    flight.move.org_set(ox, oy);
    flight.move.dest_set(dx, dy);
    flight.move.start();
    flight.fade.time_set(getting_time);
    flight.fade.set_target_param(item);
    flight.fade.start();
    // Entries are reused, so the trail is moved to the pick point before it is switched on.
    flight.trail.pos_set(ox, oy);
    trail_set(flight, true);
    if (getting_sound != nullptr) {
        getting_sound->play();
    }
    return index;
}

void item_flight_ring::update() {
    // Idle entries too: a trail still gets its updates after its flight has ended.
    for (item_flight& flight : flights_) {
        if (trails_) {
            flight.trail.update();
        }
    }
    // Arrivals are only counted during the walk, as finishing would shift the ring under it. A
    // flight called off has no item left to move and counts at once.
    int arrived = 0;
    each_running([&arrived](item_flight& flight) {
        if (flight.item == nullptr) {
            ++arrived;
            return;
        }
        flight.move.tick();
        flight.fade.tick();
        float px = 0;
        float py = 0;
        flight.item->pos_get(px, py);
        flight.trail.pos_set(px, py);
        if (flight.move.completed) {
            ++arrived;
        }
    });
    // Oldest first, whichever flight arrived: flights of one length arrive in start order.
    for (; arrived > 0; --arrived) {
        finish_head();
    }
}

void item_flight_ring::draw() {
    for (item_flight& flight : flights_) {
        if (trails_) {
            flight.trail.draw();
        }
    }
    each_running([](item_flight& flight) {
        if (flight.item == nullptr) {
            return;
        }
        float px = 0;
        float py = 0;
        flight.item->pos_get(px, py);
        if (auto* item = dynamic_cast<obj_item*>(flight.item)) {
            item->draw_plain(px, py);
        } else {
            flight.item->draw_at(px, py);
        }
    });
}

void item_flight_ring::finish_head() {
    if (count_ == 0) {
        return;
    }
    // The item is kept in a local because the entry is emptied and leaves the ring before the
    // item's calls below.
    item_flight& flight = flights_[head_];
    ent_2d* item = flight.item;
    flight.item = nullptr;
    flight.slot = -1;
    flight.move.play_set(false);
    flight.fade.play_set(false);
    trail_set(flight, false);
    head_ = (head_ + 1) % kSize;
    --count_;
    // Last: the item's hooks may start or end other flights.
    if (item != nullptr) {
        // A flight ended early stops its fade partway, so full opacity is set here.
        item->alpha_set(1);
        if (owner != nullptr && dynamic_cast<obj_item*>(item) != nullptr) {
            owner->add_item_once(item);
        }
        if (auto* taken = dynamic_cast<object*>(item)) {
            taken->take();
        }
    }
}

void item_flight_ring::finish_all() {
    // Bounded: a hook run by a finish may start another flight.
    for (int n = 0; n < kSize && count_ > 0; ++n) {
        finish_head();
    }
}

int item_flight_ring::slot_of(const ent_2d* item) const {
    for (int i = 0; i < count_; ++i) {
        const item_flight& flight = flights_[(head_ + i) % kSize];
        if (item != nullptr && flight.item == item) {
            return flight.slot;
        }
    }
    return -1;
}

// The oldest match wins. The pointer leads into the ring, where a later flight may reuse the
// entry, so don't keep it.
item_flight* item_flight_ring::flight_to(int slot) {
    item_flight* found = nullptr;
    each_running([&found, slot](item_flight& flight) {
        if (found == nullptr && flight.item != nullptr && flight.slot == slot) {
            found = &flight;
        }
    });
    return found;
}

void item_flight_ring::retarget(item_flight& flight, int slot, float dx, float dy) {
    flight.slot = slot;
    // From where the item is: a restart from the pick point would jump it back there.
    flight.move.fix_pos();
    flight.move.dest_set(dx, dy);
    flight.move.start();
}

// The entry stays in the ring without its item, still counted by running(), until a finish removes
// it: taking it out here would leave a gap between head_ and tail_.
void item_flight_ring::forget(const ent_2d* item) {
    each_running([this, item](item_flight& flight) {
        if (flight.item == item) {
            flight.item = nullptr;
            flight.slot = -1;
            trail_set(flight, false);
        }
    });
}
