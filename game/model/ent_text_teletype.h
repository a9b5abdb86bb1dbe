// A scene text that types itself out: each drawn frame may reveal one more character (a markup
// tag at once), at most one every `seconds_per_letter`, optionally showing the newest letters
// larger, bold and in a highlight colour. The graphic keeps the full text; only the draw shows
// the revealed part.
#pragma once

#include "core/text/string.h"
#include "game/model/ent_text.h"

class ent_text_teletype : public ent_text {
public:
    ent_text_teletype();

    // Advances by the game's frame time, then draws the revealed part centred on (x, y).
    void draw_at(float x, float y) override;
    // The same after a frame of `frame_time` seconds.
    void draw_after(float frame_time, float x, float y);

    // Moves the count to the next character, or past a whole tag. A "<" with no ">" after it
    // reveals the rest at once; the count never passes the text's length.
    void reveal_next(const KS50::TString& full);
    // Nothing revealed, no progress towards the next character, no highlighted letters.
    void restart();
    // Whether every character of the graphic's text is revealed (true without a graphic,
    // which has no text).
    bool is_complete() const;
    // Reveals the whole text at once.
    void complete();
    // What a draw shows of `full` with the present count and highlight.
    KS50::TString shown_text(const KS50::TString& full) const;

    // Characters shown.
    int revealed = 0;
    float progress = 0;
    KS50::TString spare;
    int highlight_length = 0;
    bool highlight_on = false;
    int highlight_font_size = 20;
    float seconds_per_letter = 0.02f;

private:
    int text_length() const;
};
