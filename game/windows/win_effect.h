// Window effects: decorations and entry animations that a game window runs every frame for as
// long as it exists. A window script lists them in its "effects" array; each entry's "type"
// names the effect and its other keys configure it. Effects are made by name through the one
// process-wide dispenser that start-up installs; windows find it with `win_fx_dispenser_get`.
//
// An effect acts at most twice a frame: `fx_draw` under the window's children, `fx_post_draw`
// over them. Neither runs while its window is paused, so every timer below simply stops.
#pragma once

#include <memory>
#include <vector>

#include "core/text/string.h"
#include "core/window/window_spider.h"
#include "game/model/ent_part.h"
#include "game/model/fx.h"
#include "game/windows/frame_run.h"

namespace KS50 {
class TLuaTable;
class TSound;
class TTexture;
class TWindow;
}  // namespace KS50

class win_effect {
public:
    win_effect() = default;
    win_effect(const win_effect&) = delete;
    win_effect& operator=(const win_effect&) = delete;
    virtual ~win_effect() = default;

    // Reads the configuration from the entry; the base keeps the window.
    virtual void fx_init(const KS50::TLuaTable& entry, KS50::TWindow& window);
    virtual void fx_draw() {}
    virtual void fx_post_draw() {}

protected:
    KS50::TWindow* window_ = nullptr;
};

class win_fx_dispenser {
public:
    virtual ~win_fx_dispenser() = default;
    // A new effect of that type name, or null for a name it does not know.
    virtual std::unique_ptr<win_effect> fx_create(const KS50::TString& type) = 0;
};

// The game's effects by their exact (case-sensitive) names: "fade_in", "background",
// "animation", "particles", "move".
class somnar_win_effects : public win_fx_dispenser {
public:
    std::unique_ptr<win_effect> fx_create(const KS50::TString& type) override;
};

// The installed dispenser, or null before start-up made one (windows then make no effects).
win_fx_dispenser* win_fx_dispenser_get();
// Installs a dispenser (null deletes the present one).
void win_fx_dispenser_set(std::unique_ptr<win_fx_dispenser> dispenser);

// Sets one alpha on every window of a subtree that has one, the root of the walk excluded
// (the walk starts at its children).
class alpha_callback : public KS50::TWindowSpider {
public:
    explicit alpha_callback(float a) : alpha(a) {}
    bool Visit(KS50::TWindow* window) override;
    float alpha;
};

// The same walk, for windows that hold no resizable frames.
class simple_alpha_callback : public KS50::TWindowSpider {
public:
    explicit simple_alpha_callback(float a) : alpha(a) {}
    bool Visit(KS50::TWindow* window) override;
    float alpha;
};

// The window's descendants fade from transparent to opaque over "fading_time" seconds, and are
// held opaque afterwards.
class win_fx_fade_in : public win_effect {
public:
    void fx_init(const KS50::TLuaTable& entry, KS50::TWindow& window) override;
    void fx_draw() override;

    float fading_time = 1;
    float remaining = 1;
    alpha_callback visitor{0};
};

// A picture centred on the screen, fading in to its alpha.
class win_fx_background : public win_effect {
public:
    void fx_init(const KS50::TLuaTable& entry, KS50::TWindow& window) override;
    void fx_draw() override;
    // The picture's alpha at this point of its fade.
    float alpha_now() const;

    std::shared_ptr<KS50::TTexture> picture;
    float scale = 1;
    float alpha = 0.7f;
    float fading_time = 1;
    float remaining = 1;
};

// The random waits and places of the two effects that show at random spots.
struct fx_spots {
    // Reads "min_wait", "max_wait" and "positions".
    void read(const KS50::TLuaTable& entry);
    // Uniform in [min_wait, max_wait).
    float random_wait() const;
    // One of the positions, by the game's generator.
    void random_place();

    float min_wait = 0;
    float max_wait = 0;
    std::vector<std::pair<float, float>> positions;
    float x = -100;
    float y = -100;
};

// A short frame animation played once at a random position after each random wait, over the
// window's children.
class win_fx_animation : public win_effect {
public:
    void fx_init(const KS50::TLuaTable& entry, KS50::TWindow& window) override;
    void fx_post_draw() override;

    std::shared_ptr<KS50::TSound> sound;
    frame_run animation;
    fx_spots spots;
    float wait_left = 0;
};

// A particle burst at a random position after each random wait, active for a while; drawn
// under the window's children, or over them with "post_draw".
class win_fx_particles : public win_effect {
public:
    void fx_init(const KS50::TLuaTable& entry, KS50::TWindow& window) override;
    void fx_draw() override;
    void fx_post_draw() override;

    std::shared_ptr<KS50::TSound> sound;
    ent_part particles;
    fx_spots spots;
    float active_time = 0;
    float wait_left = 0;
    float active_left = 0;
    bool post_draw = false;

private:
    void step();
};

// The window slides from ("from_x", "from_y") into the place its script gave it, slowing down
// towards the end, and ends exactly there.
class win_fx_move : public win_effect {
public:
    void fx_init(const KS50::TLuaTable& entry, KS50::TWindow& window) override;
    void fx_draw() override;

    std::shared_ptr<KS50::TSound> sound;
    fx_pos_acc movement;
    bool placed = false;
};
