// The item object: a sprite object the player collects into the inventory bar and uses on
// scene objects or on other items. It counts its uses, shows them over its picture (a number,
// or a percentage of `max_uses`), names the items that may be used on it, runs its hooks when
// it is given, used and picked from the bar, and carries refusal texts of its own. Items live
// outside the scenes: they are found by name from any scene and outlive the scene that gave
// them, so the giver is kept by name.
#pragma once

#include <memory>
#include <vector>

#include "core/script/lua_function.h"
#include "core/text/string.h"
#include "game/model/ent_text.h"
#include "game/model/obj_ref.h"
#include "game/objects/object.h"

class obj_item : public obj_sprite {
public:
    obj_item();
    ~obj_item() override;

    void declare_properties(var_bind_callback& binder) override;
    // The sprite object's init, then the pick-up sound (its material or file, else the board's).
    void init() override;
    // The pictures, then the uses label when there is something to count.
    void draw_at(float px, float py) override;
    // Accepts the other item when it is listed in `used_by` and has a use left: play goes back
    // to the state "game". Otherwise the item is refused with a text.
    bool item_use(entity* item, float px, float py) override;
    // By name alone, from any scene.
    bool matches(const void* in_scene, const KS50::TString& object_name) const override;
    // Into the inventory bar (once), "on_get", no slot until the bar places it, the pick-up
    // sound.
    void take() override;

    // One use less, not below 0.
    void uses_decrement();
    void uses_restore() { current_uses = uses; }
    // An accepted use: "on_use", one use less; the last use takes the item out of the bar and
    // switches it off.
    void use_once();
    // Picked from the inventory bar: the pick-up sound and "on_take".
    void got();
    // Whether the label is drawn: shown at all, and more than one use or a percentage.
    bool uses_shown() const { return show_uses && (current_uses > 1 || max_uses >= 1); }
    // The label's text and size from the uses left.
    void uses_label_update();
    // The pictures without the uses label (an item on its way into the bar).
    void draw_plain(float px, float py) { obj_sprite::draw_at(px, py); }

    std::unique_ptr<KS50::TLuaFunction> on_get;
    std::unique_ptr<KS50::TLuaFunction> on_use;
    std::unique_ptr<KS50::TLuaFunction> on_take;
    int max_uses = 0;
    int uses = 1;
    KS50::TString uses_text = "1";
    ent_text uses_label;
    obj_list_ref used_by;
    KS50::TString mat;
    int current_uses = 1;
    bool show_uses = true;
    bool unique = false;
    // The inventory slot that holds the item, -1 for none.
    int slot = -1;
    // The name of the object that gave the item; the giver's scene may be gone.
    KS50::TString giver;
    // The font size of the uses label at full size (the script global `uses_text_size`).
    int uses_text_size = 0;
    // The size the label was last laid out at (70 percent of it for a percentage).
    int label_font_size = 0;
    // String ids of the item's own refusal texts ("add_item_reject").
    std::vector<KS50::TString> low_priority_rejections;

    object_sound* pick_sound_get() const { return pick_sound_.sound; }

private:
    object_sound_slot pick_sound_;
};
