#include "game/windows/win_base_fx.h"

#include "core/input/event.h"
#include "core/time/app_time.h"
#include "game/model/debug_mode.h"
#include "game/model/frame_time.h"
#include "game/model/mouse_state.h"
#include "game/windows/console.h"
#include "game/windows/debug_tools.h"
#include "game/windows/key_state.h"

void* win_base_fx::Create() {
    return new win_base_fx;
}

win_base_fx::win_base_fx() = default;

win_base_fx::~win_base_fx() = default;

void win_base_fx::frame_clock_step() {
    const int now = KS50::GetAppTime();
    float seconds = 0;
    if (drawn_ && !paused_) {
        seconds = static_cast<float>(now - last_draw_) / 1000.0f;
    }
    drawn_ = true;
    last_draw_ = now;
    game_frame_time_set(seconds, paused_);
    game_raw_frame_time_set(paused_ ? 0.0f : seconds);
}

void win_base_fx::Draw() {
    frame_clock_step();
    if (paused_) {
        return;
    }
    // The window effects step here as they join.
    container_.update();
}

KS50::TPoint win_base_fx::ToScreen(const KS50::TPoint& point) const {
    KS50::TPoint screen = point;
    ClientToScreen(screen);
    return screen;
}

bool win_base_fx::OnMouseDown(const KS50::TPoint& point) {
    const KS50::TPoint at = ToScreen(point);
    mouse_state::get().left_press(at.x, at.y);
    hold_track();
    return true;
}

bool win_base_fx::OnMouseUp(const KS50::TPoint& /*point*/) {
    mouse_state::get().left_release();
    hold_track();
    return true;
}

void win_base_fx::hold_track() {
    const mouse_state& mouse = mouse_state::get();
    TrackMouse(mouse.button_down(mouse_state::kLeft) || mouse.button_down(mouse_state::kRight));
}

bool win_base_fx::OnMouseButton(const KS50::TPoint& point, int button) {
    if (button != KS50::kButtonRightDown && button != KS50::kButtonRightUp) {
        return false;
    }
    const KS50::TPoint at = ToScreen(point);
    mouse_state::get().right_button(at.x, at.y, button == KS50::kButtonRightDown);
    hold_track();
    return true;
}

bool win_base_fx::OnMouseMove(const KS50::TPoint& point) {
    const KS50::TPoint at = ToScreen(point);
    mouse_state::get().move(static_cast<float>(at.x), static_cast<float>(at.y));
    return true;
}

bool win_base_fx::OnKeyDown(int keyCode, int modifiers) {
    key_state& keys = key_state::get();
    keys.key_down(keyCode, modifiers);
    // The console's own toggle is asked at the console's level, so it works while it is open.
    if (debug_mode() && (modifiers & (KS50::kModShift | KS50::kModCtrl)) != 0 &&
        keys.key_pressed(kConsoleKey, console::kKeyLevel)) {
        toggle_console();
        return true;
    }
    return false;
}

bool win_base_fx::OnKeyUp(int keyCode) {
    key_state::get().key_up(keyCode);
    return false;
}

bool win_base_fx::OnChar(const KS50::TString& text) {
    key_state::get().text_add(text);
    return false;
}
