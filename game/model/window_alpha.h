// The alpha fades of the game's windows reach every window they fade through this: only the
// framework's image, text (and text-edit) and slider windows have an alpha to set.
#pragma once

namespace KS50 {
class TWindow;
}

// Gives the alpha to the first of image, text, text edit and slider that the window is (a
// slider passes it on to its knob); false, with nothing changed, for any other window.
bool window_alpha_set(KS50::TWindow* window, float alpha);
