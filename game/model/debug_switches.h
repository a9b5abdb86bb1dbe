// The developer switches of debug runs: the outline drawn around every active scene object
// and the pointer label. They change only through their toggles (and tests).
#pragma once

struct debug_switches {
    bool console_visible = false;
    bool bbox = false;
    bool pointer_overlay = false;

    static debug_switches& get();
};

// Flips the outline of the scene's active objects.
void toggle_debug_bbox();
