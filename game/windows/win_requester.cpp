/*
 * Gives the requesters their pointer handling and keyboard input, and holds the two shared set-up
 * records. Opening swaps the game's pointer for the system's and the destructor undoes that. In
 * the edit requester, keys and characters end in a button's command, in a displayed reason or in
 * false for input not taken.
 */
#include "game/windows/win_requester.h"

#include "core/window/button.h"
#include "core/window/platform_services.h"
#include "core/text/format.h"
#include "core/window/text_control.h"
#include "core/window/text_edit.h"
#include "core/window/window_manager.h"
#include "game/flow/cursor_manager.h"
#include "game/model/game_string.h"

win_req_base::~win_req_base() {
    // Undoes only this requester's own hiding; over a pause screen the flag stays false and the
    // pointer stays as the pause left it.
    if (took_pointer_) {
        cursor_manager::get().restore_cursor(false);
    }
}

void win_req_base::after_post_children_init() {
    win_base_fx::after_post_children_init();
    cursor_manager& cursor = cursor_manager::get();
    // A pause screen beneath has hidden it already, and brings it back itself.
    if (cursor.current() != cursor_manager::kNoPointer) {
        cursor.restore_cursor(true);
        took_pointer_ = true;
    }
    cursor.system_pointer_show();
}

void win_req_base::title_set(const KS50::TString& text) {
    text_set_child(kTitle, text);
}

bool win_req_edit::button_run(const char* button_name) {
    KS50::TButton* button = find_child_as<KS50::TButton>(button_name);
    if (button == nullptr) {
        return false;
    }
    button->RunCommand();
    return true;
}

bool win_req_edit::OnKeyDown(int keyCode, int /*modifiers*/) {
    return keyCode == kEnterKey && button_run(kConfirmButton);
}

bool win_req_edit::OnChar(const KS50::TString& text) {
    constexpr KS50::TCodePoint kFirstPrintable = 32;
    constexpr KS50::TCodePoint kDelete = 127;
    const KS50::TCodePoint character = text.CharAt(0);
    if (character == kEscapeChar) {
        return button_run(kCancelButton);
    }
    if (character < kFirstPrintable || character == kDelete) {
        return false;
    }
    KS50::TWindowManager* manager = KS50::TWindowManager::Get();
    KS50::TWindow* focus = manager != nullptr ? manager->GetFocus() : nullptr;
    KS50::TWindow* above = focus;
    // Climbs from the focus towards the root. It stops at this requester when the focus lies
    // inside it, and ends at null otherwise, also without a manager or a focus; so a non-null
    // result means focus is non-null below.
    while (above != nullptr && above != this) {
        above = above->GetParent();
    }
    if (above == nullptr || !focus->IsKindOf(KS50::TTextEdit::ClassId())) {
        return false;
    }
    const auto* field = static_cast<KS50::TTextEdit*>(focus);
    const unsigned length = static_cast<unsigned>(field->GetText().Length());
    // Fullness is tested first: with a maximum of 12, a field holding 12 characters reports the
    // length and one holding 11 reports the letter.
    const KS50::TString reason =
        length >= field->GetMaxLength()
            ? game_string("name_req_too_long", KS50::Format("%u", field->GetMaxLength()))
            : game_string("name_req_bad_letter");
    text_set_child(kReason, reason);
    return true;
}

void debug_fatal_req::req_run() {
    if (KS50::TPlatformServices* platform = KS50::TPlatformServices::Get()) {
        platform->PostQuit(kExitCode);
    }
}

debug_fatal_req& fatal_requester() {
    // Built on the first call and shared by every caller after that, so a title or body set
    // through one reference shows through all.
    static debug_fatal_req record;
    return record;
}

req_info_setup& info_requester() {
    static req_info_setup record;
    return record;
}
