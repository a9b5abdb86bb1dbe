/*
 * Each framework initialisation step runs first and its hook last, so a hook works on a finished
 * step. The setters look the name up afresh on each call and keep no pointer; enabling and showing
 * share one flag helper.
 */
#include "game/windows/win_base.h"

#include "core/window/text_control.h"
#include "game/model/window_alpha.h"
#include "game/windows/win_resizable.h"

void win_base::Init(KS50::TWindowStyle& style) {
    KS50::TWindow::Init(style);
    after_init();
}

void win_base::PostChildrenInit(KS50::TWindowStyle& style) {
    KS50::TWindow::PostChildrenInit(style);
    after_post_children_init();
}

void win_base::flag_child(const KS50::TString& name, std::uint32_t flag, bool on) {
    if (KS50::TWindow* child = find_child_as<KS50::TWindow>(name)) {
        // Flags 0b101 with flag 0b100 turned off become 0b001: the other bits keep their state.
        child->SetFlags(on ? child->GetFlags() | flag : child->GetFlags() & ~flag);
    }
}

void win_base::enable_child(const KS50::TString& name, bool on) {
    flag_child(name, KS50::kWindowEnabled, on);
}

void win_base::show_child(const KS50::TString& name, bool on) {
    flag_child(name, KS50::kWindowVisible, on);
}

void win_base::text_set_child(const KS50::TString& name, const KS50::TString& text) {
    if (KS50::TText* child = find_child_as<KS50::TText>(name)) {
        child->SetText(text);
    }
}

void win_base::alpha_set_child(const KS50::TString& name, float alpha) {
    KS50::TWindow* child = FindChild(name, -1);
    // The second setter is tried only when the first returns false.
    if (!window_alpha_set(child, alpha)) {
        resizable_alpha_set(child, alpha);
    }
}
