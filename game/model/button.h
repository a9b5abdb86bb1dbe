// The game's button entity: a clickable user-interface item with a picture per state (normal,
// hovered, pressed, pressed-normal), a text label, and hover and press sounds of its own or the
// game's defaults. Its click reaches its owner through the click callback. `button_slide` adds
// a knob that glides between an on and an off position at every click (the inventory's lock).
#pragma once

#include <memory>

#include "core/text/string.h"
#include "game/model/countdown.h"
#include "game/model/ent_text.h"
#include "game/model/ent_texture.h"
#include "game/model/ent_texture_somnar.h"
#include "game/model/ui_item.h"

class object_sound;

// The sounds a button without its own plays; set by the game's start-up, cleared at its end.
void button_default_sounds_set(object_sound* click, object_sound* hover);

class button : public ui_item {
public:
    // Pictures by state index: 1 normal, 2 hovered, 3 pressed, 4 pressed-normal.
    static constexpr int kStateNormal = 1;
    static constexpr int kStateHover = 2;
    static constexpr int kStatePress = 3;
    static constexpr int kStates = 4;

    button();
    ~button() override;

    void declare_properties(var_bind_callback& binder) override;
    void declare_layout_properties(var_bind_callback& binder) override;
    // Loads the state pictures that exist, the own sounds, and the label.
    void init() override;
    void draw() override { draw_at(x, y); }
    void draw_at(float px, float py) override;
    void pos_set(float px, float py) override;
    void alpha_set(float a) override;
    // Once until the next mouse_out: the hovered picture and the hover sound.
    void mouse_over() override;
    void mouse_out() override;
    // The pressed picture and the press sound, then the click callback.
    void click(float px, float py) override;

    // Shows the state's picture (1 to 4); another index is ignored.
    void state_show(int index);
    int state_get() const { return state; }

    // A picture (`ent_texture`) or, when animated, an `ent_animation` per state; null when its
    // file is missing.
    std::unique_ptr<ent_2d> pictures[kStates];
    int state = kStateNormal;
    bool hovered = false;
    KS50::TString hover_snd;
    std::unique_ptr<object_sound> hover_sound;
    KS50::TString press_snd;
    std::unique_ptr<object_sound> press_sound;
    ent_text label;
    KS50::TString button_text;
    KS50::TString gfx_base;
    KS50::TString ext_base;
    // Each state is a frame animation from its own folder ("<base>_<state>/0000.<ext>", ...).
    bool animated = false;

private:
    void button_properties(var_bind_callback& binder);
    void pictures_load();
    std::unique_ptr<ent_2d> state_picture(const char* state_name) const;
    // Shows the state and, for an animated button, plays its animation from the start.
    void state_start(int index);
};

class button_slide : public button {
public:
    void declare_properties(var_bind_callback& binder) override;
    void declare_layout_properties(var_bind_callback& binder) override;
    // The button's, then the knob's picture at the end it stands on.
    void init() override;
    void draw() override { draw_at(x, y); }
    void draw_at(float px, float py) override;
    void alpha_set(float a) override;
    // Flips the knob's end and starts its glide, then the button's click.
    void click(float px, float py) override;

    // One glide step by the frame time; the knob stays once the glide has run out.
    void slide_step();

    KS50::TString slider_img;
    ent_texture_somnar knob;
    float on_pos_x = 0;
    float on_pos_y = 0;
    float off_pos_x = 0;
    float off_pos_y = 0;
    countdown slide;
    float slide_time = 0;
    bool on = true;

private:
    void slide_properties(var_bind_callback& binder);
};
