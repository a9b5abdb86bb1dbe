/*
 * Keeps the one shared effect factory and implements the window effects it makes by type name. A
 * window makes an effect, passes it its script entry through fx_init, then steps it on each draw:
 * fx_draw before the children, fx_post_draw after them. Timers count down by the game-wide frame
 * time in seconds, so the window must publish that before stepping its effects. Animations and
 * particles share fx_spots for their waits and places, while the fade reaches the window's
 * descendants through a visitor.
 */
#include "game/windows/win_effect.h"

#include "core/render/texture.h"
#include "core/script/lua_table.h"
#include "core/sound/sound.h"
#include "core/window/window.h"
#include "game/model/frame_time.h"
#include "game/model/object_sound.h"
#include "game/model/random_helpers.h"
#include "game/model/screen_metrics.h"
#include "game/model/window_alpha.h"
#include "game/windows/section_2d.h"
#include "game/windows/win_resizable.h"

using KS50::TLuaTable;
using KS50::TString;

namespace {

// A function-local static is built on first use, so start-up code may set the factory whatever the
// order of static initialisation. It holds null until then.
std::unique_ptr<win_fx_dispenser>& Dispenser() {
    static std::unique_ptr<win_fx_dispenser> dispenser;
    return dispenser;
}

// Effect sounds are short: decoded into memory, in the effects' group.
constexpr int kEffectSoundGroup = 0;

// An entry without a "sound" gives null, which PlayEffectSound accepts, so callers need no test of
// their own.
std::shared_ptr<KS50::TSound> LoadEffectSound(const TLuaTable& entry) {
    const TString file = entry.GetString("sound", "");
    return file.IsEmpty() ? nullptr : load_sound_asset(file, true, kEffectSoundGroup);
}

// A new voice each time, not kept: an effect never stops its own sounds.
void PlayEffectSound(const std::shared_ptr<KS50::TSound>& sound) {
    if (sound != nullptr) {
        sound->Play(false, 0.0f);
    }
}

// 1 - remaining / whole while time remains, then 1.
float FadeFraction(float remaining, float whole) {
    // With a whole of 2, 1.5 remaining gives 0.25. A whole of 0 skips the division and counts as
    // finished at once.
    return remaining >= 0 && whole > 0 ? 1 - remaining / whole : 1;
}

float Number(const TLuaTable& entry, const char* key, float fallback) {
    return static_cast<float>(entry.GetNumber(key, fallback));
}

}  // namespace

// The factory stays owned here. A later win_fx_dispenser_set destroys it, so callers should fetch
// the pointer anew rather than keep it.
win_fx_dispenser* win_fx_dispenser_get() {
    return Dispenser().get();
}

void win_fx_dispenser_set(std::unique_ptr<win_fx_dispenser> dispenser) {
    Dispenser() = std::move(dispenser);
}

// Each call makes a fresh effect, so one window can run several of a type. An unknown type gives
// null, which win_base_fx::effects_make logs and skips.
std::unique_ptr<win_effect> somnar_win_effects::fx_create(const TString& type) {
    if (type == "fade_in") {
        return std::make_unique<win_fx_fade_in>();
    }
    if (type == "background") {
        return std::make_unique<win_fx_background>();
    }
    if (type == "animation") {
        return std::make_unique<win_fx_animation>();
    }
    if (type == "particles") {
        return std::make_unique<win_fx_particles>();
    }
    if (type == "move") {
        return std::make_unique<win_fx_move>();
    }
    return nullptr;
}

void win_effect::fx_init(const TLuaTable& /*entry*/, KS50::TWindow& window) {
    // A plain pointer, not ownership: the window owns its effects. The derived fx_init methods
    // call this first, and the fade and move effects use the pointer when drawing.
    window_ = &window;
}

bool alpha_callback::Visit(KS50::TWindow* window) {
    if (!window_alpha_set(window, alpha)) {
        resizable_alpha_set(window, alpha);
    }
    // The visitor passes itself on to this window's children, so the same alpha travels down the
    // whole subtree.
    window->ForEachChild(*this, false);
    return true;
}

bool simple_alpha_callback::Visit(KS50::TWindow* window) {
    // There is no second setter here: a window that window_alpha_set refuses keeps its look, but
    // its children are still visited.
    window_alpha_set(window, alpha);
    window->ForEachChild(*this, false);
    return true;
}

void win_fx_fade_in::fx_init(const TLuaTable& entry, KS50::TWindow& window) {
    win_effect::fx_init(entry, window);
    fading_time = Number(entry, "fading_time", 1.0f);
    remaining = fading_time;
}

void win_fx_fade_in::fx_draw() {
    // The count runs on below zero, where the fraction stays 1. The alpha is written again on each
    // draw even then, so a different alpha given to a faded descendant lasts only until the next
    // draw.
    remaining -= game_frame_time();
    visitor.alpha = FadeFraction(remaining, fading_time);
    window_->ForEachChild(visitor, false);
}

void win_fx_background::fx_init(const TLuaTable& entry, KS50::TWindow& window) {
    win_effect::fx_init(entry, window);
    const TString file = entry.GetString("background_file", "");
    picture = file.IsEmpty() ? nullptr : KS50::TTexture::Get(file);
    scale = Number(entry, "background_scale", 1.0f);
    alpha = Number(entry, "background_alpha", 0.7f);
    fading_time = Number(entry, "fading_time", 1.0f);
    remaining = fading_time;
}

float win_fx_background::alpha_now() const {
    // Halfway through the fade a background_alpha of 0.7 gives 0.35; the full 0.7 is reached when
    // the time runs out.
    return FadeFraction(remaining, fading_time) * alpha;
}

