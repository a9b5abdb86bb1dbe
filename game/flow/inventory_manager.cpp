#include "game/flow/inventory_manager.h"

#include <algorithm>

int inventory_manager::index_of(const entity* item) const {
    auto found = std::find(items.begin(), items.end(), item);
    return found != items.end() ? static_cast<int>(found - items.begin()) : -1;
}

int inventory_manager::start_flight(entity* item, float, float, int slot, bool new_slot) {
    if (item == nullptr) {
        return -1;
    }
    if (new_slot || slot < 0 || slot >= item_count()) {
        if (index_of(item) < 0) {
            items.push_back(item);
        }
    }
    return 0;
}

void inventory_manager::remove(entity* item) {
    items.erase(std::remove(items.begin(), items.end(), item), items.end());
}

entity* inventory_manager::item_at(int index) const {
    return index >= 0 && index < item_count() ? items[static_cast<size_t>(index)] : nullptr;
}
