// TLayeredWindow: a window whose children are arranged in layers, one of which is shown at a
// time; the base of buttons.
#pragma once

#include "core/window/window.h"

namespace KS50 {

class TLayeredWindow : public TWindow {
public:
    // Not creatable from a description: the id returns its own address.
    static void* ClassIdFunction();
    static TWindowClassId ClassId() { return &TLayeredWindow::ClassIdFunction; }

    const char* GetClassName() const override { return "TLayeredWindow"; }
    bool IsKindOf(TWindowClassId classId) const override {
        return classId == ClassId() || TWindow::IsKindOf(classId);
    }
    bool IsA(TWindowClassId classId) const override { return IsKindOf(classId); }
};

}  // namespace KS50
