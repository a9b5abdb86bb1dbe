#include "core/window/screen.h"

#include "core/render/renderer.h"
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
    if (neverClear_ || renderer == nullptr) {
        return;
    }
    TWindowManager* windows = TWindowManager::Get();
    const bool onTop = windows != nullptr && windows->GetTopModal() == this;
    if (clearAlways_ || onTop) {
        // FillRect takes the rectangle relative to the viewport.
        const TRect viewport = renderer->GetViewport();
        renderer->FillRect(TRect(0, 0, viewport.Width(), viewport.Height()), clearColour_, nullptr);
    }
}

}  // namespace KS50
