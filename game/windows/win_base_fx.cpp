#include "game/windows/win_base_fx.h"

#include "core/input/event.h"
#include "core/script/lua_table.h"
#include "core/thread/anim_task.h"
#include "core/time/app_time.h"
#include "core/window/window_manager.h"
#include "core/window/window_style.h"
#include "game/model/debug_mode.h"
#include "game/model/debug_switches.h"
#include "game/model/frame_time.h"
#include "game/model/game_log.h"
#include "game/model/mouse_state.h"
#include "game/windows/console.h"
#include "game/windows/debug_tools.h"
#include "game/windows/key_state.h"
#include "game/windows/win_effect.h"

namespace {
constexpr int kPointerOverlayKey = 'P';
}  // namespace

win_base_fx::win_base_fx() = default;

// The effects go first (declared after the dispatcher), then the dispatcher.
win_base_fx::~win_base_fx() = default;

void win_base_fx::Init(KS50::TWindowStyle& style) {
    win_base::Init(style);
    last_tick_ = static_cast<unsigned>(KS50::GetAppTime());
    ticked_ = true;
    paused_ = false;
    refresh_time_ = style.GetInt("refresh_time", kDefaultRefreshTime);
    StartAnimation(refresh_time_, KS50::TAnimTask::kModeFromNow);
    effects_make(style);
}

void win_base_fx::effects_make(KS50::TWindowStyle& style) {
    std::unique_ptr<KS50::TLuaTable> list = style.GetTable("effects");
    win_fx_dispenser* dispenser = win_fx_dispenser_get();
    if (list == nullptr || dispenser == nullptr) {
        return;
    }
    for (int i = 1;; ++i) {
        std::unique_ptr<KS50::TLuaTable> entry = list->GetTableAt(i);
        if (entry == nullptr) {
            break;
        }
        const KS50::TString type = entry->GetString("type", "");
        std::unique_ptr<win_effect> effect = dispenser->fx_create(type);
        if (effect == nullptr) {
            // A misspelt type would otherwise just leave the window plain.
            game_log("win_fx", "Unknown effect type '%s' in %s", type.CStr(),
                     KS50::ScriptPosition(style.GetState()).CStr());
            continue;
        }
        effect->fx_init(*entry, *this);
        effects_.push_back(std::move(effect));
    }
}

void win_base_fx::frame_clock_step() {
    const unsigned now = static_cast<unsigned>(KS50::GetAppTime());
    // Unsigned, so a clock that wraps still gives the short step.
    const float seconds = ticked_ ? static_cast<float>(now - last_tick_) / 1000.0f : 0.0f;
    ticked_ = true;
    last_tick_ = now;
    game_raw_frame_time_set(paused_ ? 0.0f : seconds);
    frame_time_ = game_frame_time_of(seconds, paused_);
    game_frame_time_set(seconds, paused_);
}

void win_base_fx::Draw() {
    win_base::Draw();
    frame_clock_step();
    if (paused_) {
        return;
    }
    for (const auto& effect : effects_) {
        effect->fx_draw();
    }
    // A dispatcher nobody registered entities in leaves the pending press alone: a window
    // drawn before the one whose entities the press is for must not take it.
    if (container_.layer_count() > 0) {
        container_.update();
    }
}

void win_base_fx::PostDraw() {
    win_base::PostDraw();
    if (paused_) {
        return;
    }
    for (const auto& effect : effects_) {
        effect->fx_post_draw();
    }
}

bool win_base_fx::OnTaskAnimate() {
    KS50::InvalidateScreen();
    return true;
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

bool win_base_fx::OnMouseLeave() {
    // A modal window came over this one while a button was held here: the button comes up over
    // that window, so this one never hears it. Let go of it now, or the scene would take the
    // pointer's next moves for a drag.
    KS50::TWindowManager* manager = KS50::TWindowManager::Get();
    if (manager != nullptr && manager->GetTopModal() != GetModalParent()) {
        mouse_state& mouse = mouse_state::get();
        mouse.left_release();
        mouse.right_button(0, 0, false);
        TrackMouse(false);
    }
    return win_base::OnMouseLeave();
}

bool win_base_fx::OnMouseButton(const KS50::TPoint& point, int button) {
    if (button == KS50::kButtonRightDown || button == KS50::kButtonRightUp) {
        const KS50::TPoint at = ToScreen(point);
        mouse_state::get().right_button(at.x, at.y, button == KS50::kButtonRightDown);
        hold_track();
    }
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
        keys.key_take(kConsoleKey, console::kKeyLevel)) {
        toggle_console();
        return true;
    }
    // Ctrl+P shows or hides the pointer's coordinates over the game window.
    if (debug_mode() && (modifiers & KS50::kModCtrl) != 0 && keys.key_take(kPointerOverlayKey, 0)) {
        debug_switches::get().pointer_overlay = !debug_switches::get().pointer_overlay;
        return true;
    }
    return false;
}

bool win_base_fx::OnKeyUp(int keyCode) {
    key_state::get().key_up(keyCode);
    return true;
}

bool win_base_fx::OnChar(const KS50::TString& text) {
    key_state::get().text_add(text);
    return false;
}
