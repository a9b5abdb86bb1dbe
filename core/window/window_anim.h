// TWindowAnim: a window's animation task. It lives in the task list of the window's modal
// window and runs on that modal window's clock, so a window animates only while its modal
// window is on top, and stands still while that clock is paused.
#pragma once

#include "core/thread/anim_task.h"

namespace KS50 {

class TWindow;

class TWindowAnim : public TAnimTask {
public:
    explicit TWindowAnim(TWindow* window) : window_(window) {}
    // Tells the window that its task is gone.
    ~TWindowAnim() override;

    // The window's OnTaskAnimate; false (ending the task) once the window is gone.
    bool Animate() override;

    // The window is being destroyed: the task stays in its list and ends at its next step.
    void ForgetWindow() { window_ = nullptr; }

private:
    TWindow* window_;
};

}  // namespace KS50
