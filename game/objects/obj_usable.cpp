/*
 * Decides whether an item dropped on the object is taken, and carries out the consequences. Init
 * puts a catch-all refusal behind the declared ones, and each failed use ends in the base class's
 * search through that list. In between stands the "on_use" hook, which steers the outcome through
 * three flags that are set before it runs and read after it.
 */
#include "game/objects/obj_usable.h"

#include <algorithm>

#include "game/flow/board.h"
#include "game/model/object_sound.h"
#include "game/model/var_bind.h"
#include "game/objects/obj_item.h"

namespace {

constexpr const char* kAnyItem = "*";

}  // namespace

obj_usable::obj_usable() : obj_text(kKindObjUsable, "obj_usable") {}

obj_usable::~obj_usable() {
    // The base destructor forgets only its own four slots, so this one has to be dropped here,
    // before the board could be left with a sound that is gone.
    sound_forget(use_sound_);
}

void obj_usable::declare_properties(var_bind_callback& binder) {
    // The default refusal leaves the list before the declared entries are read, so that the
    // entries of a saved state line up with the declared ones and it is appended once again.
    if (default_reject_ != nullptr) {
        // Found by address and not by its "*", because a declared entry may use that name too.
        rejects.erase(std::remove_if(rejects.begin(), rejects.end(),
                                     [this](const std::unique_ptr<reject_entry>& entry) {
                                         return entry.get() == default_reject_;
                                     }),
                      rejects.end());
        // Null tells init to append the entry again, so init has to follow before the default
        // refusal works.
        default_reject_ = nullptr;
    }
    obj_text::declare_properties(binder);
    var_bind_desc list;
    list.member = &used_by;
    list.type = kVarObjectList;
    list.help = "List of item objects that can be used with this object.";
    list.context = registry;
    binder.bind(list, "used_by");
    var_bind_desc target;
    target.member = &activates;
    target.type = kVarObject;
    target.help = "Object to activate.";
    target.context = registry;
    binder.bind(target, "activates");
    declare_property(binder, "on_use", &on_use, kVarFunction, "Function to execute.", "");
    sound_property_bind(
        use_sound_, use_sound, binder, "use_sound",
        owner_board != nullptr ? &owner_board->default_sound(board::kSoundUse) : nullptr);
    declare_property(binder, "default_reject_text", &default_reject_text, kVarGameString,
                     "Default reject. String that is displayed.", "");
    declare_property(binder, "on_default_reject", &on_default_reject, kVarFunction,
                     "Function executed when the item is rejected.", "");
}

void obj_usable::init() {
    obj_text::init();
    if (default_reject_ == nullptr) {
        // Has to stay last: a refusal search takes the first entry that fits, and "*" fits every
        // item.
        rejects.push_back(std::make_unique<reject_entry>());
        default_reject_ = rejects.back().get();
    }
    default_reject_->item_name = kAnyItem;
    default_reject_->text = default_reject_text;
    default_reject_->on_reject.reset();
    if (on_default_reject) {
        // The entry needs a function object of its own, so the hook is pushed and a second one
        // made from the same Lua state; `on_default_reject` keeps the first.
        on_default_reject->Push();
        default_reject_->on_reject =
            std::make_unique<KS50::TLuaFunction>(on_default_reject->GetState());
    }
}

bool obj_usable::item_use(entity* item, float px, float py) {
    auto* used = dynamic_cast<obj_item*>(item);
    // An empty list takes any item, but the entity must still be an item object with a use left.
    const bool listed = used_by.names.IsEmpty() || used_by.contains(item);
    if (used == nullptr || !listed || used->current_uses < 1) {
        reject(item);
        return false;
    }
    // Set anew each time, or a veto from an earlier use would still count.
    use_accepted = true;
    use_deactivates = true;
    use_rejects = true;
    using_item.registry = registry;
    using_item.name_set(item->name);
    click_x = px;
    click_y = py;
    script_call(on_use.get());
    if (!use_accepted) {
        // A silent veto still reports the drop as taken: nothing goes back, nothing shows.
        if (use_rejects) {
            reject(item);
            return false;
        }
        return true;
    }
    // Spent only after the hook has agreed, so a veto costs nothing. The item is still needed
    // here, so the hook must not delete it.
    used->use_once();
    if (use_deactivates) {
        active_set(false);
    }
    if (owner_board != nullptr) {
        owner_board->states.request_state(state_manager::kTopLevel, board::kStateGame, false, 0);
    }
    if (auto* woken = dynamic_cast<object*>(activates.get())) {
        woken->active_set(true);
    }
    if (use_sound_.sound != nullptr) {
        use_sound_.sound->play();
    }
    return true;
}
