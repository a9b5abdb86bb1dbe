/*
 * Gives the sprite object a number of uses that can run out, and draws the count over its picture.
 * take adds the item to the inventory, and use_once spends a use and drops the item from the
 * inventory when none is left. current_uses is the state they share: item_use reads it from the
 * item being applied, and draw_at rebuilds the label from it at each draw. The board may be
 * absent, so the steps that need it test for it first.
 */
#include "game/objects/obj_item.h"

#include "core/script/script.h"
#include "core/script/script_number.h"
#include "core/text/text_graphic.h"
#include "core/text/format.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "game/flow/board.h"
#include "game/flow/inventory_manager.h"
#include "game/model/object_sound.h"
#include "game/model/var_bind.h"

using KS50::TString;

namespace {

constexpr int kWhite = 0xffffff;
constexpr int kBlack = 0;
// Right and bottom: the count sits in the picture's lower right corner.
constexpr int kLabelAlign = kAlignRight | kAlignBottom;

// Null while there is no window manager; the constructor then builds the label without the
// script's settings.
KS50::TScript* main_script() {
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    return windows != nullptr ? windows->GetScript() : nullptr;
}

}  // namespace

obj_item::obj_item() : obj_sprite(kKindObjItem, "obj_item") {
    type_tag = "item";
    text_spec look;
    look.text = uses_text;
    look.align = kLabelAlign;
    look.color = kWhite;
    // The globals are read once, at construction, so scripts must set them before the item is
    // made.
    if (KS50::TScript* script = main_script()) {
        look.width = KS50::ScriptInt(script->GetGlobalNumber("uses_text_dx"), 0, kMaxTextBoxSide, 0,
                                     "uses_text_dx");
        look.height = KS50::ScriptInt(script->GetGlobalNumber("uses_text_dy"), 0, kMaxTextBoxSide,
                                      0, "uses_text_dy");
        look.font = script->GetGlobalString("uses_text_font");
        uses_text_size = KS50::ScriptInt(script->GetGlobalNumber("uses_text_size"), 0,
                                         KS50::TTextGraphic::kMaxFontSize, 0, "uses_text_size");
    }
    look.font_size = uses_text_size;
    // uses_text_size stays as the base size, from which each label update works out
    // label_font_size again.
    label_font_size = uses_text_size;
    uses_label.graphic_build(look);
}

obj_item::~obj_item() = default;

void obj_item::declare_properties(var_bind_callback& binder) {
    obj_sprite::declare_properties(binder);
    declare_property(binder, "uses", &uses, kVarInt, "How many times the item can be used.", "1");
    // Declared after "uses" because the default is whatever uses holds by then: with uses = 3 the
    // default count is "3".
    declare_property(binder, "current_uses", &current_uses, kVarInt,
                     "How many uses the item currently has. This has only something to do with "
                     "persistence.",
                     KS50::Format("%i", uses).CStr());
    declare_property(binder, "max_uses", &max_uses, kVarInt,
                     "Max uses. If this is set to a number greater than zero, uses will be shown a "
                     "percentage instead of an amount.",
                     "");
    declare_property(binder, "unique", &unique, kVarBool,
                     "If set to true you con only have one of those in the inventary. If it came "
                     "from a get object, the get object will not be deactivated.",
                     "false");
    declare_property(binder, "on_get", &on_get, kVarFunction,
                     "Called when uses clicks on the obj_get and \"spawn process\" begins to "
                     "happen (animation).",
                     "");
    declare_property(binder, "on_use", &on_use, kVarFunction,
                     "Called when the item is used successfully on an scene item.", "");
    declare_property(binder, "on_take", &on_take, kVarFunction,
                     "Called when the item picked from the inventory.", "");
    var_bind_desc list;
    list.member = &used_by;
    list.type = kVarObjectList;
    list.help = "List of item objects that can be used with this item.";
    list.context = registry;
    binder.bind(list, "used_by");
    declare_property(binder, "mat", &mat, kVarString,
                     "Sound when picking this item. Could be a material name, a sound file, or "
                     "leave empty to use the default sound. Check assets/scenes/mats.lua",
                     "");
}

void obj_item::init() {
    obj_sprite::init();
    // Without a board there is no fallback to offer, so take and got test the sound for null
    // before playing it.
    object_sound* fallback =
        owner_board != nullptr ? &owner_board->default_sound(board::kSoundItemPick) : nullptr;
    pick_sound_.sound = activity_sound_load(mat, fallback, pick_sound_.owned);
}

void obj_item::draw_at(float px, float py) {
    obj_sprite::draw_at(px, py);
    if (!uses_shown()) {
        return;
    }
    uses_label_update();
    // The black copy, one pixel right and down, goes first so that the white count lies over it.
    uses_label.color_set(kBlack);
    uses_label.draw_at(px + 1, py + 1);
    uses_label.color_set(kWhite);
    uses_label.draw_at(px, py);
}

void obj_item::uses_label_update() {
    // Below 1 the plain count is shown, which also keeps zero out of the division. Otherwise the
    // share is cut to a whole number: 3 uses of 8 give 300 / 8 = 37.
    if (max_uses < 1) {
        uses_text = KS50::Format("%i", current_uses);
        label_font_size = uses_text_size;
    } else {
        // In 64 bits: a hundred times a count from a saved game passes the int range.
        const long long percent = static_cast<long long>(current_uses) * 100 / max_uses;
        uses_text = KS50::Format("%i%%", percent);
        // Worked out from the base size and not from the last label size, or the text would shrink
        // at each draw. A base of 15 gives 10.5, cut to 10.
        label_font_size = static_cast<int>(uses_text_size * 0.7);
    }
    uses_label.font_size_set(label_font_size);
    uses_label.text_set(uses_text);
}

// This item is the target and `item` is the one applied to it, so the target's used_by must list
// the other. The other's uses are checked here but not spent; success asks the board for the game
// state, and a refusal goes to reject.
bool obj_item::item_use(entity* item, float, float) {
    auto* other = dynamic_cast<obj_item*>(item);
    if (other != nullptr && used_by.contains(other) && other->current_uses > 0) {
        if (owner_board != nullptr) {
            owner_board->states.request_state(state_manager::kTopLevel, board::kStateGame, false,
                                              0);
        }
        return true;
    }
    reject(item);
    return false;
}

// The name alone decides; the first argument is ignored.
bool obj_item::matches(const void*, const TString& object_name) const {
    return name == object_name;
}

// The item is added to the inventory before "on_get" runs. slot is set after the hook, so a value
// the hook gave it does not last.
void obj_item::take() {
    if (owner_board != nullptr && owner_board->inventory != nullptr) {
        owner_board->inventory->add_item_once(this);
    }
    script_call(on_get.get());
    slot = -1;
    if (pick_sound_.sound != nullptr) {
        pick_sound_.sound->play();
    }
}

void obj_item::uses_decrement() {
    if (current_uses > 0) {
        --current_uses;
    }
}

// "on_use" runs before the count drops, so the hook still sees the use being spent: with one use
// left it sees 1, then the count falls to 0 and the item goes.
void obj_item::use_once() {
    script_call(on_use.get());
    uses_decrement();
    if (current_uses <= 0) {
        if (owner_board != nullptr) {
            owner_board->inventory_remove(this);
        }
        active_set(false);
    }
}

// Runs "on_take", while take runs "on_get". The sound starts before the hook here, and after it in
// take.
void obj_item::got() {
    if (pick_sound_.sound != nullptr) {
        pick_sound_.sound->play();
    }
    script_call(on_take.get());
}
