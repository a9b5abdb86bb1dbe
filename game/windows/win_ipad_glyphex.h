// win_ipad_glyphex: the diary's glyphex application (window type "win_ipad_glyphex"). It shows
// the player's progress on the eight-part glyphex puzzle as the game's variables hold it when
// the diary opens: a part's group appears once the game has enabled the part, and once the part
// is solved its light is lit and its button no longer takes presses. What a button does is the
// window script's business. The application only hides and disables what its script laid out.
#pragma once

#include "game/windows/win_ipad_app.h"

class win_ipad_glyphex : public win_class<win_ipad_glyphex, win_ipad_app> {
public:
    static constexpr const char* kTypeName = "win_ipad_glyphex";
    static constexpr const char* kClassName = "win_ipad_glyphex";
    static constexpr int kParts = 8;
    // The group, its button and its lit light are these with the part number (1 to 8) after
    // the prefix; "ipad_app3_last" goes with part 8.
    static constexpr const char* kGroupFormat = "ipad_app3_f%d";
    static constexpr const char* kButtonFormat = "ipad_app3_f%d_button";
    static constexpr const char* kLightFormat = "ipad_app3_f%d_led_on";
    static constexpr const char* kLast = "ipad_app3_last";

    ~win_ipad_glyphex() override;

    // The parts as the game's variables hold them, then the application base.
    void after_post_children_init() override;
};
