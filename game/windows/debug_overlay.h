// The window that shows the debug tools of developer runs over every other window: the
// console and the menu bar, drawn last; a left press on the bar (or on an open column) goes to
// the bar and no further. The window manager owns it; it only looks at the tools, which
// outlive it.
#pragma once

#include "core/window/window.h"

class debug_overlay : public KS50::TWindow {
public:
    debug_overlay();

    const char* GetClassName() const override { return "debug_overlay"; }
    void Draw() override;
    bool OnMouseDown(const KS50::TPoint& point) override;
};

// Puts a new overlay over the window manager's windows; nothing without a window manager.
void debug_overlay_add();
