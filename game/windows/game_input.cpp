/*
 * Sorts one framework event by kind into the shared key and mouse states, which other code reads
 * later. Its result tells the caller whether the event ends here: true comes back only for the
 * console shortcut and for a press the debug menu bar takes, so recorded input is otherwise still
 * passed on.
 */
#include "game/windows/game_input.h"

#include "core/input/event.h"
#include "core/text/string.h"
#include "game/model/debug_mode.h"
#include "game/model/mouse_state.h"
#include "game/windows/console.h"
#include "game/windows/debug_tools.h"
#include "game/windows/key_state.h"
#include "game/windows/menu_ent.h"

bool game_input_event(const KS50::TEvent& event) {
    key_state& keys = key_state::get();
    mouse_state& mouse = mouse_state::get();
    switch (event.kind) {
        case KS50::kEventKeyDown:
            keys.key_event(event.detail, true);
            // The key is recorded first, because the shortcut then takes that hit back out. The
            // modifier test comes before the take, so a plain press stays available to other
            // readers.
            if (debug_mode() && (event.modifiers & (KS50::kModShift | KS50::kModCtrl)) != 0 &&
                keys.key_hit_take(kConsoleKey, console::kKeyLevel)) {
                toggle_console();
                return true;
            }
            return false;
        case KS50::kEventKeyUp:
            keys.key_event(event.detail, false);
            return false;
        case KS50::kEventChar:
            // Zero or negative codes are dropped before the cast to a code point.
            if (event.detail > 0) {
                keys.text_add(KS50::TString(static_cast<KS50::TCodePoint>(event.detail)));
            }
            return false;
        case KS50::kEventMouseMove:
            mouse.move(static_cast<float>(event.x), static_cast<float>(event.y));
            return false;
        case KS50::kEventLeftButtonDown: {
            mouse.move(static_cast<float>(event.x), static_cast<float>(event.y));
            mouse.button_set(mouse_state::kLeft, true);
            menu_ent* bar = debug_tools().menu_bar.get();
            // With a menu open, a press at any height goes to the bar; otherwise only one above
            // its lower edge does. The button is already recorded as down either way.
            if (bar != nullptr && bar->clickable &&
                (event.y < menu_ent::kBarHeight || bar->any_open())) {
                bar->click(static_cast<float>(event.x), static_cast<float>(event.y));
                return true;
            }
            return false;
        }
        case KS50::kEventLeftButtonUp:
            mouse.button_set(mouse_state::kLeft, false);
            return false;
        case KS50::kEventMouseButton:
            if (event.detail == KS50::kButtonRightDown || event.detail == KS50::kButtonRightUp) {
                mouse.button_set(mouse_state::kRight, event.detail == KS50::kButtonRightDown);
            }
            return false;
        default:
            return false;
    }
}
