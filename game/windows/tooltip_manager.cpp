/*
 * Decides step by step whether a hovered entity's tip waits, fades or shows, and draws it beside
 * the pointer. Each update fetches the current text and compares it with the one latched while
 * hidden; a difference ends the present tip, and the new text starts over from hidden. Drawing
 * derives the alpha from the same timer, picks a side, moves the line below the rectangles to keep
 * clear and last of all back onto the screen. The settings have to be loaded first, as that builds
 * the text graphic and sets the times.
 */
#include "game/windows/tooltip_manager.h"

#include <algorithm>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/script/script_number.h"
#include "core/window/button.h"
#include "core/window/window.h"
#include "game/flow/board_links.h"
#include "game/model/ent_container.h"
#include "game/model/frame_time.h"
#include "game/model/game_log.h"
#include "game/model/screen_metrics.h"
#include "game/windows/game_entry.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "tooltips";
constexpr const char* kSoundFolder = "sounds/";
// Centred both ways; the tip's own markup then aligns it left or right.
constexpr int kTipAlign = kAlignCenter | kAlignVCenter;
constexpr int kTextColor = 0xffffff;
constexpr int kShadowColor = 0x000000;

int IntOf(const KS50::TLuaTable& table, const char* key, int fallback) {
    return KS50::ScriptInt(table.GetNumber(key, fallback), fallback, key);
}

float FloatOf(const KS50::TLuaTable& table, const char* key, float fallback) {
    return static_cast<float>(table.GetNumber(key, fallback));
}

// How far to move the span [low, high) to lie inside [0, size): a span longer than that keeps
// its start in sight.
int ShiftInside(int low, int high, int size) {
    // With size 800, the span 780 to 830 gets 800 - 830 = -30 and ends at the edge. The span -20
    // to 900 would get -100, which puts its start at -120, so the shift becomes 20 and the start
    // lands on 0.
    int shift = high > size ? size - high : 0;
    if (low + shift < 0) {
        shift = -low;
    }
    return shift;
}

// The board draws its tips over the game screen's own buttons (the pause button beside the
// hint button at the top right): a tip keeps clear of them.
std::vector<KS50::TRect> GameScreenButtons() {
    std::vector<KS50::TRect> buttons;
    KS50::TWindow* game = game_window_under_root();
    if (game == nullptr) {
        return buttons;
    }
    for (KS50::TWindow* child : game->GetChildren()) {
        if (child->IsKindOf(KS50::TButton::ClassId()) && child->HasFlags(KS50::kWindowVisible)) {
            buttons.push_back(child->GetScreenRect());
        }
    }
    return buttons;
}

// The board's tooltip over a manager fed by the board's entity layer.
class board_tooltip_of_manager final : public board_tooltip {
public:
    // The manager keeps a plain pointer to the layer, so the layer must outlive this object.
    explicit board_tooltip_of_manager(ent_container& layer) : manager_(&layer) {}
    void update() override { manager_.update(); }
    void draw(float x, float y) override {
        if (enabled) {
            // Gathered anew for each draw, so a button shown, hidden or moved since the last frame
            // counts as it stands now. The switch stops only the drawing; update goes on stepping
            // the states.
            manager_.keep_clear_set(GameScreenButtons());
            manager_.draw(x, y);
        }
    }
    void hide() override { manager_.reset(); }

    tooltip_manager_entity& manager() { return manager_; }

private:
    tooltip_manager_entity manager_;
};

}  // namespace

void tooltip_manager::settings_load(KS50::TScript& script) {
    // Starts from the defaults, not from an earlier load, so a key absent from the table gets its
    // default back.
    settings loaded;
    std::unique_ptr<KS50::TLuaTable> table = script.GetGlobalTable(kSettingsTable);
    if (table) {
        loaded.dx_from_mouse_r = IntOf(*table, "dx_from_mouse_r", loaded.dx_from_mouse_r);
        loaded.dx_from_mouse_l = IntOf(*table, "dx_from_mouse_l", loaded.dx_from_mouse_l);
        loaded.dy_from_mouse = IntOf(*table, "dy_from_mouse", loaded.dy_from_mouse);
        loaded.dy = IntOf(*table, "dy", loaded.dy);
        loaded.in_out_time = FloatOf(*table, "in_out_time", loaded.in_out_time);
        loaded.waiting_time = FloatOf(*table, "waiting_time", loaded.waiting_time);
        loaded.sombra_diff = IntOf(*table, "sombra_diff", loaded.sombra_diff);
        loaded.font = table->GetString("font", loaded.font);
        loaded.font_size = IntOf(*table, "font_size", loaded.font_size);
    } else {
        game_log(kChannel, "No table %s: the tooltips keep their defaults", kSettingsTable);
    }
    settings_ = loaded;

    text_spec layout;
    // Half the screen wide: draw shifts the centre by a quarter of the screen, half this width, to
    // bring the box's edge beside the pointer, so the two change together.
    layout.width = static_cast<int>(screen_half_width);
    layout.height = settings_.dy;
    layout.align = kTipAlign;
    layout.font = settings_.font;
    layout.font_size = settings_.font_size;
    layout.color = kTextColor;
    text_.graphic_build(layout);
    timer_ = settings_.waiting_time;
}

