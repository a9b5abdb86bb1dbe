// The credits roll (window type "win_credits"): a text file laid out once and scrolled upwards
// without end over the window. The text starts a window's height of empty lines down, so the
// roll begins off the bottom edge, and is laid out twice in a row: the scroll wraps after one
// copy's height, where the second copy stands exactly where the first began, so the loop has
// no visible jump. The speed follows the clock, not the frame rate: one copy per "time"
// milliseconds.
//
// In the file, "[" and "]" enclose parts shown in the header colour; the rest may carry the
// text layout's own markup. A "time" or "fontsize" that is not positive would make the roll
// divide by zero: the window logs it and shows the text standing still.
#pragma once

#include "core/render/color.h"
#include "core/text/string.h"
#include "game/model/ent_text.h"
#include "game/windows/win_base_fx.h"

class win_credits : public win_class<win_credits, win_base_fx> {
public:
    static constexpr const char* kTypeName = "win_credits";
    static constexpr const char* kClassName = "win_credits";
    static constexpr const char* kVersionText = "credits_version";
    static constexpr int kDefaultFontSize = 16;

    // One line of the file as laid out: trailing white space and leading blanks and tabs gone,
    // brackets turned into font tags of the header colour (eight hexadecimal digits), and a
    // newline at the end.
    static KS50::TString text_markup(const KS50::TString& line, const KS50::TString& header);
    // The font tag's colour text: red, green, blue, alpha as two lower-case digits each.
    static KS50::TString colour_text(const KS50::TColor& colour);

    // Reads the style, the file, and lays the roll out.
    void Init(KS50::TWindowStyle& style) override;
    // Fills the version line of the screen from the settings.
    void after_post_children_init() override;
    // The effects, then the roll at the present time, then the music's step.
    void PostDraw() override;
    bool OnTaskAnimate() override;

    // The first visible line of the roll for a time; 0 while the roll stands still.
    float scroll_lines_at(unsigned now);
    bool scrolling() const { return period_ > 0 && font_size_ > 0; }

    const ent_text& text_get() const { return text_; }
    float scroll_length_get() const { return scroll_length_; }
    int period_get() const { return period_; }
    int font_size_get() const { return font_size_; }
    const KS50::TString& header_colour_text() const { return header_colour_text_; }

private:
    // The empty lines before the first line, then every line of the file.
    KS50::TString text_read() const;
    void scroll_step();
    // A size that is not positive is refused for the layout as for the roll.
    int laid_out_size() const { return font_size_ > 0 ? font_size_ : kDefaultFontSize; }

    ent_text text_;
    unsigned start_time_ = 0;
    bool started_ = false;
    float scroll_length_ = 0;
    KS50::TString font_;
    int font_size_ = 0;
    int period_ = 0;
    KS50::TColor font_colour_{1, 1, 1, 1};
    KS50::TColor header_colour_{1, 1, 1, 1};
    KS50::TString header_colour_text_;
    KS50::TString file_;
};
