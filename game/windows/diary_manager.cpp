/*
 * Runs the diary button of a board: its hover animation, an attention effect and a delayed message
 * that opens the diary. The attach step reads everything from a Lua table and must come first,
 * then update moves the animation and countdowns and draw shows them. Clicks and an expired
 * message delay both end in diary_open. The board's layer holds a plain pointer to the button, so
 * the manager takes it back before attaching again or being destroyed.
 */
#include "game/windows/diary_manager.h"

#include <lua.hpp>

#include "core/files/file_index.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/window/modal_window.h"
#include "core/window/window_manager.h"
#include "game/flow/game_board.h"
#include "game/model/ent_container.h"
#include "game/model/game_log.h"
#include "services/game_state/game_state.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "diary";
constexpr const char* kSoundFolder = "sounds/";

std::unique_ptr<diary_link> make_diary_manager() {
    return std::make_unique<diary_manager>();
}

// Sounds and pictures are optional: an empty name loads nothing rather than asking the file
// system for a folder.
void sound_load(object_sound& sound, const TString& name) {
    // Cleared even when the name is empty, so attaching again with no sound named does not keep
    // the earlier one.
    sound.clear();
    if (name.IsNotEmpty()) {
        sound.load(TString(kSoundFolder) + name, false);
    }
}

}  // namespace

diary_manager::diary_manager() {
    button.manager = this;
    for (countdown* timer : {&rise, &fall, &message_delay, &beep}) {
        timer->reset();
    }
}

diary_manager::~diary_manager() {
    // The layer was given the address of a member, so it must forget it before that member goes.
    if (layer_ != nullptr) {
        layer_->entity_forget(&button);
    }
}

void diary_manager::install() {
    diary_link::maker_set(&make_diary_manager);
}

void diary_manager::uninstall() {
    diary_link::maker_set(nullptr);
}

void diary_manager::attach(manager_board* owner) {
    game_manager::attach(owner);
    // Update, draw and diary_open do nothing until the manager is made active.
    set_active(false);
    // An owner that is not a `board`, or a null one, gives null here; then there is no script, no
    // table and no layer.
    auto* owner_board = dynamic_cast<board*>(owner);
    KS50::TScript* script = owner_board != nullptr ? owner_board->script_get() : nullptr;
    std::unique_ptr<KS50::TLuaTable> table =
        script != nullptr ? script->GetGlobalTable(kConfTable) : nullptr;
    // A missing table reads like one without keys, numbers as 0 and texts as empty, so the rest of
    // the set-up needs no second path.
    auto number = [&table](const char* key) {
        return table != nullptr ? float(table->GetNumber(key, 0)) : 0.0f;
    };
    auto text = [&table](const char* key) {
        return table != nullptr ? table->GetString(key, TString()) : TString();
    };
    x = number("x");
    y = number("y");

    animation.clear();
    const TString anim_dir = text("anim_dir");
    const TString anim_name = text("anim_name");
    if (anim_dir.IsNotEmpty() || anim_name.IsNotEmpty()) {
        animation.load_frames(anim_dir + "/" + anim_name, text("anim_ext"));
    }
    animation.anim.speed_set(number("anim_speed"));
    animation.anim.loop = false;
    animation.anim.backward = false;
    animation.anim.autorewind = false;
    animation.anim.rewind();
    animation.pos_set(x, y);

    sound_load(click_sound, text("click_sound"));
    sound_load(hover_sound, text("hover_sound"));

    button.area.clear();
    std::unique_ptr<KS50::TLuaTable> area = table != nullptr ? table->GetTable("area") : nullptr;
    if (area != nullptr) {
        // The length is taken from the Lua stack, so the table is pushed for it and popped again
        // to leave the stack as it was. The script cannot be null here, because the area came from
        // its table.
        area->Push();
        const int points = static_cast<int>(lua_objlen(script->GetState(), -1));
        lua_pop(script->GetState(), 1);
        for (int k = 1; k <= points; ++k) {
            std::unique_ptr<KS50::TLuaTable> entry = area->GetTableAt(k);
            // An entry that yields no table still adds a point, at (0, 0), so the polygon has as
            // many corners as the list has entries.
            diary_button::point p;
            if (entry != nullptr) {
                p.x = float(entry->GetNumberAt(1, 0));
                p.y = float(entry->GetNumberAt(2, 0));
            }
            button.area.push_back(p);
        }
    }

    particles.pos_set(x, y);
    const TString particle_script = text("fx_particles");
    if (particle_script.IsNotEmpty()) {
        particles.load(particle_script);
    }
    sound_load(effect_sound, text("fx_sound"));
    rise.range_set(number("fx_rise_time"), 0);
    fall.range_set(number("fx_fall_time"), 0);
    // Attaching again ends an effect that was under way.
    effect_running = false;
    message_delay.range_set(number("message_ipad_time"), 0);
    sound_load(beep_sound, text("message_bip_snd"));
    beep.range_set(number("message_bip_time"), 0);
    const TString beep_image = text("message_bip_image");
    if (beep_image.IsNotEmpty()) {
        beep_picture.load_image(beep_image);
    }
    beep_picture.pos_set(x, y);

    // Taken out of the old layer before any new one is chosen, so the button is not left in both.
    // The pointer is cleared because the new owner may have no layer.
    if (layer_ != nullptr) {
        layer_->entity_forget(&button);
        layer_ = nullptr;
    }
    if (owner_board != nullptr && owner_board->ui_layer != nullptr &&
        owner_board->overlay_layer >= 0) {
        layer_ = owner_board->ui_layer;
        layer_->entity_add(owner_board->overlay_layer, &button);
    }
}

