/*
 * Drives the board's top-level states: play, the two halves of a scene change, a break and a drag.
 * A scene change starts in end_state, which raises the curtain and leaves the scene once it is
 * fully shown; start_state then enters the target and waits for the curtain to vanish before
 * asking for the game state. Both bar clicks meanwhile and share the board's transition curtain,
 * whose settings the first changes and the second puts back to the defaults.
 */
#include "game/flow/somnar_states.h"

#include <algorithm>

#include "core/sound/sound_manager.h"
#include "core/window/platform_services.h"
#include "game/flow/board.h"
#include "game/flow/cursor_manager.h"
#include "game/flow/inventory_manager.h"
#include "game/flow/music_manager.h"
#include "game/flow/score_system.h"
#include "game/model/debug_mode.h"
#include "game/model/frame_time.h"
#include "game/model/mouse_state.h"
#include "game/model/random_helpers.h"
#include "game/objects/obj_break.h"

namespace {

// Sound group 0 holds the sound effects; it fades out with the curtain of a scene change.
constexpr int kEffectsGroup = 0;

void SetPointer(int id) {
    cursor_manager::get().set_cursor(id);
}

// Halved as floats, so an odd size keeps its half: a width of 1025 gives 512.5.
void ScreenCentre(float& x, float& y) {
    int w = 0, h = 0;
    KS50::TPlatformServices::GetDisplaySize(w, h);
    x = static_cast<float>(w) / 2;
    y = static_cast<float>(h) / 2;
}

}  // namespace

void game_state::enter() {
    owner_board->flags.game_active = true;
}

void game_state::leave() {
    owner_board->flags.game_active = false;
}

void game_state::update() {
    if (debug_mode()) {
        board_window_links& links = board_window_links::get();
        // A random local score fills the high-score table without a playthrough.
        if (links.debug_key_down(kKeyScore)) {
            if (score_system* scores = game_score_system_get()) {
                scores->add_local_score(random_below(kDebugScoreRange));
            }
        }
        if (links.debug_key_down(kKeyReload)) {
            owner_board->request_scene_change(KS50::TString(), true, false, true);
        }
    }
    if (owner_board->tooltip) {
        owner_board->tooltip->update();
    }
}

void end_state::enter() {
    board& game = *owner_board;
    screen_fader& curtain = game.transition_curtain;
    // Set before show, which takes up the waiting maximum; at the default 0.9 the change of scene
    // would show through.
    curtain.set_max_alpha(1);
    curtain.set_time(screen_fader::kDefaultFadeTime);
    float x = 0, y = 0;
    ScreenCentre(x, y);
    curtain.show(x, y);
    game.hide_description();
    // Only the game state updates the tip: left shown, it would stay over the curtain into
    // the next scene.
    if (game.tooltip) {
        game.tooltip->hide();
    }
    game.click_gate().allow_click(false);
    SetPointer(cursor_manager::kSystemPointer);
    KS50::TSoundManager* sounds = KS50::TSoundManager::Get();
    // Remembered so that update can fade relative to it and leave can restore it.
    volume = sounds != nullptr ? sounds->GetVolume(kEffectsGroup) : 1;
    volume_factor = 1;
    // A level being left takes its music with it.
    music_manager* music = game.music.manager();
    if (!game.target_loaded() && game.flags.next_scene_unload && music != nullptr &&
        music->current != nullptr) {
        music->current->stop(false);
    }
}

void end_state::update() {
    board& game = *owner_board;
    SetPointer(cursor_manager::kSystemPointer);
    screen_fader& curtain = game.transition_curtain;
    // Visible and no longer fading means that the fade-in is complete, so the scene is left only
    // behind a full curtain.
    if (curtain.is_visible() && !curtain.is_fading()) {
        game.leave_scene();
        game.states.request_state(state_manager::kTopLevel, board::kStateStart, false, 0);
    }
    const float fade = curtain.fade_time_get();
    // Falls in step with the curtain: over a fade of 0.5 a frame of 0.1 takes 0.2 off the factor,
    // so a volume of 0.8 goes to 0.64, then 0.48. A fade of 0 silences the group at once.
    volume_factor = fade > 0 ? std::max(0.0f, volume_factor - game_frame_time() / fade) : 0;
    if (KS50::TSoundManager* sounds = KS50::TSoundManager::Get()) {
        sounds->SetGroupVolume(kEffectsGroup, volume * volume_factor);
    }
}

