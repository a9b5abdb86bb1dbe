/*
 * Loads one picture or animation per button state and draws the current one with a label on top.
 * Mouse events switch the state and play the button's own sound or a shared default. Loading comes
 * first, because the normal picture gives the button the size that the label needs. The sliding
 * variant adds a knob that moves between two positions and advances by one step per draw.
 */
#include "game/model/button.h"

#include "core/text/format.h"
#include "game/model/ent_animation.h"
#include "game/model/object_sound.h"
#include "game/model/path_helper.h"
#include "game/model/var_bind.h"

using KS50::TString;

namespace {

const char* const kStateNames[button::kStates] = {"normal", "hi", "press", "press_normal"};

object_sound* g_default_click = nullptr;
object_sound* g_default_hover = nullptr;

// The button's own sound wins over the shared one; with neither set, nothing plays.
void play_or_default(object_sound* own, object_sound* fallback) {
    if (object_sound* sound = own != nullptr ? own : fallback) {
        sound->play();
    }
}

std::unique_ptr<object_sound> sound_load(const TString& name) {
    if (name.IsEmpty()) {
        return nullptr;
    }
    auto sound = std::make_unique<object_sound>();
    sound->load(name, false);
    return sound;
}

}  // namespace

// The pointers are kept without ownership, so the sounds must outlive their use by buttons or be
// replaced here first.
void button_default_sounds_set(object_sound* click, object_sound* hover) {
    g_default_click = click;
    g_default_hover = hover;
}

button::button() : ui_item(kKindButton, "button") {
    active = true;
    clickable = true;
}

button::~button() = default;

void button::button_properties(var_bind_callback& binder) {
    declare_property(binder, "gfx_base", &gfx_base, kVarString, "Base name for button graphics.",
                     "");
    declare_property(binder, "ext_base", &ext_base, kVarString, "Extension for button graphics.",
                     "");
    declare_property(binder, "animated", &animated, kVarBool,
                     "Button gfx are animations with their own directories.", "false");
    declare_property(binder, "hover_snd", &hover_snd, kVarString,
                     "Set this to adjust a sound to disturb the player.", "");
    declare_property(binder, "press_snd", &press_snd, kVarString,
                     "Set this to be cool or something.", "");
    declare_property(binder, "button_text", &button_text, kVarGameString,
                     "Text for the button hovering it.", "");
    label.declare_properties(binder);
}

void button::declare_properties(var_bind_callback& binder) {
    ui_item::declare_properties(binder);
    button_properties(binder);
}

// Starts from ent_2d rather than ui_item, so what ui_item adds to the full property list is not
// declared for layouts.
void button::declare_layout_properties(var_bind_callback& binder) {
    ent_2d::declare_layout_properties(binder);
    button_properties(binder);
}

std::unique_ptr<ent_2d> button::state_picture(const char* state_name) const {
    if (animated) {
        auto frames = std::make_unique<ent_animation>();
        // With gfx_base "ok", the hover state reads frames from the folder "ok_hi/"; when not
        // animated, it reads the file "ok_hi." plus the extension.
        const TString folder = KS50::Format("%s_%s/", gfx_base.CStr(), state_name);
        if (frames->load_frames(folder, ext_base) == 0) {
            return nullptr;
        }
        frames->anim.play_set(true);
        return frames;
    }
    const TString file = KS50::Format("%s_%s.%s", gfx_base.CStr(), state_name, ext_base.CStr());
    // A state without a file gets no picture, and draw_at then shows the label alone.
    if (path_helper::find(file).IsEmpty()) {
        return nullptr;
    }
    auto picture = std::make_unique<ent_texture>();
    picture->load_image(file);
    return picture;
}

void button::pictures_load() {
    for (int i = 0; i < kStates; ++i) {
        // States count from 1 and the arrays from 0, hence the "- 1" wherever a state picks its
        // picture.
        pictures[i] = gfx_base.IsEmpty() ? nullptr : state_picture(kStateNames[i]);
    }
    state_show(kStateNormal);
    if (const ent_2d* normal = pictures[kStateNormal - 1].get()) {
        // The fields, not size_get: an animation shows no frame before its first draw.
        size_set(normal->width, normal->height);
    }
    // Repeats the button's own position to hand it to the pictures just created.
    pos_set(x, y);
}

void button::init() {
    pictures_load();
    hover_sound = sound_load(hover_snd);
    press_sound = sound_load(press_snd);
    if (button_text.IsNotEmpty()) {
        label.string = button_text;
        // Needs the width and height that pictures_load has set from the normal picture.
        label.size_set(width, height);
        label.init();
        label.pos_set(x, y);
    }
}

void button::state_show(int index) {
    // An index out of range keeps the current state, so pictures[state - 1] stays within the
    // array.
    if (index >= 1 && index <= kStates) {
        state = index;
    }
}

