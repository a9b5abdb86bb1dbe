/*
 * Builds a set of callbacks that look a window up by name afresh on each call, so no window
 * pointer is kept between calls. They share one lookup, which starts at the root window, and a
 * missing manager, root or window makes each of them answer false.
 */
#include "platform/script_window_probe.h"

#include "core/window/modal_window.h"
#include "core/window/window.h"
#include "core/window/window_manager.h"

namespace KS50 {

namespace {

TWindow* FindNamed(const std::string& name) {
    TWindowManager* manager = TWindowManager::Get();
    TWindow* root = manager != nullptr ? manager->GetRootWindow() : nullptr;
    return root != nullptr ? root->FindChild(TString(name.c_str()), -1) : nullptr;
}

}  // namespace

port::WindowProbe MakeScriptWindowProbe(TGameToWindow toWindow) {
    port::WindowProbe probe;
    probe.exists = [](const std::string& name) { return FindNamed(name) != nullptr; };
    // Enabled for the player: it takes input, and no modal window covers it.
    probe.enabled = [](const std::string& name) {
        TWindow* window = FindNamed(name);
        TWindowManager* manager = TWindowManager::Get();
        return window != nullptr && manager != nullptr && window->IsActive() &&
               window->GetOwnModal() == manager->GetTopModal();
    };
    probe.centre = [toWindow](const std::string& name, int* x, int* y) {
        TWindow* window = FindNamed(name);
        if (window == nullptr) {
            return false;
        }
        const TRect rect = window->GetScreenRect();
        // The midpoint is in whole numbers: left 10 and right 21 give 15. For a missing window, x
        // and y stay unwritten.
        toWindow((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, x, y);
        return true;
    };
    return probe;
}

}  // namespace KS50