void tooltip_manager::timer_step(float seconds) {
    timer_ = std::max(timer_ - seconds, 0.0f);
}

void tooltip_manager::update() {
    candidate_ = tip_text();
    if (state_ == kHidden) {
        // The text is latched only while hidden; the later states keep it, so a new candidate can
        // be told from the tip in progress.
        shown_ = candidate_;
        if (shown_.IsNotEmpty()) {
            timer_ = settings_.waiting_time;
            state_ = kWaiting;
            faded_in_ = false;
        }
        return;
    }

    const float in_out = settings_.in_out_time;
    switch (state_) {
        case kWaiting:
            // The end is tested before the countdown. With a wait of 0.5 and frames of 0.25, the
            // step that began the wait is followed by two that count down to 0, and the next one
            // starts the fade-in at alpha 0.
            if (timer_ <= 0) {
                timer_ = in_out;
                state_ = kFadingIn;
                faded_in_ = true;
                if (shown_.IsNotEmpty()) {
                    on_tip_shown();
                }
            } else {
                timer_step(game_frame_time());
            }
            break;
        case kFadingIn:
            if (timer_ <= 0) {
                state_ = kShown;
            } else {
                timer_step(game_frame_time());
            }
            break;
        case kShown:
            // Holds the full fade time ready, so a fade-out begins at alpha 1.
            timer_ = in_out;
            break;
        case kFadingOut:
            if (timer_ <= 0) {
                state_ = kHidden;
            } else {
                timer_step(game_frame_time());
            }
            break;
        default:
            break;
    }

    // A fade-out is not interrupted: pointing at the same entity again has no effect until the tip
    // is hidden, and then the full wait runs anew.
    if (state_ != kWaiting && state_ != kFadingIn && state_ != kShown) {
        return;
    }
    if (candidate_.IsEmpty() && state_ == kWaiting) {
        state_ = kHidden;  // never shown
        return;
    }
    if (candidate_.IsEmpty() || candidate_ != shown_) {
        // Fading out from where the fade-in got to keeps the alpha continuous; a tip that
        // only waited runs out its remaining wait unseen.
        if (state_ == kFadingIn) {
            // The timer counts what is left of a fade, so reversing it takes the complement: with
            // a fade time of 0.4 and 0.3 left, the alpha is 1 - 0.3 / 0.4 = 0.25; the timer
            // becomes 0.1, and 0.1 / 0.4 is 0.25 again.
            timer_ = in_out - timer_;
        } else if (state_ == kShown) {
            timer_ = in_out;
        }
        state_ = kFadingOut;
    }
}

bool tooltip_manager::drawn() const {
    // A tip the pointer left for another while it still waited fades out unseen: it never
    // faded in, and its sound never played.
    return faded_in_ && (state_ == kFadingIn || state_ == kShown || state_ == kFadingOut);
}

float tooltip_manager::alpha() const {
    if (!drawn()) {
        return 0;
    }
    const float in_out = settings_.in_out_time;
    // Without a fade time the divisions below would be by zero; the tip is fully visible instead.
    if (in_out <= 0) {
        return 1;
    }
    float a = 1;
    if (state_ == kFadingIn) {
        a = 1 - timer_ / in_out;
    } else if (state_ == kFadingOut) {
        a = timer_ / in_out;
    }
    return std::clamp(a, 0.0f, 1.0f);
}

