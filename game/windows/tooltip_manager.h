// The pointer tooltip of the board. Resting the pointer on an entity that has a tooltip shows
// it beside the pointer after a wait ("waiting_time"): it fades in ("in_out_time"), stays while
// the pointer stays, and fades out when the pointer leaves or moves to an entity with another
// text. A changed text is never swapped in place: the old tip fades out, the manager returns
// to hidden, and the next step starts waiting with the new text. Reversing a fade keeps the
// visible alpha where it was.
//
// `tooltip_manager` is the state machine, the placement (right of the pointer on the left
// half of the screen, left of it on the right half) and the drawing: a white text over its
// black shadow. `tooltip_manager_entity` takes the text from the hovered entity of an entity
// container and plays the "sound" of the settings when a tip starts to fade in. Look and
// timing come from the window script's table "tooltip_settings"; without it the defaults hold.
#pragma once

#include <vector>

#include <memory>

#include "core/text/string.h"
#include "core/render/rect.h"
#include "game/model/ent_text.h"
#include "game/model/object_sound.h"

namespace KS50 {
class TScript;
}

class board_tooltip;
class ent_container;

class tooltip_manager {
public:
    enum tip_state {
        kHidden = 0,
        kShown = 1,
        kFadingIn = 2,
        kFadingOut = 3,
        kWaiting = 4,
    };

    struct settings {
        int dx_from_mouse_r = 0;
        int dx_from_mouse_l = 0;
        int dy_from_mouse = 0;
        int dy = 0;
        float in_out_time = 0;
        float waiting_time = 0;
        // The shadow's offset in pixels, down and right of the text.
        int sombra_diff = 1;
        KS50::TString font;
        int font_size = 20;
    };

    static constexpr const char* kSettingsTable = "tooltip_settings";

    tooltip_manager() = default;
    virtual ~tooltip_manager() = default;
    tooltip_manager(const tooltip_manager&) = delete;
    tooltip_manager& operator=(const tooltip_manager&) = delete;

    // The text to show now; empty for none.
    virtual KS50::TString tip_text() = 0;
    virtual void tip_anchor(float& x, float& y) = 0;
    // Reads "tooltip_settings" from the script and builds the tip's text graphic; the timer
    // starts at the waiting time.
    virtual void settings_load(KS50::TScript& script);
    // The fade-in of a tip with a text begins.
    virtual void on_tip_shown() {}

    // One step of the state machine by the game's frame time; once per frame.
    void update();
    // Draws the tip beside the pointer while it fades in, shows or fades out. A tip whose
    // letters would cover one of the rectangles kept clear goes down below it; the screen's
    // edges come before both.
    void draw(float x, float y);
    // Screen rectangles a tip never covers (the game screen's buttons); empty: none.
    void keep_clear_set(std::vector<KS50::TRect> rects) { keep_clear_ = std::move(rects); }
    // Hidden at once, with no text.
    void reset();

    // Whether `draw` draws the tip now, and at which alpha (0 when it does not).
    bool drawn() const;
    float alpha() const;
    int state() const { return state_; }
    float timer() const { return timer_; }
    const KS50::TString& shown_text() const { return shown_; }
    const settings& settings_get() const { return settings_; }
    const ent_text& text_entity() const { return text_; }

private:
    // The timer runs down toward 0 by the frame time.
    void timer_step(float seconds);
    // The middle of the tip's line, moved down below every rectangle kept clear its letters
    // would cover, drawn at text_x.
    int clear_line_y(int text_x, int text_y) const;
    // Moves the tip's centre (text_x, text_y) so that its letters and their shadow lie inside
    // the screen: a pointer near an edge (an item in the bar at the bottom) would cut them.
    void keep_on_screen(int& text_x, int& text_y) const;

    int state_ = kHidden;
    KS50::TString shown_;
    KS50::TString candidate_;
    ent_text text_;
    float timer_ = 0;
    // Whether the present tip began to fade in.
    bool faded_in_ = false;
    settings settings_;
    std::vector<KS50::TRect> keep_clear_;
};

class tooltip_manager_entity : public tooltip_manager {
public:
    // The source's hovered entity gives the text; null: no tips.
    explicit tooltip_manager_entity(ent_container* source = nullptr) : source_(source) {}

    // The base's, then the slot loads "sounds/" + the table's "sound" when one is named.
    void settings_load(KS50::TScript& script) override;
    KS50::TString tip_text() override;
    // The hovered entity's position, or (0, 0). Tips follow the pointer, not this.
    void tip_anchor(float& x, float& y) override;
    void on_tip_shown() override;

    object_sound& sound() { return sound_; }

private:
    object_sound sound_;
    ent_container* source_ = nullptr;
};

// The board's tooltip: a `tooltip_manager_entity` over the layer, its settings loaded from the
// script. It draws only while the board's tooltip switch is on.
std::unique_ptr<board_tooltip> board_tooltip_make(ent_container& layer, KS50::TScript& script);
