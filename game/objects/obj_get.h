// The item giver: a text object that hands an item to the inventory when clicked. A giver of
// an ordinary item switches itself off once it gave; a giver of a unique item stays, and the
// board refuses a second copy while the player holds one. Unless `regetable`, it gives once.
#pragma once

#include <memory>

#include "core/script/lua_function.h"
#include "game/model/obj_ref.h"
#include "game/objects/object.h"

class obj_get : public obj_text {
public:
    obj_get() : obj_text(kKindObjGet, "obj_get") {}

    // The text object's properties, then "hard_return", "return_random", "item", "regetable",
    // "already_get" and "on_get".
    void declare_properties(var_bind_callback& binder) override;
    // The sprite object's init; the item learns its giver.
    void init() override;
    // Asks the board to pick the item up from the click point; only when it did: the text
    // object's click, the once-only mark, the giver's deactivation for an ordinary item and
    // "on_get".
    void click(float px, float py) override;
    // After the item was given for good, only deactivation passes.
    void active_set(bool on) override;
    // The item came back to the scene: a random picture when asked for, and the giver shows
    // again.
    void hard_return();

    // The property "hard_return", read by scripts only.
    bool hard_return_on = false;
    bool return_random = false;
    obj_ref item;
    bool regetable = true;
    bool already_get = false;
    std::unique_ptr<KS50::TLuaFunction> on_get;
};
