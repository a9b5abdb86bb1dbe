// The frame player of frame-based animations: which frame shows, how fast and in which
// direction the frames advance (forward, backward or back and forth, once or looping), and
// whether the run has completed. The frame shown is the integral part of the position.
#pragma once

class generic_animation {
public:
    generic_animation() = default;
    virtual ~generic_animation() = default;

    void speed_set(float frames_per_second) { speed = frames_per_second; }
    // Starting clears the completed mark; stopping rewinds when autorewind is on.
    void play_set(bool play);
    // Stops on the first frame (the last one when playing backward) and marks the run complete.
    void rewind();
    // One frame's step by the game's frame time.
    void advance();
    // One step of `frame_time` seconds.
    void advance(float frame_time);

    float speed = 25;
    bool playing = true;
    // The present direction of a back-and-forth animation.
    bool reversed_now = false;
    int frames = 0;
    float position = 0;
    bool loop = false;
    bool backward = false;
    bool autorewind = false;
    bool completed = false;
    bool pingpong = false;
};
