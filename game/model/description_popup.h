// The board's description box: one line of text over a background picture, shown when a scene
// object says something (a text object's line, a refusal). It stays for a time that grows
// with the text's length, then text and background fade out together; while it is shown the
// background sinks from its first alpha to a lower one so the text stands out.
#pragma once

#include "core/text/string.h"
#include "game/model/ent_text.h"
#include "game/model/ent_texture.h"

namespace KS50 {
class TScript;
}

class description_popup {
public:
    enum : int { kShown = 0, kHidden = 1, kFadingOut = 2 };
    // The Lua global table the box reads its look and timing from.
    static constexpr const char* kConfigTable = "description_text";

    // Reads the configuration table of the script, builds the label and loads the background
    // (an empty "background" loads none). Leaves the box hidden.
    void conf_load(KS50::TScript& script);
    // Shows the text for active_time per character; an empty text changes nothing.
    void show(const KS50::TString& text);
    void hide();
    // Steps the timers by the game's frame time.
    void update();
    void update_by(float dt);
    void draw();

    // The alphas a draw gives now: background and label.
    float background_alpha() const;
    float label_alpha() const;

    int state = kHidden;
    float timer = 0;
    float first_fade = 0;
    float active_time = 0;
    float fade_time = 0;
    float first_fade_time = 0;
    float alpha = 0;
    float hide_alpha = 0;
    ent_text label;
    ent_texture background;
};
