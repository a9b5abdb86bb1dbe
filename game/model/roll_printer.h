// The scrolling list of coloured log lines of the debug console: the newest lines at the
// bottom, each line aging with the frame time, drawn as rich text over a stretched background
// picture. The list holds at most as many lines as fit its height.
#pragma once

#include <deque>
#include <memory>

#include "core/text/string.h"

namespace KS50 {
class TTexture;
class TTextGraphic;
}  // namespace KS50

class roll_printer {
public:
    struct line {
        KS50::TString text;
        int color = 0;
        float age = 0;
    };

    roll_printer();
    virtual ~roll_printer();
    roll_printer(const roll_printer&) = delete;
    roll_printer& operator=(const roll_printer&) = delete;

    // Adds each non-empty piece of the text between line feeds as a line, evicting the oldest
    // past the maximum.
    void add_line(const KS50::TString& text, int color);
    // Appends the line, in its colour, to the text drawn this frame.
    virtual void print_line(const KS50::TString& text, int color);
    void size_set(int w, int h);
    void pos_set(float left, float top);
    void layout();
    void place_at_bottom();
    void background_set(const KS50::TString& file_name);
    void clear();
    void visible_set(bool on) { visible_ = on; }
    void aging_set(bool on) { aging_ = on; }
    // Prints every line, draws the background and the text, and lets the lines age.
    void draw();

    const std::deque<line>& lines() const { return lines_; }
    int line_count() const { return static_cast<int>(lines_.size()); }
    int max_lines() const { return max_lines_; }
    // The markup printed so far this frame.
    const KS50::TString& printed() const { return printed_; }

    float max_age = 0;  // seconds; 0 keeps lines for ever
    float left_x = 100.0f;
    float top_y = 548.0f;
    int width = 824;
    int height = 200;
    KS50::TString font;
    int font_size = 15;
    int bottom_margin = 0;

private:
    void DrawBackground();

    std::deque<line> lines_;
    bool aging_ = true;
    bool visible_ = true;
    KS50::TString printed_;
    std::unique_ptr<KS50::TTextGraphic> graphic_;
    std::shared_ptr<KS50::TTexture> background_;
    int max_lines_ = 13;
};
