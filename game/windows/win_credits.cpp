/*
 * Lays a text out twice over and draws it a little higher as the application clock advances. Init
 * must read the colours before the file, and the layout before the scroll length, since each feeds
 * the next. After that each PostDraw turns the clock into a line count, rounds it to pixels and
 * moves the text. The clock is latched at the first such query, not in Init, so time spent before
 * the first draw is not scrolled away.
 */
#include "game/windows/win_credits.h"

#include <cmath>
#include <memory>
#include <string>

#include "core/debug/log.h"
#include "core/script/lua_table.h"
#include "core/settings/settings.h"
#include "core/text/format.h"
#include "core/text/text_graphic.h"
#include "core/time/app_time.h"
#include "core/window/modal_window.h"
#include "core/window/text_control.h"
#include "core/window/window_manager.h"
#include "core/window/window_style.h"
#include "game/flow/music_manager.h"
#include "game/windows/credits_text.h"
#include "game/windows/section_2d.h"

using KS50::TString;

namespace {

// Centred lines, as credits are set.
constexpr int kLayoutFlags = KS50::kTextCenter;

// A missing table gives the whole fallback; a short one falls back channel by channel, so {1, 0,
// 0} keeps the fallback's alpha.
KS50::TColor style_colour(KS50::TWindowStyle& style, const char* key,
                          const KS50::TColor& fallback) {
    std::unique_ptr<KS50::TLuaTable> table = style.GetTable(key);
    if (!table || !table->IsTable()) {
        return fallback;
    }
    return KS50::TColor(
        float(table->GetNumberAt(1, fallback.r)), float(table->GetNumberAt(2, fallback.g)),
        float(table->GetNumberAt(3, fallback.b)), float(table->GetNumberAt(4, fallback.a)));
}

// Bytes 255, 128 and 0 pack to 0xFF8000. Alpha is dropped here, which is why Init applies it
// separately.
int colour_rgb(const KS50::TColor& colour) {
    return (KS50::ColorChannelByte(colour.r) << 16) | (KS50::ColorChannelByte(colour.g) << 8) |
           KS50::ColorChannelByte(colour.b);
}

}  // namespace

TString win_credits::colour_text(const KS50::TColor& colour) {
    return credits_colour_text(colour);
}

TString win_credits::text_markup(const TString& line, const TString& header) {
    return credits_line_markup(line, header);
}

void win_credits::Init(KS50::TWindowStyle& style) {
    win_base_fx::Init(style);
    period_ = style.GetInt("time", 0);
    font_ = style.GetString("font", TString());
    font_size_ = style.GetInt("fontsize", kDefaultFontSize);
    font_colour_ = style_colour(style, "fontcolor", KS50::TColor(1, 1, 1, 1));
    header_colour_ = style_colour(style, "headercolor", KS50::TColor(1, 1, 1, 1));
    file_ = style.GetString("file", TString());
    // Must precede text_read, which hands this text to the file reader for the header parts.
    header_colour_text_ = colour_text(header_colour_);
    if (!scrolling()) {
        // Both divide the roll: without them the text stands still.
        KS50::Log(
            KS50::Format("win_credits: \"time\" (%d) and \"fontsize\" (%d) must be "
                         "positive; the credits do not scroll (%s)",
                         period_, font_size_, KS50::ScriptPosition(style.GetState()).CStr()));
    }

    const TString text = text_read();
    text_spec layout;
    layout.text = text + text;
    layout.width = GetWidth();
    layout.height = GetHeight();
    layout.align = kLayoutFlags;
    layout.font = font_;
    layout.font_size = laid_out_size();
    layout.color = colour_rgb(font_colour_);
    text_.graphic_build(layout);
    if (KS50::TTextGraphic* graphic = text_.graphic_get(); graphic && font_colour_.a < 1) {
        graphic->SetColor(font_colour_);
    }
    const KS50::TRect extents = text_.extents_get();
    // The extents span both copies, so a 2400 pixel layout wraps after 1200.
    scroll_length_ = float(extents.bottom - extents.top) / 2;
    started_ = false;
    start_time_ = 0;
}

TString win_credits::text_read() const {
    std::string text = "\n";
    if (font_size_ > 0) {
        // A height of 600 at size 16 gives 600 / 16 = 37, so 38 newlines join the first one; the
        // extra turn covers the remainder of the division. A size that is not positive skips the
        // loop and its division.
        for (int i = 0; i <= GetHeight() / font_size_; ++i) {
            text += '\n';
        }
    }
    if (!credits_file_read(file_, header_colour_text_, text)) {
        KS50::Log(KS50::Format("win_credits: cannot open \"%s\"", file_.CStr()));
    }
    return TString(text.c_str());
}

void win_credits::after_post_children_init() {
    // The search starts at the top modal window rather than at this one. With no manager or no
    // modal window it starts from null, which find_child_as answers with null.
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    KS50::TModalWindow* top = windows != nullptr ? windows->GetTopModal() : nullptr;
    if (KS50::TText* version = find_child_as<KS50::TText>(top, kVersionText)) {
        version->SetText(KS50::Format("%s", KS50::TSettings::Get("version", TString()).CStr()));
    }
}

// With a period of 60000, a scroll length of 1200 and size 16, 30000 ms after the first call gives
// 600 pixels, or 37.5 lines.
float win_credits::scroll_lines_at(unsigned now) {
    if (!started_) {
        started_ = true;
        start_time_ = now;
    }
    if (!scrolling()) {
        return 0;
    }
    // Unsigned subtraction stays right when the clock wraps, and the remainder keeps the elapsed
    // time below one period.
    const unsigned elapsed = (now - start_time_) % unsigned(period_);
    const float offset = float(elapsed) * scroll_length_ / float(period_);
    return offset / float(font_size_);
}

void win_credits::scroll_step() {
    // The roll moves by whole pixels: whole lines scrolled, the rest of a line as a whole
    // pixel offset. At a fractional height each glyph would meet every quarter-pixel phase
    // in turn, and each new phase scan-converts it again and uploads the whole glyph page
    // in that frame.
    const int size = laid_out_size();
    // 37.5 lines at size 16 are 600 pixels: 37 whole lines and 8 pixels over, so the corner goes
    // to -(16 + 8) = -24.
    const long pixels = std::lround(scroll_lines_at(unsigned(KS50::GetAppTime())) * float(size));
    text_.scroll_set(float(pixels / size));
    text_.pos_corner_set(0, -float(size + pixels % size));
    text_.draw();
}

void win_credits::PostDraw() {
    win_base_fx::PostDraw();
    // Drawn after the base's step, so the roll lies over the effects. It reads the application
    // clock, not the frame time, so pausing the window does not hold it.
    in_2d_section([this] { scroll_step(); });
    if (music_manager* music = music_manager::get()) {
        music->update();
    }
}

bool win_credits::OnTaskAnimate() {
    win_base_fx::OnTaskAnimate();
    return true;
}
