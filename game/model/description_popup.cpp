/*
 * Runs the description box as a small state machine stepped by elapsed time: show starts it,
 * update_by moves it from shown through fading out to hidden, and draw turns the state and timers
 * into two alphas. The single timer serves both phases, first as the display time left and then as
 * the fade time left. conf_load has to come first, because the durations, alphas, label and
 * background come from the script's table.
 */
#include "game/model/description_popup.h"

#include <algorithm>
#include <memory>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/script/script_number.h"
#include "core/text/text_graphic.h"
#include "game/model/frame_time.h"

using KS50::TString;

namespace {

// The part of `left` still to go of `total`; a zero duration has nothing left, so it never
// divides by zero.
float Remaining(float left, float total) {
    // For example 0.5 left of 2.0 gives 0.25, and a timer already below zero gives 0.
    return total > 0 ? std::clamp(left / total, 0.0f, 1.0f) : 0.0f;
}

}  // namespace

void description_popup::conf_load(KS50::TScript& script) {
    state = kHidden;
    std::unique_ptr<KS50::TLuaTable> conf = script.GetGlobalTable(kConfigTable);
    // Without the table, numbers read as 0 and texts as empty, so the durations become 0 as well.
    const auto number = [&](const char* key) { return conf ? conf->GetNumber(key, 0) : 0.0; };
    const auto text = [&](const char* key) {
        return conf ? conf->GetString(key, TString()) : TString();
    };
    fade_time = static_cast<float>(number("fade_time"));
    active_time = static_cast<float>(number("active_time"));
    first_fade_time = static_cast<float>(number("first_fade_time"));
    alpha = static_cast<float>(number("alpha"));
    hide_alpha = static_cast<float>(number("hide_alpha"));

    text_spec look;
    look.width = KS50::ScriptInt(number("text_w"), 0, kMaxTextBoxSide, 0, "text_w");
    look.height = KS50::ScriptInt(number("text_h"), 0, kMaxTextBoxSide, 0, "text_h");
    look.align = kAlignCenter | kAlignVCenter;
    look.font = text("text_font");
    look.font_size =
        KS50::ScriptInt(number("text_size"), 0, KS50::TTextGraphic::kMaxFontSize, 0, "text_size");
    // Its bits: a colour written with its alpha byte in front passes the int range.
    look.color = static_cast<int>(KS50::ScriptColor(number("text_color"), 0, "text_color"));
    label.graphic_build(look);
    label.pos_set(static_cast<float>(number("text_x")), static_cast<float>(number("text_y")));

    background.load_image(text("background"));
    background.pos_set(static_cast<float>(number("back_x")), static_cast<float>(number("back_y")));
}

void description_popup::show(const TString& text) {
    if (text.IsEmpty()) {
        return;
    }
    label.text_set(text);
    state = kShown;
    // Twenty characters at an active_time of 0.05 stay for 1.0; a call while the box is visible or
    // fading restarts both timers.
    timer = static_cast<float>(text.Length()) * active_time;
    first_fade = first_fade_time;
}

void description_popup::hide() {
    state = kHidden;
    timer = 0;
}

void description_popup::update() {
    update_by(game_frame_time());
}

void description_popup::update_by(float dt) {
    if (state == kShown) {
        first_fade = std::max(0.0f, first_fade - dt);
        timer -= dt;
        if (timer <= 0) {
            state = kFadingOut;
            // Any overshoot below zero is dropped here, so the fade starts at its full length.
            timer = fade_time;
        }
    } else if (state == kFadingOut) {
        timer -= dt;
        if (timer <= 0) {
            hide();
        }
    }
}

float description_popup::background_alpha() const {
    if (state == kShown) {
        // Starts at alpha and sinks to hide_alpha as first_fade runs out: with 0.8 and 0.4 and
        // half the time left it is 0.4 + 0.4 * 0.5 = 0.6.
        return hide_alpha + (alpha - hide_alpha) * Remaining(first_fade, first_fade_time);
    }
    return state == kFadingOut ? hide_alpha * Remaining(timer, fade_time) : 0.0f;
}

float description_popup::label_alpha() const {
    if (state == kShown) {
        return 1.0f;
    }
    return state == kFadingOut ? Remaining(timer, fade_time) : 0.0f;
}

void description_popup::draw() {
    if (state == kHidden) {
        return;
    }
    background.alpha_set(background_alpha());
    background.draw();
    label.alpha_set(label_alpha());
    label.draw();
}
