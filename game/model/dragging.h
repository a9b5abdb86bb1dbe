// The gesture detectors that tell, frame by frame, whether the player is dragging: they read
// the process-wide pointer record and keep where the gesture began and how far the pointer has
// gone since. `dragging` is the press-and-hold gesture: the left button held and the pointer
// moved further than a threshold. The scene's simple drags and the travel map use it alone;
// the drag controller combines it with the click-to-pick-up gesture (`dragging_smart`).
#pragma once

class dragging_base {
public:
    dragging_base() = default;
    virtual ~dragging_base() = default;

    // Idle again: not dragging, ended, not cancelled, no offset.
    virtual void reset();
    // One frame of detection from the pointer record.
    virtual void detect() = 0;

    // Where the gesture began.
    float start_x = 0;
    float start_y = 0;
    // The pointer's offset from the start while dragging.
    float dx = 0;
    float dy = 0;
    // The gesture is under way. (Named so that it never clashes with the class `dragging`.)
    bool in_drag = false;
    // The gesture is over, or none has begun.
    bool ended = true;
    // The right button broke it off in this frame.
    bool cancelled = false;
};

class dragging : public dragging_base {
public:
    // The pointer must move strictly more than the threshold, in pixels on either axis, away
    // from where the left button went down before a drag begins; a smaller move is a click.
    explicit dragging(int threshold_pixels = 1) : threshold(threshold_pixels) {}

    void reset() override;
    void detect() override;

    // The left button is down and a start point is taken.
    bool armed = false;
    int threshold = 1;
};
