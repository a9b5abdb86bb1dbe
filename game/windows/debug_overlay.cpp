/*
 * Draws the developer tools over the game and claims the presses meant for their menu bar. The
 * tools are looked up afresh on each draw and press, so no pointer to them is kept and either may
 * be absent.
 */
#include "game/windows/debug_overlay.h"

#include "core/render/renderer.h"
#include "core/window/window_manager.h"
#include "game/windows/console.h"
#include "game/windows/debug_tools.h"
#include "game/windows/menu_ent.h"

namespace {
constexpr int kGameWidth = 1024;
constexpr int kGameHeight = 768;
}  // namespace

debug_overlay::debug_overlay() {
    SetName("debug_overlay");
    SetSize(kGameWidth, kGameHeight);
    SetFlags(GetFlags() | KS50::kWindowEnabled | KS50::kWindowVisible);
}

void debug_overlay::Draw() {
    debug_tools_state& tools = debug_tools();
    if (tools.debug_console == nullptr && tools.menu_bar == nullptr) {
        return;
    }
    KS50::TRenderer* renderer = KS50::TRenderer::Get();
    // The order of the tests keeps Begin2d from being called without a renderer or inside a
    // section already open.
    KS50::T2dScope section(renderer != nullptr && !renderer->IsIn2d() && renderer->Begin2d());
    if (tools.debug_console != nullptr) {
        tools.debug_console->draw();
    }
    if (tools.menu_bar != nullptr) {
        tools.menu_bar->draw();
    }
    section.End();
}

bool debug_overlay::OnMouseDown(const KS50::TPoint& point) {
    menu_ent* bar = debug_tools().menu_bar.get();
    // With the columns closed only presses above `kBarHeight` are taken; with one open, a press at
    // any height goes to the bar.
    if (bar == nullptr || !bar->clickable ||
        (point.y >= menu_ent::kBarHeight && !bar->any_open())) {
        return false;
    }
    bar->click(static_cast<float>(point.x), static_cast<float>(point.y));
    return true;
}

void debug_overlay_add() {
    if (KS50::TWindowManager* windows = KS50::TWindowManager::Get()) {
        windows->AddOverlayWindow(new debug_overlay);
    }
}
