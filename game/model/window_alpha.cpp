/*
 * Sets a window's alpha by testing its class id and casting it down to the control class that has
 * the setter.
 */
#include "game/model/window_alpha.h"

#include "core/window/image_control.h"
#include "core/window/slider.h"
#include "core/window/text_control.h"
#include "core/window/text_edit.h"

bool window_alpha_set(KS50::TWindow* window, float alpha) {
    if (window == nullptr) {
        return false;
    }
    // The casts are unchecked, so each one must stay behind the test for its own class.
    if (window->IsKindOf(KS50::TImage::ClassId())) {
        static_cast<KS50::TImage*>(window)->SetAlpha(alpha);
    } else if (window->IsKindOf(KS50::TText::ClassId()) ||
               window->IsKindOf(KS50::TTextEdit::ClassId())) {
        // A text edit is a text window: the text's setter serves both.
        static_cast<KS50::TText*>(window)->SetAlpha(alpha);
    } else if (window->IsKindOf(KS50::TSlider::ClassId())) {
        static_cast<KS50::TSlider*>(window)->SetAlpha(alpha);
    } else {
        return false;
    }
    return true;
}
