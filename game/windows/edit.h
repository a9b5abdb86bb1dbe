// The game's one-line text entry entity (the debug console's input line): takes the text typed
// at its input level from the shared keyboard state while it is active, shows it over a
// background picture with a caret picture after the caret's character, and reports Enter or
// Escape through `result` for its owner to read after drawing.
//
// Positions: (x, y) is the left end of the entry, vertically at its middle.
#pragma once

#include <functional>

#include "core/text/string.h"
#include "game/model/ent_text.h"
#include "game/model/ent_texture.h"
#include "game/model/ui_item.h"

class edit : public ui_item {
public:
    static constexpr const char* kCaretPicture = "ui/cursor.jpg";
    static constexpr int kFontSize = 15;
    static constexpr int kDefaultMaxLength = 256;
    // Gap between the last character before the caret and the caret picture.
    static constexpr float kCaretGap = 3;

    enum edit_result { kResultNone = 0, kResultEnter = 1, kResultEscape = 2 };

    edit();
    ~edit() override;

    // Loads the background and the caret picture and takes the background's size; a picture
    // missing from the game folders leaves the entry without it.
    void setup(const KS50::TString& background_name);
    KS50::TString text_get() const { return text; }
    // Replaces the text; the caret goes after its last character.
    void text_set(const KS50::TString& new_text);
    void text_clear() { text_set(KS50::TString()); }
    void pos_set(float px, float py) override;
    // The background stretches across the new width.
    void size_set(int w, int h) override;
    // One step of typing, then the drawing; an inactive entry does neither. A frame in which
    // Enter or Escape arrives sets `result` and draws nothing.
    void draw() override;

    ent_texture background;
    ent_texture caret;
    ent_text text_entity;
    int caret_pos = 0;  // in characters
    KS50::TString text;
    KS50::TString shown;
    float anchor_x = 0;
    float anchor_y = 0;
    int input_level = 0;
    bool password = false;
    int result = kResultNone;
    int max_length = kDefaultMaxLength;  // in characters
    // When set, typed text it refuses is dropped.
    std::function<bool(const KS50::TString&)> filter;

private:
    // False when the step ends with Enter or Escape.
    bool type_step();
    void load_picture(ent_texture& picture, const KS50::TString& name);
};
