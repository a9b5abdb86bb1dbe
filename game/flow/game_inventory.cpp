/*
 * Adds to the inventory bar a slide between a shown and a hidden place, a lock that holds it out,
 * and a selector ring that glides to the item under the pointer. attach() reads the settings from
 * the script's "inventory" table and must run first. Then update() advances the slide, decides
 * whether to hide or show, and moves the ring, leaving in selected and selector_alpha what
 * draw_at() uses. The lock button and the Lua global both end in toggle_lock().
 */
#include "game/flow/game_inventory.h"

#include <lua.hpp>

#include <cmath>

#include "core/script/lua_bind.h"
#include "core/script/lua_bindable.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/script/script_number.h"
#include "game/flow/board.h"
#include "game/model/button.h"
#include "game/model/ent_texture.h"
#include "game/model/frame_time.h"

using KS50::TString;

namespace {

constexpr const char* kToggleGlobal = "toggle_inventory";
constexpr int kAdditiveBlend = 2;

}  // namespace

// The Lua closure is bound to this small object, which holds a plain reference to the bar, so it
// must not outlive the bar.
class game_inventory::toggle_binding : public KS50::TLuaBindable {
public:
    explicit toggle_binding(game_inventory& bar) : owner(bar) {}
    void toggle() { owner.toggle_lock(); }
    game_inventory& owner;
};

void lock_slide_cb::on_click(float, float) {
    if (owner != nullptr) {
        owner->toggle_lock();
    }
}

// Coordinates are cut to whole pixels and the far edges are excluded: with x1 = 10 and x2 = 20,
// 19.9 is inside and 20 is not. An area left at zeros by missing settings contains nothing.
bool inventory_area::contains(float px, float py) const {
    const int ix = static_cast<int>(px);
    const int iy = static_cast<int>(py);
    return x1 <= ix && ix < x2 && y1 <= iy && iy < y2;
}

game_inventory::game_inventory() = default;

game_inventory::~game_inventory() {
    toggle_unbind();
}

// The global is cleared before the binding is freed, otherwise a script could still call into a
// deleted object. The bound script must be alive at this point, also when the destructor calls
// this.
void game_inventory::toggle_unbind() {
    if (bound_script_ != nullptr) {
        lua_State* state = bound_script_->GetState();
        lua_pushnil(state);
        KS50::SetGlobalRaw(state, kToggleGlobal);
        bound_script_ = nullptr;
    }
    binding_.reset();
}

void game_inventory::attach(board* owner) {
    inventory_manager::attach(owner);
    selector = dynamic_cast<ent_texture*>(layout.find("selector"));
    selector_filtro = dynamic_cast<ent_texture*>(layout.find("selector_filtro"));
    selector_shadow = dynamic_cast<ent_texture*>(layout.find("selector_shadow"));
    lock = dynamic_cast<button*>(layout.find("lock"));
    if (selector_filtro != nullptr) {
        selector_filtro->blend_mode_set(kAdditiveBlend);
    }
    lock_cb.owner = this;
    if (lock != nullptr) {
        lock->click_handler = &lock_cb;
    }

    KS50::TScript* script = owner != nullptr ? owner->script_get() : nullptr;
    // Drops the binding of an earlier attach, so a repeated one leaves no closure to the old
    // object.
    toggle_unbind();
    if (script != nullptr) {
        binding_ = std::make_unique<toggle_binding>(*this);
        lua_State* state = script->GetState();
        KS50::PushMemberClosure(state, binding_.get(), &toggle_binding::toggle);
        KS50::SetGlobalRaw(state, kToggleGlobal);
        bound_script_ = script;
    }

    std::unique_ptr<KS50::TLuaTable> config =
        script != nullptr ? script->GetGlobalTable("inventory") : nullptr;
    auto number = [&config](const char* key) {
        return config ? static_cast<float>(config->GetNumber(key, 0)) : 0.0f;
    };
    auto area = [&config](const char* prefix) {
        const TString p(prefix);
        auto corner = [&config, &p](const char* which) {
            const TString key = p + which;
            return config ? KS50::ScriptInt(config->GetNumber(key.CStr(), 0), 0, key.CStr()) : 0;
        };
        inventory_area made;
        made.x1 = corner("x1");
        made.y1 = corner("y1");
        made.x2 = corner("x2");
        made.y2 = corner("y2");
        return made;
    };
    shown_x = x;
    shown_y = y;
    const bool on_x = config && config->GetBool("hide_on_x", false);
    const bool on_y = config && config->GetBool("hide_on_y", false);
    // An axis that is not enabled keeps its shown coordinate. With only hide_on_y set, hide_y =
    // -80 and the bar shown at (0, 0), it hides at (0, -80).
    hide_x = on_x ? number("hide_x") : shown_x;
    hide_y = on_y ? number("hide_y") : shown_y;
    slide_fx.time_set(number("hide_time"));
    slide_fx.acc_cres = true;
    slide_fx.set_target_param(this);
    hidden = true;
    locked = true;
    unhide_area = area("unhide_area_");
    no_hide_area = area("no_hide_area_");
    selector_force = number("selector_force");
    const TString sound = config ? config->GetString("appear_sound", TString()) : TString();
    // Cleared first so that a table without a sound does not keep the one loaded before.
    appear_sound.clear();
    if (sound.IsNotEmpty()) {
        appear_sound.load(sound, false);
    }
    selector_fade.range_set(number("selector_alpha_time"), 0);
    selector_magnet = number("selector_magnet");
    selected = -1;
    // The bar already stands at its shown place, so this slide covers no distance; it leaves
    // hidden false, and the lock holds the bar out until the first toggle.
    slide(false);
}

