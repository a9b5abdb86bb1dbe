/*
 * Carries out the per-window steps of walks over a window's children. A Visit that returns false
 * ends the child list being walked; those that go deeper call ForEachChild again on the visited
 * window. Passing *this down lets one visitor gather results across levels.
 */
#include "core/window/window_spider.h"

#include <algorithm>

#include "core/window/button.h"
#include "core/window/modal_window.h"
#include "core/window/window.h"
#include "core/window/window_manager.h"

namespace KS50 {

bool ChildrenDelete::Visit(TWindow* window) {
    // Must come first: after the delete below, the pointer may no longer be handed to the parent.
    parent_->OrphanChild(window);
    if (manager_ != nullptr) {
        manager_->SafeDestroyWindow(window);
    } else {
        // Without a window manager nothing would ever delete it.
        delete window;
    }
    return true;
}

bool GetLargest::Visit(TWindow* window) {
    width = std::max(width, window->GetRect().right);
    height = std::max(height, window->GetRect().bottom);
    return true;
}

bool TLeaveSpider::Visit(TWindow* window) {
    if (modal_->HasMouseWindow(window)) {
        window->OnMouseLeave();
    }
    window->ForEachChild(*this, false);
    return true;
}

bool TModalPoppedSpider::Visit(TWindow* window) {
    TModalPoppedSpider children;
    window->ForEachChild(children, false);
    window->OnModalPopped();
    return true;
}

bool FindDefault::Visit(TWindow* window) {
    if (window->IsKindOf(TButton::ClassId())) {
        auto* button = static_cast<TButton*>(window);
        const bool active = button->IsActive();
        if (active && button->HasFlags(kWindowDefaultButton)) {
            defaultButton = button;
        }
        if (active && button->HasFlags(kWindowCancelButton)) {
            cancelButton = button;
        }
        if (defaultButton != nullptr && cancelButton != nullptr) {
            // Ends this child list only. The nested call below ignores how its walk ended, so
            // outer lists go on and may replace either button.
            return false;
        }
    }
    window->ForEachChild(*this, false);
    return true;
}

}  // namespace KS50

namespace KS50 {

bool TWindowClearFlags::Visit(TWindow* window) {
    // The mask names the bits to keep: flags 7 with mask 5 leave 5.
    window->SetFlags(window->GetFlags() & mask_);
    if (recursive_) {
        window->ForEachChild(*this, false);
    }
    return true;
}

bool TRadioButtonSpider::Visit(TWindow* window) {
    const bool beginsGroup = window->HasFlags(kWindowBeginGroup);
    if (pass_ == 0) {
        if (beginsGroup) {
            groupStart_ = window;
        }
        // Stopping after the flag check lets the button begin its own group. With children A
        // (begins group), B, C, D (begins group) and button C, groupStart_ is A; the second pass
        // switches off A and B and stops at D.
        return window != button_;
    }
    if (!started_) {
        started_ = window == groupStart_;
        if (!started_) {
            return true;
        }
    } else if (beginsGroup) {
        return false;  // the next group begins
    }
    if (window != button_) {
        if (TButton* other = CastToButton(window)) {
            other->SetToggleState(false);
        }
    }
    return true;
}

}  // namespace KS50
