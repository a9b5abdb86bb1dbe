/*
 * Types a text out at draw time. Each draw adds to the progress and, once that reaches a whole
 * letter, moves the revealed count on through reveal_next. The shortened text is then put into the
 * graphic, drawn and replaced by the full one, which the next draw and is_complete measure
 * against.
 */
#include "game/model/ent_text_teletype.h"

#include <algorithm>

#include "core/text/format.h"
#include "core/text/text_graphic.h"
#include "game/model/frame_time.h"

namespace {

constexpr const char* kHighlightColor = "ffdc98";

}  // namespace

ent_text_teletype::ent_text_teletype() : ent_text(kKindEntTextTeletype, "ent_text_teletype") {}

void ent_text_teletype::reveal_next(const KS50::TString& full) {
    const int length = full.Length();
    if (revealed >= length) {
        revealed = length;
        return;
    }
    if (full.CharAt(revealed) != U'<') {
        ++revealed;
        return;
    }
    // A tag counts as one step: in "<b>Hi" the count goes from 0 to 3, so no half-written markup
    // is shown.
    const int close = full.FindChar(U'>', 0, revealed);
    revealed = close < 0 ? length : close + 1;
}

void ent_text_teletype::restart() {
    revealed = 0;
    progress = 0;
    highlight_length = 0;
}

int ent_text_teletype::text_length() const {
    return graphic ? graphic->GetText().Length() : 0;
}

bool ent_text_teletype::is_complete() const {
    return revealed >= text_length();
}

void ent_text_teletype::complete() {
    revealed = text_length();
}

KS50::TString ent_text_teletype::shown_text(const KS50::TString& full) const {
    // The count can exceed the length after a shorter text is set, hence the clamp.
    const int shown = std::clamp(revealed, 0, full.Length());
    if (!highlight_on || shown == 0) {
        return full.Substring(0, shown);
    }
    const int highlighted = std::clamp(highlight_length, 0, shown);
    // With 5 characters shown and 2 highlighted, the first 3 stay plain and the last 2 get the
    // markup.
    const int plain = shown - highlighted;
    KS50::TString text = full.Substring(0, plain);
    text += KS50::TString().AssignFormat("<b><font size=\"%d\" color=\"%s\">", highlight_font_size,
                                         kHighlightColor);
    text += full.Substring(plain, highlighted);
    text += "</font></b>";
    return text;
}

void ent_text_teletype::draw_at(float px, float py) {
    draw_after(game_frame_time(), px, py);
}

void ent_text_teletype::draw_after(float frame_time, float px, float py) {
    if (!graphic) {
        return;
    }
    // A zero or negative pace reveals a letter every frame, the fastest a draw allows.
    progress = seconds_per_letter > 0 ? progress + frame_time / seconds_per_letter : 1.0f;
    const KS50::TString full = graphic->GetText();
    if (progress >= 1) {
        // The surplus is dropped: a 0.05 second frame at 0.02 per letter gives 2.5 but reveals one
        // step.
        progress = 0;
        reveal_next(full);
    }
    graphic->SetText(shown_text(full));
    ent_text::draw_at(px, py);
    graphic->SetText(full);
}
