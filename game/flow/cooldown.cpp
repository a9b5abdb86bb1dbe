/*
 * Runs a button that charges with time and spends charge on use. load comes first: it finds the
 * button in the layout and hooks the click callback to it. From then on update and press change
 * the charge through fill_update, which bounds it, notices when it comes full and passes it to
 * set_fill for display. The flag charged decides whether a press acts, while ready decides how the
 * button looks.
 */
#include "game/flow/cooldown.h"

#include <climits>
#include <cmath>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/script/script_number.h"
#include "game/flow/board.h"
#include "game/flow/profiles.h"
#include "game/model/button.h"
#include "game/model/debug_mode.h"
#include "game/model/ent_container.h"
#include "game/model/ent_group.h"
#include "game/model/frame_time.h"
#include "game/model/game_string.h"

using KS50::TString;

void cooldown_button_cb::on_click(float, float) {
    if (owner != nullptr) {
        owner->press();
    }
}

cooldown::cooldown() {
    callback.owner = this;
}

cooldown::~cooldown() {
    // The callback is a member of this object, so the button must not keep it; a handler that
    // something else put there since is left alone.
    if (btn != nullptr && btn->click_handler == &callback) {
        btn->click_handler = nullptr;
    }
    layout.clear();
}

void cooldown::time_set(float seconds) {
    // A time of 0 or less fills at once: its speed would be infinite, and an infinite speed
    // times a paused frame is no number at all.
    instant = !(seconds > 0);
    speed = instant ? 0 : 1 / seconds;
    // In debug mode a script global "hyperactive" of 1 replaces the configured time, even an
    // instant one, with one second to full.
    if (debug_mode() && script_ != nullptr && script_->GetGlobalNumber("hyperactive") == 1) {
        instant = false;
        speed = 1;
    }
}

void cooldown::load(board& owner, const KS50::TLuaTable* table, const TString& layout_file) {
    game_manager::attach(&owner);
    owner_board = &owner;
    script_ = owner.script_get();
    fill = 0;
    // Needs script_ from above, because time_set looks there for the debug setting.
    time_set(table != nullptr ? float(table->GetNumber("time", 0)) : 0);
    cost = table != nullptr ? float(table->GetNumber("use_val", 0)) : 0;
    hide_button = table != nullptr && table->GetBool("hide_button", false);

    layout.clear();
    layout.container = owner.ui_layer;
    layout.layer = owner.overlay_layer;
    if (script_ != nullptr && layout_file.IsNotEmpty()) {
        layout.load(*script_, layout_file);
    }
    grp = dynamic_cast<ent_group*>(layout.find("grp"));
    btn = dynamic_cast<button*>(layout.find("button"));
    button_index = grp != nullptr ? grp->child_index("button") : -1;
    if (btn != nullptr) {
        btn->click_handler = &callback;
    }
    auto text = [table](const char* key) {
        return table != nullptr ? table->GetString(key, TString()) : TString();
    };
    refilling_tooltip = text("refilling_tooltip");
    full_tooltip = text("full_tooltip");
    text_refilling = text("text_refilling");
    const TString sound = text("complete_snd");
    if (sound.IsNotEmpty()) {
        complete_sound.load(sound, false);
    }
    charged = false;
    // Stays last: it applies the tooltip keys, hide_button and the entities found above to the
    // empty button.
    ready_set(false);
}

void cooldown::update() {
    if (!active || !charging || fill >= 1) {
        return;
    }
    // A time of 20 seconds gives a speed of 0.05, so a frame of 0.1 seconds adds 0.005.
    fill_update(instant ? 1 : fill + speed * game_frame_time());
}

void cooldown::fill_update(float value) {
    // The charge stays within 0 to 1: a use costing more than the fill (an action that armed
    // the button afresh) starts it empty, not below.
    if (std::isnan(value) || value < 0) {
        value = 0;
    }
    // Exactly 1 is full too: a fill landing there would otherwise neither charge further nor
    // ever count as full.
    if (value >= 1) {
        value = 1;
        // charged holds until the fill drops below 1, so a repeated full value neither counts nor
        // plays the sound again.
        if (!charged) {
            charged = true;
            ++completions;
            complete_sound.play();
        }
        // Tested apart from charged, because set_charging changes ready without touching the fill.
        if (!ready) {
            ready_set(true);
        }
    } else {
        charged = false;
        if (ready) {
            ready_set(false);
        }
    }
    // Called before the new value is stored, so an override can still read the former charge in
    // fill.
    set_fill(value);
    fill = value;
}

void cooldown::ready_set(bool on) {
    if (hide_button) {
        if (grp != nullptr && button_index >= 0 && size_t(button_index) < grp->children.size()) {
            grp->children[size_t(button_index)].shown = on;
        }
        if (btn != nullptr) {
            btn->clickable = on && active;
        }
    }
    if (btn != nullptr) {
        const TString& key = on ? full_tooltip : refilling_tooltip;
        btn->tooltip = key.IsNotEmpty() ? game_string(key) : TString();
    }
    ready = on;
}

void cooldown::set_active(bool on) {
    game_manager::set_active(on);
    if (btn != nullptr) {
        // With hide_button on, switching the manager on must not make a button clickable that is
        // still hidden.
        btn->clickable = on && (!hide_button || ready);
    }
}

void cooldown::set_charging(bool on) {
    charging = on;
    ready_set(on);
}

void cooldown::press() {
    if (!charged) {
        if (owner_board != nullptr && text_refilling.IsNotEmpty()) {
            owner_board->show_description(game_string(text_refilling));
        }
        return;
    }
    if (use()) {
        // Reached only when use accepts. From a full charge a cost of 0.25 leaves 0.75 and the
        // button has to refill; a cost of 0 leaves it full.
        fill_update(fill - cost);
    }
}

void cooldown::draw() {
    if (active && grp != nullptr) {
        grp->draw();
    }
}

void puntitos_cooldown::load_dots(board& owner, const KS50::TLuaTable* table,
                                  const TString& layout_file) {
    load(owner, table, layout_file);
    dot = layout.find("puntito");
    auto number = [table](const char* key) {
        return table != nullptr ? float(table->GetNumber(key, 0)) : 0.0f;
    };
    num =
        KS50::ScriptInt(table != nullptr ? table->GetNumber("num", 0) : 0.0, 0, kMaxDots, 0, "num");
    x1 = number("x1");
    y1 = number("y1");
    xsep = number("xsep");
    ysep = number("ysep");
}

int puntitos_cooldown::dot_count() const {
    // Rounds down: 10 dots at a fill of 0.99 show 9, and the tenth appears only at 1.
    return int(float(num) * shown_fill);
}

void puntitos_cooldown::draw() {
    cooldown::draw();
    if (!active || dot == nullptr || grp == nullptr) {
        return;
    }
    const int n = dot_count();
    for (int i = 0; i < n; ++i) {
        dot->draw_at(grp->x + x1 + float(i) * xsep, grp->y + y1 + float(i) * ysep);
    }
}

void cooldown::count_use(const char* player_key) {
    // Added in the wider type, since one more than a stored INT_MAX would overflow an int; the
    // count stops at INT_MAX instead.
    const long long used = static_cast<long long>(profiles::get_user_int(player_key, 0)) + 1;
    profiles::set_user_int_with_game(player_key, used > INT_MAX ? INT_MAX : static_cast<int>(used));
}
