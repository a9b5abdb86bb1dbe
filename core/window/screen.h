// TScreen: the root screen, the modal window at the bottom of the modal stack that fills the
// display. The platform makes it the first time a display mode is set and resizes it on
// every later change.
#pragma once

#include "core/render/color.h"
#include "core/window/modal_window.h"

namespace KS50 {

class TScreen : public TModalWindow {
public:
    static constexpr const char* kName = "_screen_";

    static void* ClassIdFunction();
    static TWindowClassId ClassId() { return &TScreen::ClassIdFunction; }

    TScreen();

    const char* GetClassName() const override { return "TScreen"; }
    // Clears the viewport to the screen's colour (unless told never to, or to clear only while
    // it is the top modal window and it is not).
    void Draw() override;
    bool IsKindOf(TWindowClassId classId) const override {
        return classId == ClassId() || TModalWindow::IsKindOf(classId);
    }
    bool IsA(TWindowClassId classId) const override { return IsKindOf(classId); }

    void SetClearAlways(bool on) { clearAlways_ = on; }
    bool GetClearAlways() const { return clearAlways_; }
    void SetNeverClear(bool on) { neverClear_ = on; }
    bool GetNeverClear() const { return neverClear_; }
    // The colour the display is cleared to.
    TColor GetColor() const { return clearColour_; }
    void SetColor(const TColor& colour) { clearColour_ = colour; }

private:
    bool clearAlways_ = true;
    bool neverClear_ = false;
    TColor clearColour_{0.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace KS50
