#include "game/objects/object.h"

#include "game/model/message_mngr.h"
#include "game/model/script_commands.h"

void object::click(float px, float py) {
    click_x = px + x;
    click_y = py + y;
    if (on_click) {
        on_click->Call(0);
    }
}

void object::update() {
    if (commands != nullptr) {
        commands->set_current_object(this);
    }
    // By index: an effect's script may attach another effect to this object while it runs.
    for (std::size_t i = 0; i < effects.size(); ++i) {
        effects[i]->tick();
    }
}

void object::fx_attach(std::unique_ptr<fx> effect) {
    effects.push_back(std::move(effect));
}

fx* object::fx_find(const KS50::TString& effect_name) const {
    for (const auto& effect : effects) {
        if (effect->name == effect_name) {
            return effect.get();
        }
    }
    return nullptr;
}

bool object::item_use(entity* item, float, float) {
    last_item = item;
    return false;
}

void sprite_manager::select(int index, bool immediate) {
    selected = index;
    selected_immediately = immediate;
}

void obj_sprite::set_crop(int x1, int y1, int x2, int y2) {
    if (ent_sprite* current = sprites.sprite_get(sprites.selected)) {
        current->set_crop(x1, y1, x2, y2);
    }
}

void obj_sprite::crop_calib() {
    if (ent_sprite* current = sprites.sprite_get(sprites.selected)) {
        current->crop_calib();
    }
}

ent_sprite* sprite_manager::sprite_get(int index) const {
    return index >= 0 && index < count() ? sprites[index].get() : nullptr;
}

void obj_item::uses_decrement() {
    if (uses > 0) {
        --uses;
    }
}

grid_slot* obj_grid::slot_at(int index) {
    return index >= 0 && index < static_cast<int>(slots.size()) ? &slots[index] : nullptr;
}

bool obj_grid::put_item(entity* item, int slot) {
    auto* usable = dynamic_cast<obj_item*>(item);
    grid_slot* target = slot_at(slot);
    if (usable == nullptr || target == nullptr || usable->uses <= 0) {
        return false;
    }
    for (auto& [pair_object, pair_item] : pairs) {
        if (pair_item.name != item->name) {
            continue;
        }
        react_object = pair_object.name;
        react_item = pair_item.name;
        react_slot = slot;
        react_allow = true;
        chosen_object = KS50::TString();
        if (on_put) {
            on_put->Call(0);
        }
        if (!react_allow) {
            continue;
        }
        target->item.name_set(item->name);
        target->object.name_set(chosen_object.IsNotEmpty() ? chosen_object : pair_object.name);
        auto* placed = dynamic_cast<object*>(target->object.get());
        if (placed != nullptr && !paint) {
            placed->in_grid = true;
            placed->active_set(true);
        }
        usable->uses_decrement();
        return true;
    }
    return false;
}

bool obj_switch::state_set(int index) {
    if (index < 0 || index >= state_count) {
        return false;
    }
    state = index;
    turn_destination = angle_of(index);
    turn_completed = false;
    return true;
}

float obj_switch::angle_of(int index) const {
    return index >= 0 && index < static_cast<int>(angles.size()) ? angles[index] : 0.0f;
}

void register_object_kind_parents(message_mngr& manager) {
    const int pairs[][2] = {{10, 2},  {9, 2},   {11, 10}, {12, 10}, {13, 10}, {14, 10}, {18, 14},
                            {15, 14}, {16, 15}, {17, 15}, {20, 14}, {21, 14}, {22, 14}, {19, 14},
                            {23, 22}, {24, 22}, {25, 22}, {27, 14}, {28, 14}, {26, 22}};
    for (const auto& pair : pairs) {
        manager.set_kind_parent(pair[0], pair[1]);
    }
}