void game_inventory::slide(bool hide) {
    hidden = hide;
    // Starts from the current position, so a slide that toggle_lock() turns round halfway goes on
    // from there without a jump.
    slide_fx.org_set(x, y);
    slide_fx.dest_set(hide ? hide_x : shown_x, hide ? hide_y : shown_y);
    slide_fx.start();
    appear_sound.play();
}

void game_inventory::toggle_lock() {
    locked = !locked;
    // Locking brings the bar out; unlocking moves nothing itself and leaves the hiding to
    // update().
    if (locked) {
        slide(false);
    }
}

void game_inventory::pos_set(float px, float py) {
    follow_picture(lock, px, py);
    inventory_manager::pos_set(px, py);
}

void game_inventory::update() {
    inventory_manager::update();
    slide_fx.tick();
    // Two areas keep the bar from flickering at an edge. If it unhides for y below 10 and stays
    // for y below 80, a pointer at 5 brings it out, at 40 it stays, and at 90 it hides.
    if (!locked && !sliding()) {
        if (hidden && unhide_area.contains(pointer_x, pointer_y)) {
            slide(false);
        } else if (!hidden && !no_hide_area.contains(pointer_x, pointer_y)) {
            slide(true);
        }
    }
    selector_step();
}

void game_inventory::selector_step() {
    // The ring marks an item: an empty slot under the pointer leaves it where it was, and it
    // goes when the item it marked leaves the bar.
    const int s = slot_at(pointer_x, pointer_y);
    // With first = 3 and a window of 8, slot 10 can be selected and slot 11 cannot.
    if (s >= 0 && s < first + items_window && item_at(s) != nullptr) {
        selected = s;
    }
    if (selected >= 0 && item_at(selected) == nullptr) {
        selected = -1;
    }
    if (selector == nullptr) {
        return;
    }
    if (selected >= 0) {
        const float from = selector->x;
        float to = 0;
        float unused = 0;
        slot_pos(selected, to, unused);
        // Each frame covers a share of the remaining way: from 100 to 200 with a share of 0.25 the
        // ring moves to 125. Within selector_magnet it snaps to the slot, so that its x settles
        // and the fade below can begin.
        const float next = std::fabs(from - to) > selector_magnet
                               ? from + (to - from) * game_glide_share(selector_force)
                               : to;
        for (ent_texture* part : {selector, selector_filtro, selector_shadow}) {
            if (part != nullptr) {
                part->pos_set(next, y);
            }
        }
    }
    // Any movement puts the fade back to zero; the first still frame starts it and later ones
    // advance it. With 0.75 of the fade left, selector_alpha is 0.25.
    if (selector->x != last_selector_x) {
        selector_fade.reset();
        fade_started_ = false;
        selector_alpha = 0;
    } else {
        if (!fade_started_) {
            selector_fade.start();
            fade_started_ = true;
        } else {
            selector_fade.tick();
        }
        selector_alpha = 1 - selector_fade.fraction_left();
    }
    last_selector_x = selector->x;
}

void game_inventory::draw_at(float px, float py) {
    inventory_manager::draw_at(px, py);
    draw_loose(lock, px, py);
    if (hidden || sliding() || selected < 0) {
        return;
    }
    // Only these two parts fade in; the selector itself keeps its own alpha, so it stays visible
    // while gliding, and is drawn last, on top of them.
    for (ent_texture* part : {selector_shadow, selector_filtro}) {
        if (part != nullptr) {
            part->alpha_set(selector_alpha);
        }
    }
    for (ent_texture* part : {selector_shadow, selector_filtro, selector}) {
        if (part != nullptr) {
            part->draw();
        }
    }
}
