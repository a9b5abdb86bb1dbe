// The drag controller's gesture: press and hold past 12 pixels drags until the release, and a
// click picks up for the next click to drop. Both detectors watch every frame; the one that
// starts the gesture is followed until it is over (the click wins when both start together).
#pragma once

#include "game/model/dragging.h"
#include "game/model/dragging_clicking.h"

class dragging_smart : public dragging_base {
public:
    // A press must move strictly more than this many pixels on one axis to be a drag.
    static constexpr int kPressThreshold = 12;

    void reset() override;
    void detect() override;

    dragging press{kPressThreshold};
    dragging_clicking click;
    // The gesture under way is the press-and-hold one.
    bool follows_press = false;
};
