// The usable object: a text object on which the player uses inventory items. It names the
// items it takes; its "on_use" hook may veto a use (with or without the refusal), keep the
// object active, or ask which item is being used. An accepted use spends one of the item's
// uses, may switch on another object, and plays the use sound. Items that no refusal of its
// own names get the object's default refusal.
#pragma once

#include <memory>

#include "core/script/lua_function.h"
#include "core/text/string.h"
#include "game/model/obj_ref.h"
#include "game/objects/object.h"

class obj_usable : public obj_text {
public:
    obj_usable();
    ~obj_usable() override;

    // The text object's properties, then "used_by", "activates", "on_use", "use_sound",
    // "default_reject_text" and "on_default_reject".
    void declare_properties(var_bind_callback& binder) override;
    // The sprite object's init, then the default refusal after the declared
    // ones: an entry for "*" that answers only items none of them names.
    void init() override;
    // Refuses items not in a non-empty `used_by` and items without a use left; otherwise runs
    // "on_use" and, unless it vetoed, spends a use (see the class comment).
    bool item_use(entity* item, float px, float py) override;

    obj_list_ref used_by;
    obj_ref activates;
    std::unique_ptr<KS50::TLuaFunction> on_use;
    KS50::TString use_sound;
    KS50::TString default_reject_text;
    std::unique_ptr<KS50::TLuaFunction> on_default_reject;

    // Set at the start of every use; the hook changes them through the usable's messages.
    bool use_accepted = false;
    bool use_deactivates = false;
    bool use_rejects = false;
    // The item of the current (or last) use, kept by name.
    obj_ref using_item;

private:
    // The default refusal in `rejects`; never declared, so never saved.
    reject_entry* default_reject_ = nullptr;
    // A scene sound: a looping one stops when the scene is left.
    object_sound_slot use_sound_;
};