void end_state::leave() {
    board& game = *owner_board;
    game.transition_curtain.hide();
    game.sounds_module.stop_all();
    game.click_gate().allow_click(true);
    // The volume comes back only after stop_all, or the faded sounds could be heard again at full
    // strength.
    if (KS50::TSoundManager* sounds = KS50::TSoundManager::Get()) {
        sounds->SetGroupVolume(kEffectsGroup, volume);
    }
}

void start_state::enter() {
    board& game = *owner_board;
    game.enter_scene();
    // end_state::leave has already asked for this; asking again once the scene is entered restarts
    // the fade from its beginning.
    game.transition_curtain.hide();
    game.click_gate().allow_click(false);
}

void start_state::update() {
    board& game = *owner_board;
    screen_fader& curtain = game.transition_curtain;
    // hide leaves a fading curtain visible until its fade ends; if no curtain was up, the first
    // update already moves on.
    if (!curtain.is_visible()) {
        game.states.request_state(state_manager::kTopLevel, board::kStateGame, false, 0);
        curtain.set_max_alpha(screen_fader::kDefaultMaxAlpha);
        curtain.set_time(screen_fader::kDefaultFadeTime);
    }
}

void start_state::leave() {
    owner_board->click_gate().allow_click(true);
}

namespace {

// The music's current context when the breaking object pauses the music; null otherwise.
music_context* paused_music(obj_ref& breaking) {
    const auto* page = dynamic_cast<const obj_break*>(breaking.get());
    music_manager* music = music_manager::get();
    return page != nullptr && page->pauses_music && music != nullptr ? music->current : nullptr;
}

}  // namespace

void break_state::enter() {
    board& game = *owner_board;
    game.flags.in_break = true;
    game.hide_description();
    if (game.tooltip) {
        game.tooltip->hide();
    }
    SetPointer(cursor_manager::kSystemPointer);
    cursor_manager::get().restore_cursor(false);
    // Emptied first, so that a break without a value_text keeps no object from an earlier break
    // and pauses no music.
    breaking.reset();
    breaking.registry = &game.registry;
    if (value_text.IsNotEmpty()) {
        breaking.name_set(value_text);
    }
    music_context* music = paused_music(breaking);
    // Only music that was running is noted, so leave does not start music that had already
    // stopped.
    music_was_paused = music != nullptr && music->running;
    if (music_was_paused) {
        music->pause(true, false);
    }
}

void break_state::leave() {
    board& game = *owner_board;
    if (music_was_paused) {
        if (music_context* music = paused_music(breaking)) {
            music->pause(false, false);
        }
        music_was_paused = false;
    }
    game.hide_description();
    if (game.tooltip) {
        game.tooltip->hide();
    }
    game.flags.in_break = false;
}

void dragging_state::enter() {
    SetPointer(kDragPointer);
}

void dragging_state::update() {
    if (owner_board->tooltip) {
        owner_board->tooltip->update();
    }
}

void dragging_state::leave() {
    board& game = *owner_board;
    auto* dragged = dynamic_cast<ent_2d*>(game.dragged_get());
    if (dragged != nullptr && game.inventory != nullptr) {
        float sx = 1, sy = 1;
        dragged->scale_get(sx, sy);
        // Divides the inventory's item scale out of the entity: a dragged scale of 0.5 with
        // item_scale_x 0.5 becomes 1. An item scale of 0 counts as 1, to avoid dividing by 0.
        const float ix = game.inventory->item_scale_x != 0 ? game.inventory->item_scale_x : 1;
        const float iy = game.inventory->item_scale_y != 0 ? game.inventory->item_scale_y : 1;
        dragged->scale_xy_set(sx / ix, sy / iy);
        dragged->alpha_set(1);
    }
    SetPointer(cursor_manager::kSystemPointer);
}

void dragging_state::put_back() {
    board& game = *owner_board;
    // Taken before drag_cancel, after which the board may no longer name the dragged entity.
    entity* dragged = game.dragged_get();
    game.drag_cancel();
    if (dragged != nullptr) {
        const mouse_state& mouse = mouse_state::get();
        game.add_to_inventory(dragged, mouse.x, mouse.y);
    }
    game.states.request_state(state_manager::kTopLevel, board::kStateGame, false, 0);
}