void tooltip_manager::draw(float x, float y) {
    if (!drawn()) {
        return;
    }
    const int quarter = static_cast<int>(screen_quarter_width);
    int text_x = 0;
    if (x > screen_half_width) {
        // text_x is the box's centre. On a screen 800 wide with the pointer at 600 and an offset
        // of 10, it is 600 - 10 - 200 = 390; the box then spans 190 to 590, and the right-aligned
        // text ends 10 pixels left of the pointer.
        text_x = static_cast<int>(x) - settings_.dx_from_mouse_l - quarter;
        text_.text_set("<right>" + shown_ + "</right>");
    } else {
        text_x = static_cast<int>(x) + settings_.dx_from_mouse_r + quarter;
        text_.text_set("<left>" + shown_ + "</left>");
    }
    // Needs the text set just above, since it measures the letters. The value passed in puts the
    // line's upper edge dy_from_mouse below the pointer.
    int text_y =
        clear_line_y(text_x, static_cast<int>(y) + settings_.dy_from_mouse + settings_.dy / 2);
    keep_on_screen(text_x, text_y);

    text_.color_set(kShadowColor);
    text_.scale_set(1);
    text_.alpha_set(alpha());
    text_.draw_at(static_cast<float>(text_x), static_cast<float>(text_y));
    text_.color_set(kTextColor);
    text_.draw_at(static_cast<float>(text_x - settings_.sombra_diff),
                  static_cast<float>(text_y - settings_.sombra_diff));
}

int tooltip_manager::clear_line_y(int text_x, int text_y) const {
    const KS50::TRect letters = text_.extents_get();
    const int box_left = text_x - static_cast<int>(text_.half_width);
    const int left = box_left + letters.left;
    const int right = box_left + letters.right + settings_.sombra_diff;
    int top = text_y - static_cast<int>(text_.half_height) + letters.top - settings_.sombra_diff;
    const int height = letters.Height() + settings_.sombra_diff * 2;
    // One pass in the rectangles' order: the game screen keeps few, and none below another.
    for (const KS50::TRect& clear : keep_clear_) {
        if (left < clear.right && clear.left < right && top < clear.bottom &&
            clear.top < top + height) {
            // The centre and the top move by the same amount, so later rectangles are tested
            // against the new place. With the top at 20 and a rectangle from 10 to 50, both move
            // down by 30 and the top rests on 50, which no longer counts as an overlap.
            text_y += clear.bottom - top;
            top = clear.bottom;
        }
    }
    return text_y;
}

void tooltip_manager::keep_on_screen(int& text_x, int& text_y) const {
    // The letters as both copies cover them: the shadow where the text is drawn, the white
    // copy `sombra_diff` up and left of it.
    const KS50::TRect letters = text_.extents_get();
    const int shift = -settings_.sombra_diff;
    const int box_left = text_x - static_cast<int>(text_.half_width);
    const int box_top = text_y - static_cast<int>(text_.half_height);
    // The min and max pairs let sombra_diff have either sign: 2 gives a shift of -2 and widens the
    // left and top by 2, while -2 gives a shift of 2 and widens the right and bottom.
    const int left = box_left + letters.left + std::min(shift, 0);
    const int right = box_left + letters.right + std::max(shift, 0);
    const int top = box_top + letters.top + std::min(shift, 0);
    const int bottom = box_top + letters.bottom + std::max(shift, 0);
    const int width = static_cast<int>(screen_half_width * 2);
    const int height = static_cast<int>(screen_half_height * 2);
    text_x += ShiftInside(left, right, width);
    text_y += ShiftInside(top, bottom, height);
}

// The timer may keep an old value, because update sets it again before the next wait.
void tooltip_manager::reset() {
    state_ = kHidden;
    shown_ = TString();
    faded_in_ = false;
}

void tooltip_manager_entity::settings_load(KS50::TScript& script) {
    tooltip_manager::settings_load(script);
    std::unique_ptr<KS50::TLuaTable> table = script.GetGlobalTable(kSettingsTable);
    const TString name = table ? table->GetString("sound", TString()) : TString();
    // Emptied first, so loading again without a sound name does not leave the earlier sound in the
    // slot.
    sound_.clear();
    if (name.IsNotEmpty()) {
        sound_.load(kSoundFolder + name, false);
    }
}

TString tooltip_manager_entity::tip_text() {
    // Without a source the text is empty, and update then never leaves the hidden state.
    ent_2d* hovered = source_ != nullptr ? source_->hovered_get() : nullptr;
    return hovered != nullptr ? hovered->tooltip_get() : TString();
}

void tooltip_manager_entity::tip_anchor(float& x, float& y) {
    ent_2d* hovered = source_ != nullptr ? source_->hovered_get() : nullptr;
    x = 0;
    y = 0;
    if (hovered != nullptr) {
        hovered->pos_get(x, y);
    }
}

void tooltip_manager_entity::on_tip_shown() {
    object_sound_play(sound_);
}

std::unique_ptr<board_tooltip> board_tooltip_make(ent_container& layer, KS50::TScript& script) {
    auto made = std::make_unique<board_tooltip_of_manager>(layer);
    made->manager().settings_load(script);
    return made;
}
