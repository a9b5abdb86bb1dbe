/*
 * Hands an item to the board on a click and then decides whether the giver stays on show. The mark
 * already_get links the methods: the click sets it for a giver that gives once, and from then on
 * it blocks both further clicks and reactivation.
 */
#include "game/objects/obj_get.h"

#include "game/flow/board.h"
#include "game/model/random_helpers.h"
#include "game/model/var_bind.h"
#include "game/objects/obj_item.h"

void obj_get::declare_properties(var_bind_callback& binder) {
    obj_text::declare_properties(binder);
    declare_property(binder, "hard_return", &hard_return_on, kVarBool,
                     "If you misuse the item, instead of going back to the inventory it goes to "
                     "the scene.",
                     "");
    declare_property(binder, "return_random", &return_random, kVarBool,
                     "A random sprite will be selected on return. This works in conjunction with "
                     "\"hard_return\".",
                     "");
    var_bind_desc given;
    given.member = &item;
    given.type = kVarObject;
    given.help = "Item's name the object creates.";
    given.context = registry;
    binder.bind(given, "item");
    declare_property(binder, "regetable", &regetable, kVarBool,
                     "If the item is regetable it means it can be activated after it's get.",
                     "true");
    declare_property(binder, "already_get", &already_get, kVarBool, "Item was already get.",
                     "false");
    declare_property(binder, "on_get", &on_get, kVarFunction,
                     "Executed when yielding item successfully get.", "");
}

void obj_get::init() {
    obj_text::init();
    // An empty reference or an object that is not an obj_item fails the cast and is told nothing.
    if (auto* given = dynamic_cast<obj_item*>(item.get())) {
        given->giver = name;
    }
}

void obj_get::click(float px, float py) {
    if (!regetable && already_get) {
        return;
    }
    entity* given = item.get();
    float ox = 0;
    float oy = 0;
    pos_get(ox, oy);
    // The click point is relative to the object and the board gets the sum: a giver at (200, 100)
    // clicked at (5, 8) asks for (205, 108). A refusal leaves the giver untouched.
    if (owner_board == nullptr || given == nullptr ||
        !owner_board->pick_item(given, px + ox, py + oy)) {
        return;
    }
    obj_text::click(px, py);
    if (!regetable) {
        already_get = true;
    }
    auto* as_item = dynamic_cast<obj_item*>(given);
    // A given object that is not an obj_item has no unique flag and counts as ordinary, so the
    // giver switches off.
    if (as_item == nullptr || !as_item->unique) {
        active_set(false);
    }
    script_call(on_get.get());
}

void obj_get::active_set(bool on) {
    if (already_get && on) {
        return;
    }
    obj_text::active_set(on);
}

void obj_get::hard_return() {
    // The count is checked first so that no random index is drawn from an empty sprite list.
    if (return_random && sprite_count() > 0) {
        sprite_select(random_below(sprite_count()));
    }
    active_set(true);
}