void win_fx_background::fx_draw() {
    remaining -= game_frame_time();
    if (picture == nullptr) {
        return;
    }
    // Centred on the screen, not on the window's own rectangle.
    const screen_point centre = screen_center();
    in_2d_section([&] {
        picture->Draw(KS50::TDrawParams(KS50::TVec2(centre.x, centre.y), alpha_now(), scale, 0));
    });
}

void fx_spots::read(const TLuaTable& entry) {
    min_wait = Number(entry, "min_wait", 0.0f);
    max_wait = Number(entry, "max_wait", 0.0f);
    positions.clear();
    std::unique_ptr<TLuaTable> list = entry.GetTable("positions");
    if (list == nullptr) {
        return;
    }
    // Script arrays count from 1, and the first missing entry ends the list, so points after a gap
    // are not read.
    for (int i = 1;; ++i) {
        std::unique_ptr<TLuaTable> point = list->GetTableAt(i);
        if (point == nullptr) {
            break;
        }
        positions.emplace_back(static_cast<float>(point->GetNumberAt(1, 0)),
                               static_cast<float>(point->GetNumberAt(2, 0)));
    }
}

float fx_spots::random_wait() const {
    return random_between(max_wait, min_wait);
}

// Needs at least one position; both callers test for an empty list first.
void fx_spots::random_place() {
    const auto& [px, py] = positions[random_below(static_cast<int>(positions.size()))];
    x = px;
    y = py;
}

void win_fx_animation::fx_init(const TLuaTable& entry, KS50::TWindow& window) {
    win_effect::fx_init(entry, window);
    sound = LoadEffectSound(entry);
    animation.load_frames(entry.GetString("anim_dir", "") + "/" + entry.GetString("anim_name", ""),
                          entry.GetString("anim_ext", ""));
    animation.speed_set(Number(entry, "speed", 0.0f));
    animation.loop = false;
    animation.backward = false;
    animation.autorewind = true;
    animation.play_set(true);
    spots.read(entry);
    wait_left = spots.random_wait();
}

void win_fx_animation::fx_post_draw() {
    wait_left -= game_frame_time();
    // The wait is counted from the start of a run, not its end, so a wait shorter than the
    // animation moves it to a new place midway. Without positions no run is started here.
    if (wait_left <= 0 && !spots.positions.empty()) {
        spots.random_place();
        wait_left = spots.random_wait();
        animation.play_set(true);
        PlayEffectSound(sound);
    }
    if (animation.completed) {
        return;
    }
    in_2d_section([this] { animation.draw_at(spots.x, spots.y); });
}

void win_fx_particles::fx_init(const TLuaTable& entry, KS50::TWindow& window) {
    win_effect::fx_init(entry, window);
    sound = LoadEffectSound(entry);
    const TString script = entry.GetString("conf_file", "");
    if (script.IsNotEmpty()) {
        particles.load(script);
    }
    spots.read(entry);
    active_time = Number(entry, "active_time", 0.0f);
    post_draw = entry.GetBool("post_draw", false);
    wait_left = spots.random_wait();
    active_left = 0;
}

void win_fx_particles::fx_draw() {
    // The step is made in just one of the two draw hooks, so the timers count each frame once.
    if (!post_draw) {
        step();
    }
}

void win_fx_particles::fx_post_draw() {
    if (post_draw) {
        step();
    }
}

void win_fx_particles::step() {
    const float dt = game_frame_time();
    // Counting stops once the wait is negative, which is where it rests when there are no
    // positions.
    if (wait_left >= 0) {
        wait_left -= dt;
    }
    if (wait_left <= 0 && !spots.positions.empty()) {
        spots.random_place();
        wait_left = spots.random_wait();
        active_left = active_time;
        particles.pos_set(spots.x, spots.y);
        particles.active_set(true);
        PlayEffectSound(sound);
    }
    // The burst's own frame already counts. With an active_time of 0.25 and frames of 0.1, the
    // rest goes 0.15, 0.05, -0.05, and the fourth frame switches the emitter off. A new burst
    // before that simply refills the time.
    if (active_left >= 0) {
        active_left -= dt;
    } else if (particles.active) {
        particles.active_set(false);
    }
    // Update and draw run whether or not the emitter is active.
    particles.update();
    // At the burst's own place: the entity emits where it stands.
    in_2d_section([this] { particles.draw(); });
}

void win_fx_move::fx_init(const TLuaTable& entry, KS50::TWindow& window) {
    win_effect::fx_init(entry, window);
    sound = LoadEffectSound(entry);
    movement.acc_cres = false;
    movement.time_set(Number(entry, "moving_time", 1.0f));
    // The destination is the window's position at this moment, so it must be read before the first
    // fx_draw moves the window away.
    const KS50::TRect& place = window.GetRect();
    movement.dest_set(static_cast<float>(place.left), static_cast<float>(place.top));
    movement.org_set(Number(entry, "from_x", 0.0f), Number(entry, "from_y", 0.0f));
    movement.start();
    PlayEffectSound(sound);
}

void win_fx_move::fx_draw() {
    // Once placed, the effect leaves the position alone, so later moves by other code stand.
    if (placed) {
        return;
    }
    movement.tick();
    movement.apply();
    if (movement.completed) {
        // The curve's last step falls short of the place by rounding: the window ends exactly
        // where its script put it.
        placed = true;
        window_->SetPosition(static_cast<int>(movement.dest[0]),
                             static_cast<int>(movement.dest[1]));
        return;
    }
    // The casts cut the fraction off towards zero: 10.9 becomes 10.
    window_->SetPosition(static_cast<int>(movement.cur[0]), static_cast<int>(movement.cur[1]));
}
