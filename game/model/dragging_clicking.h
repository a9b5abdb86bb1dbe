// The click-to-pick-up gesture: a left click (press and release) picks up and the next left
// press drops. The drop press only marks the gesture ended; it stays dragging until its owner
// resets it (an accepted drop) or the right button breaks it off, so that a refused drop can
// pick the same thing up again at the next frame.
#pragma once

#include "game/model/dragging.h"

class dragging_clicking : public dragging_base {
public:
    void reset() override;
    void detect() override;

    // Whether the left button (without the right) was down at the previous frame. It starts
    // set, so a button already held when the detector is made is not taken for a new press.
    bool press_latch = true;
    // A press came while idle; its release starts the drag.
    bool picked = false;
};
