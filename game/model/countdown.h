// A timer that runs down with the game's frame time and reports its expiry once: story pages,
// cool-downs and idle timers embed one. Each start draws a fresh duration around the base.
#pragma once

class countdown {
public:
    // Stops without reporting.
    void reset();
    // A start lasts `base` seconds give or take half of `extra`.
    void range_set(float base_seconds, float extra_seconds);
    void start();
    // Runs down by the game's frame time.
    void tick();
    // Runs down by `frame_time` seconds; the tick that reaches 0 marks the expiry.
    void tick(float frame_time);
    bool running() const { return remaining > 0; }
    // True once per expiry.
    bool take_expired();
    // The share of the last drawn duration still to run; 0 before any start.
    float fraction_left() const;

    float remaining = 0;
    float base = 0;
    float extra = 0;
    float total = 0;
    bool expired = false;
};
