#include "core/window/screen.h"

#include "core/render/renderer.h"
#include "core/render/texture.h"
#include "core/window/window_manager.h"

namespace KS50 {

void* TScreen::ClassIdFunction() {
    return reinterpret_cast<void*>(&ClassIdFunction);
}

TScreen::TScreen() {
    AddFixedFlags(kWindowOpaque | kWindowSpareFlag);
    SetName(kName);
}

void TScreen::Draw() {
    TRenderer* renderer = TRenderer::Get();
    if (renderer == nullptr) {
        return;
    }
    TWindowManager* windows = TWindowManager::Get();
    const bool onTop = windows != nullptr && windows->GetTopModal() == this;
    if (!neverClear_ && (clearAlways_ || onTop)) {
        // FillRect takes the rectangle relative to the viewport.
        const TRect viewport = renderer->GetViewport();
        renderer->FillRect(TRect(0, 0, viewport.Width(), viewport.Height()), clearColour_, nullptr);
    }
    // The overlay (a picture frozen over the whole screen) shows whether or not the screen
    // clears: a game that never clears still wants it.
    if (windows != nullptr && windows->GetScreenOverlay() != nullptr) {
        const bool began = !renderer->IsIn2d() && renderer->Begin2d();
        windows->GetScreenOverlay()->Draw(TDrawParams(TVec2(0, 0), 1.0f, 1.0f, kDrawHotSpot));
        if (began) {
            renderer->End2d();
        }
    }
}

}  // namespace KS50
