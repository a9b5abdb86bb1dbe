// The game's inventory bar: the general bar, sliding out of view when the pointer leaves it
// and back in when the pointer comes near (unless the lock button holds it in place), with a
// selector that glides to the slot under the pointer and fades in once it rests.
#pragma once

#include <memory>

#include "game/flow/inventory_manager.h"
#include "game/model/countdown.h"
#include "game/model/fx.h"
#include "game/model/object_sound.h"

class ent_texture;

namespace KS50 {
class TScript;
}

// Integer pointer areas: x1 <= x < x2 and y1 <= y < y2.
struct inventory_area {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    bool contains(float px, float py) const;
};

class game_inventory : public inventory_manager {
public:
    game_inventory();
    ~game_inventory() override;

    // The general bar's step, then sliding by the pointer and the selector.
    void update() override;
    // Moves the lock with the bar.
    void pos_set(float px, float py) override;
    // The general bar, then the selector while the bar is shown and a slot is selected.
    void draw_at(float px, float py) override;
    // The general bar's set-up, the selector and lock, `toggle_inventory`, the slide
    // settings; the bar then slides into view.
    void attach(board* owner) override;

    // Slides out of view (hide) or into it; the appear sound plays.
    void slide(bool hide);
    // Locking holds the bar; a bar that has just been locked slides into view.
    void toggle_lock();
    bool sliding() const { return slide_fx.playing; }

    float shown_x = 0;
    float shown_y = 0;
    float hide_x = 0;
    float hide_y = 0;
    bool hidden = true;
    bool locked = true;
    inventory_area unhide_area;
    inventory_area no_hide_area;
    fx_pos_acc slide_fx;
    object_sound appear_sound;
    ent_texture* selector = nullptr;
    ent_texture* selector_shadow = nullptr;
    ent_texture* selector_filtro = nullptr;
    int selected = -1;
    float selector_force = 0;
    float selector_magnet = 0;
    countdown selector_fade;
    float selector_alpha = 0;
    float last_selector_x = 0;
    button* lock = nullptr;
    lock_slide_cb lock_cb;

private:
    void selector_step();
    void toggle_unbind();

    bool fade_started_ = false;
    // What the Lua function `toggle_inventory` calls; it goes with the bar.
    class toggle_binding;
    std::unique_ptr<toggle_binding> binding_;
    KS50::TScript* bound_script_ = nullptr;
};
