/*
 * Extends the framework's button with a script hook for hovering and with a picture that slides
 * between two places. For the slide, `at_off` names the side the picture is heading for: a press
 * flips it and starts the countdown, and each draw turns the remaining time into a position. The
 * slide therefore moves only while the button is being drawn.
 */
#include "game/windows/game_button.h"

#include "core/script/lua_function.h"
#include "core/script/lua_table.h"
#include "core/window/window_style.h"
#include "game/model/mouse_state.h"
#include "game/windows/section_2d.h"

namespace {

// Element 1 and 2 of the style's table {x, y}; 0 for what is missing.
void ReadPoint(const KS50::TWindowStyle& style, const char* key, float& px, float& py) {
    std::unique_ptr<KS50::TLuaTable> point = style.GetTable(key);
    px = point != nullptr ? static_cast<float>(point->GetNumberAt(1, 0)) : 0.0f;
    py = point != nullptr ? static_cast<float>(point->GetNumberAt(2, 0)) : 0.0f;
}

}  // namespace

GameButton::GameButton() = default;
GameButton::~GameButton() = default;

void GameButton::Init(KS50::TWindowStyle& style) {
    KS50::TButton::Init(style);
    hover_hook_ = style.GetFunction("command_hover");
}

bool GameButton::OnMouseHover(const KS50::TPoint& /*point*/) {
    if (hover_hook_ == nullptr) {
        return false;
    }
    hover_hook_->Call(0);
    return true;
}

bool GameButton::OnMouseMove(const KS50::TPoint& point) {
    // The base button's answer is ignored, and the move is reported as handled either way. The
    // conversion below writes into its argument, hence the copy of `point`.
    KS50::TButton::OnMouseMove(point);
    KS50::TPoint screen = point;
    ClientToScreen(screen);
    mouse_state::get().move(static_cast<float>(screen.x), static_cast<float>(screen.y));
    return true;
}

void GameButtonSlide::PostChildrenInit(KS50::TWindowStyle& style) {
    KS50::TButton::PostChildrenInit(style);
    ReadPoint(style, "on_position", on_x, on_y);
    ReadPoint(style, "off_position", off_x, off_y);
    picture.load_image(style.GetString("slide_img", ""));
    slide_time = static_cast<float>(style.GetNumber("slide_time", 0));
    slide.range_set(slide_time, 0);
    // Set before `target_get`, which reads it, so that a button already on starts with its picture
    // at the off position without sliding there.
    at_off = IsOn();
    float px = 0;
    float py = 0;
    target_get(px, py);
    picture.pos_set(px, py);
}

void GameButtonSlide::target_get(float& px, float& py) const {
    px = at_off ? off_x : on_x;
    py = at_off ? off_y : on_y;
}

bool GameButtonSlide::OnMouseDown(const KS50::TPoint& point) {
    // Flipped before anything asks for the target, so both the slide and the immediate placement
    // below head for the new side.
    at_off = !at_off;
    slide.start();
    if (slide_time <= 0) {
        // A slide of no time would never run, and the picture would stay at the old side.
        float px = 0;
        float py = 0;
        target_get(px, py);
        picture.pos_set(px, py);
    }
    return KS50::TButton::OnMouseDown(point);
}

void GameButtonSlide::slide_step() {
    slide.tick();
    float to_x = 0;
    float to_y = 0;
    target_get(to_x, to_y);
    if (slide.take_expired()) {
        // The step that ends the slide lands on the target itself, not a frame short of it.
        picture.pos_set(to_x, to_y);
        return;
    }
    if (!slide.running() || slide_time <= 0) {
        return;
    }
    const float from_x = at_off ? on_x : off_x;
    const float from_y = at_off ? on_y : off_y;
    // The share of the slide still to go, which weights the starting point. With a `slide_time` of
    // 0.5 and 0.2 remaining, f is 0.4: going from x 10 to x 110 gives 4 + 66 = 70.
    const float f = slide.remaining / slide_time;
    picture.pos_set(f * from_x + (1 - f) * to_x, f * from_y + (1 - f) * to_y);
}

void GameButtonSlide::PostDraw() {
    KS50::TWindow::PostDraw();
    // Stepped before the drawing, so the picture appears at this frame's position.
    slide_step();
    in_2d_section([this] { picture.draw(); });
}
