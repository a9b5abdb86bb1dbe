/*
 * Keeps a queue of coloured lines and draws it each frame as one marked-up text. `add_line` fills
 * the queue at the back and evicts from the front; `draw` builds the text through `print_line`,
 * ages the lines, renders, and then empties the text for the next frame. The text graphic is made
 * by `layout`, so before the first layout a draw shows the background at most.
 */
#include "game/model/roll_printer.h"

#include "core/render/texture.h"
#include "core/text/format.h"
#include "core/window/platform_services.h"
#include "core/text/text_graphic.h"
#include "game/model/frame_time.h"
#include "game/model/string_helpers.h"

using KS50::TString;

roll_printer::roll_printer() = default;
roll_printer::~roll_printer() = default;

void roll_printer::add_line(const TString& text, int color) {
    string_tokenizer pieces;
    pieces.separator_set("\n");
    pieces.text_set(text);
    // Only the rest after the last separator can be empty: an empty piece ends the text.
    for (TString piece = pieces.next(); piece.IsNotEmpty(); piece = pieces.next()) {
        lines_.push_back(line{piece, color, 0});
        if (line_count() > max_lines_) {
            lines_.pop_front();
        }
    }
}

void roll_printer::print_line(const TString& text, int color) {
    printed_ += "<font color=\"";
    // The colour is written as bare hexadecimal digits: 0xFF8000 becomes FF8000.
    printed_ += KS50::Printf("%X", static_cast<unsigned>(color));
    printed_ += "\">";
    printed_ += text;
    printed_ += "</font><br>";
}

void roll_printer::size_set(int w, int h) {
    width = w;
    height = h;
    // A font size of 0 would divide by zero; one line is the least a console shows.
    max_lines_ = font_size > 0 ? h / font_size : 1;
    if (graphic_ != nullptr) {
        graphic_->SetSize(w, h);
    }
}

void roll_printer::pos_set(float left, float top) {
    left_x = left;
    top_y = top;
}

// The graphic takes its font and size when it is created, so a change to `font` or `font_size`
// needs another layout to show.
void roll_printer::layout() {
    graphic_.reset(KS50::TTextGraphic::Create(TString(), width, height, 0, font, font_size,
                                              KS50::TColor(1, 1, 1, 1)));
    size_set(width, height);
    pos_set(left_x, top_y);
}

void roll_printer::place_at_bottom() {
    int screen_w = 0, screen_h = 0;
    KS50::TPlatformServices::GetDisplaySize(screen_w, screen_h);
    // On a 1024 x 768 display the default size of 824 x 200 with no margin lands at left 100, top
    // 568.
    left_x = static_cast<float>((screen_w - width) / 2);
    top_y = static_cast<float>(screen_h - height - bottom_margin);
    layout();
}

void roll_printer::background_set(const TString& file_name) {
    background_ = KS50::TTexture::Get(file_name);
    if (background_ != nullptr) {
        background_->EnsureLoaded();
    }
    size_set(width, height);
    pos_set(left_x, top_y);
}

void roll_printer::clear() {
    lines_.clear();
}

void roll_printer::DrawBackground() {
    // A picture without a size has nothing to stretch, and the scale below would divide by zero.
    if (background_ == nullptr || background_->GetWidth() <= 0 || background_->GetHeight() <= 0) {
        return;
    }
    // Stretched over the area: the quad is centred on its position.
    KS50::TDrawParams params(KS50::TVec2(left_x + width / 2.0f, top_y + height / 2.0f), 1.0f, 1.0f,
                             0);
    // The diagonal holds the stretch and the last three values the centre: an area 824 wide over a
    // picture 412 wide scales by 2.
    params.transform = KS50::TMat3(static_cast<float>(width) / background_->GetWidth(), 0, 0, 0,
                                   static_cast<float>(height) / background_->GetHeight(), 0,
                                   left_x + width / 2.0f, top_y + height / 2.0f, 1);
    background_->Draw(params);
}

void roll_printer::draw() {
    bool expire = false;
    // Hidden lines still age, so they can expire while the console is not shown. A line that
    // expires now has already been printed and is seen this last time.
    for (line& item : lines_) {
        if (visible_) {
            print_line(item.text, item.color);
        }
        if (aging_) {
            item.age += game_frame_time();
            if (max_age > 0 && item.age >= max_age) {
                expire = true;
            }
        }
    }
    if (visible_) {
        DrawBackground();
        if (graphic_ != nullptr) {
            graphic_->SetText(printed_);
            graphic_->Draw(KS50::TVec2(left_x, top_y), static_cast<unsigned>(top_y + height), 1.0f,
                           1.0f);
        }
    }
    // At most one line leaves per frame. All lines age by the same steps and new ones join at the
    // back, so the front is the oldest and has expired whenever any line has; others that are due
    // follow in later frames.
    if (expire && !lines_.empty()) {
        lines_.pop_front();
    }
    // Emptied even when hidden; otherwise the next frame would append to this frame's text.
    printed_ = TString();
}