void button::state_start(int index) {
    state_show(index);
    // The cast holds because state_picture builds an ent_animation whenever `animated` is set;
    // changing that flag after loading, without loading again, would break it.
    if (ent_animation* frames =
            animated ? static_cast<ent_animation*>(pictures[state - 1].get()) : nullptr) {
        frames->anim.rewind();
        frames->anim.play_set(true);
    }
}

void button::draw_at(float px, float py) {
    if (ent_2d* shown = pictures[state - 1].get()) {
        shown->draw_at(px, py);
    }
    label.draw_at(px, py);
}

void button::pos_set(float px, float py) {
    ent_2d::pos_set(px, py);
    label.pos_set(px, py);
    for (auto& picture : pictures) {
        if (picture != nullptr) {
            picture->pos_set(px, py);
        }
    }
}

void button::alpha_set(float a) {
    ent_2d::alpha_set(a);
    label.alpha_set(a);
    for (auto& picture : pictures) {
        if (picture != nullptr) {
            picture->alpha_set(a);
        }
    }
}

void button::mouse_over() {
    // Repeated calls while the pointer stays on the button neither restart the hover animation nor
    // replay the sound.
    if (hovered) {
        return;
    }
    hovered = true;
    state_start(kStateHover);
    play_or_default(hover_sound.get(), g_default_hover);
}

void button::mouse_out() {
    hovered = false;
    // Shows the normal state without rewinding, so its animation goes on from its current frame.
    state_show(kStateNormal);
}

void button::click(float px, float py) {
    // The pressed picture stays after the click: `hovered` is still set, so mouse_over does
    // nothing until mouse_out restores the normal state.
    state_start(kStatePress);
    play_or_default(press_sound.get(), g_default_click);
    ent_2d::click(px, py);
}

// --- button_slide -----------------------------------------------------------------------------

void button_slide::slide_properties(var_bind_callback& binder) {
    declare_property(binder, "slider_img", &slider_img, kVarString, "Image for the sliding part.",
                     "");
    declare_property(binder, "on_pos_x", &on_pos_x, kVarFloat, "X position.", "0");
    declare_property(binder, "on_pos_y", &on_pos_y, kVarFloat, "Y position.", "0");
    declare_property(binder, "off_pos_x", &off_pos_x, kVarFloat, "X position.", "0");
    declare_property(binder, "off_pos_y", &off_pos_y, kVarFloat, "Y position.", "0");
    declare_property(binder, "slide_time", &slide_time, kVarFloat, "Time to slide.", "0");
}

void button_slide::declare_properties(var_bind_callback& binder) {
    button::declare_properties(binder);
    slide_properties(binder);
}

void button_slide::declare_layout_properties(var_bind_callback& binder) {
    button::declare_layout_properties(binder);
    slide_properties(binder);
}

void button_slide::init() {
    button::init();
    slide.range_set(slide_time, 0);
    if (slider_img.IsNotEmpty() && path_helper::find(slider_img).IsNotEmpty()) {
        knob.load_image(slider_img);
    }
    // Places the knob straight at the end that matches `on`, without a glide.
    knob.pos_set(on ? on_pos_x : off_pos_x, on ? on_pos_y : off_pos_y);
}

void button_slide::click(float px, float py) {
    // Flipped before button::click, so whatever ent_2d::click sets off already finds the new
    // value.
    on = !on;
    slide.start();
    if (!slide.running()) {
        // No glide time: the knob jumps.
        knob.pos_set(on ? on_pos_x : off_pos_x, on ? on_pos_y : off_pos_y);
    }
    button::click(px, py);
}

void button_slide::slide_step() {
    if (!slide.running()) {
        return;
    }
    slide.tick();
    if (!slide.running()) {
        // The last tick lands the knob on its end.
        knob.pos_set(on ? on_pos_x : off_pos_x, on ? on_pos_y : off_pos_y);
        return;
    }
    // The fraction left scales the way back from the target: gliding from x 10 to x 50 with 0.25
    // left gives 50 - 0.25 * 40 = 40.
    const float f = slide.fraction_left();
    const float tx = on ? on_pos_x : off_pos_x;
    const float ty = on ? on_pos_y : off_pos_y;
    const float ox = on ? off_pos_x : on_pos_x;
    const float oy = on ? off_pos_y : on_pos_y;
    knob.pos_set(tx - f * (tx - ox), ty - f * (ty - oy));
}

void button_slide::draw_at(float px, float py) {
    button::draw_at(px, py);
    // Stepped before the knob is drawn, so this frame shows the new position; a button that is not
    // drawn does not advance its glide.
    slide_step();
    // The knob's position is an offset, shifted by half the button's size: with width 100, a knob
    // x of 50 lands exactly on px.
    knob.draw_at(px + knob.x - width / 2.0f, py + knob.y - height / 2.0f);
}

void button_slide::alpha_set(float a) {
    button::alpha_set(a);
    knob.alpha_set(a);
}