void diary_manager::update() {
    if (!active) {
        return;
    }
    // Only a change of hover acts: arriving plays the animation forward, leaving plays it
    // backward, and both sound.
    if (hovered != previous_hovered) {
        animation.anim.backward = !hovered;
        animation.anim.play_set(true);
        hover_sound.play();
    }
    // Stored before the effect steps below, so the hover_off they make shows up as a change on the
    // next update.
    previous_hovered = hovered;
    animation.update();
    if (effect_running) {
        rise.tick();
        fall.tick();
        particles.update();
        // The end of the rise starts the fall and stops the particles and the hover; the end of
        // the fall ends the effect. The fall has already had its tick in this call, so it begins
        // counting on the next update.
        if (rise.take_expired()) {
            fall.start();
            particles.active_set(false);
            hover_off();
        }
        if (fall.take_expired()) {
            effect_running = false;
        }
    }
    if (message_delay.running()) {
        message_delay.tick();
        beep.tick();
        // message_set does not start the beep countdown. If it is at rest, the first update of a
        // message therefore sounds at once, and the beep then repeats each time the countdown runs
        // out.
        if (!beep.running()) {
            beep_sound.play();
            beep.start();
        }
        // diary_open refuses while the delay is running, so it is called only once the delay has
        // expired.
        if (message_delay.take_expired()) {
            diary_open();
        }
    }
}

void diary_manager::draw() {
    if (!active) {
        return;
    }
    animation.draw();
    if (effect_running) {
        particles.draw();
    }
    if (message_delay.running()) {
        // The picture's opacity follows what is left of the beep countdown, tying its fading to
        // the sound.
        beep_picture.alpha_set(beep.fraction_left());
        beep_picture.draw();
    }
}

void diary_manager::effect_start() {
    effect_running = true;
    rise.start();
    effect_sound.play();
    particles.active_set(true);
    // Plays the hover animation as if the pointer had come; update takes the hover back when the
    // rise ends.
    hover_on();
}

void diary_manager::message_set(const TString& text_id, bool skip_on_hard) {
    // A message that is not stored starts no delay and leaves one already running alone.
    if (message_store(text_id, skip_on_hard)) {
        message_delay.start();
    }
}

void diary_manager::diary_open() {
    // While a message is counting down a click does nothing, as the countdown will open the diary
    // itself.
    if (!active || message_delay.running()) {
        return;
    }
    // The reset and the click sound come before the window checks, so they happen even when no
    // diary can be shown.
    if (KS50::TGameState* state = KS50::TGameState::Get()) {
        state->SetIntValue(kVisitsMetric, 0);
    }
    click_sound.play();
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    if (windows == nullptr) {
        return;
    }
    // An empty modal window would take every click with nothing on it to close it.
    if (!KS50::FileExists(kScript)) {
        game_log(kChannel, "No diary: %s is missing", kScript);
        return;
    }
    auto* modal = new KS50::TModalWindow;
    // Named so that the board can close it when play ends.
    modal->SetName(game_board::kDiaryModal);
    // On the stack before the script runs, since the script's windows are made inside it.
    windows->PushModal(modal);
    windows->CreateWindowsFromFile(modal, kScript);
    // A script that failed before making its window leaves the same trap.
    const KS50::TWindowList& made = modal->GetChildren();
    // PopModal takes no window argument, so it is called only while this modal is still the top
    // one; the script may have put another above it.
    if (made.begin() == made.end() && windows->GetTopModal() == modal) {
        game_log(kChannel, "No diary: %s made no window", kScript);
        windows->PopModal();
    }
}
