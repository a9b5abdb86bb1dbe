// TButton: a window that runs a command when pressed: it posts a button-press message named
// after itself and, as a close button, closes its modal window.
#pragma once

#include "core/window/layered_window.h"

namespace KS50 {

class TButton : public TLayeredWindow {
public:
    static void* Create();
    static TWindowClassId ClassId() { return &TButton::Create; }

    const char* GetClassName() const override { return "TButton"; }
    bool IsKindOf(TWindowClassId classId) const override {
        return classId == ClassId() || TLayeredWindow::IsKindOf(classId);
    }
    bool IsA(TWindowClassId classId) const override { return IsKindOf(classId); }

    // Runs the command; true when the button's modal window is still on top afterwards.
    virtual bool Press();
    // Posts the button's messages; true when the command took the button out of the window
    // tree.
    bool RunCommand();
};

}  // namespace KS50
