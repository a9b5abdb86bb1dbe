/*
 * Steps a window's animation and unlinks the task at its destruction.
 */
#include "core/window/window_anim.h"

#include "core/window/window.h"

namespace KS50 {

TWindowAnim::~TWindowAnim() {
    if (window_ != nullptr) {
        // Leaves a newer task's pointer alone.
        window_->ForgetAnim(this);
    }
}

bool TWindowAnim::Animate() {
    return window_ != nullptr && window_->OnTaskAnimate();
}

}  // namespace KS50
