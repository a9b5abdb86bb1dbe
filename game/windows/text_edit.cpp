/*
 * Adds to the framework's text field an initial text that the first click or key wipes, a sound
 * for an accepted character and a window that follows whether the field holds text. FilterEdit
 * runs before a change is applied, so UpdateEnableWindow works from the present length plus the
 * change to come.
 */
#include "game/windows/text_edit.h"

#include "core/sound/sound.h"
#include "core/text/format.h"
#include "core/window/modal_window.h"
#include "core/window/window_manager.h"
#include "core/window/window_style.h"
#include "game/model/random_helpers.h"

using KS50::TString;

void text_edit::Init(KS50::TWindowStyle& style) {
    cleared = !style.GetBool("clear_initial", false);
    enable_window = style.GetString("enable_window", TString());
    sound_base = style.GetString("sound_file", TString());
    sound_count = style.GetInt("max_sounds", 1);
    KS50::TTextEdit::Init(style);
}

void text_edit::ClearInitial() {
    cleared = true;
    SetText(TString());
}

bool text_edit::OnMouseUp(const KS50::TPoint& point) {
    if (!cleared) {
        ClearInitial();
        return true;
    }
    return KS50::TText::OnMouseUp(point);
}

void text_edit::PlayKeySound() {
    if (sound_base.IsEmpty()) {
        return;
    }
    // File numbers start at 1: with the base "key", a draw of 2 loads "key3.ogg". A sound that
    // does not load is skipped and typing goes on.
    const int n = random_below(sound_count) + 1;
    last_sound = KS50::LoadSound(KS50::Format("%s%i.ogg", sound_base.CStr(), n), false);
    if (last_sound != nullptr) {
        last_sound->Play(false, 0.0f);
    }
}

bool text_edit::FilterEdit(int kind, KS50::TCodePoint character) {
    if (!cleared) {
        ClearInitial();
        if (kind == kEditMove) {
            // The cursor stood inside the text just emptied: moving it or deleting before it
            // would reach outside the empty text. Clearing was this key's edit.
            UpdateEnableWindow(0);
            return false;
        }
    }
    int change = 0;
    if (kind != kEditInsert) {
        if (!KS50::TTextEdit::FilterEdit(kind, character)) {
            return false;
        }
        // Of the edits that insert nothing, only a backspace counts as a change of length; the
        // others are accepted with the window left as it is.
        if (kind != kEditMove || character != kBackspace) {
            return true;
        }
        change = -1;
    } else {
        if (!KS50::TTextEdit::FilterEdit(kind, character)) {
            return false;
        }
        PlayKeySound();
        change = 1;
    }
    UpdateEnableWindow(change);
    return true;
}

void text_edit::UpdateEnableWindow(int change) {
    if (enable_window.IsEmpty()) {
        return;
    }
    // Without a dialog above the field there is no window of the same dialog to find.
    KS50::TModalWindow* modal = GetModalParent();
    KS50::TWindow* target = modal != nullptr ? modal->FindChild(enable_window, -1) : nullptr;
    if (target == nullptr) {
        return;
    }
    const std::uint32_t others = target->GetFlags() & ~KS50::kWindowVisible;
    // The text is still the old one here. Backspace on a single character gives 1 - 1 = 0 and
    // hides the window; the first character typed gives 0 + 1 = 1 and shows it.
    target->SetFlags(GetText().Length() + change > 0 ? others | KS50::kWindowVisible : others);
    if (KS50::TWindowManager* manager = KS50::TWindowManager::Get()) {
        manager->Invalidate();
    }
}
