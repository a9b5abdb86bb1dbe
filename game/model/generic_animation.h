// The frame player of frame-based animations: which frame shows, how fast and in which
// direction the frames advance, and whether the run has completed.
#pragma once

class generic_animation {
public:
    void speed_set(float frames_per_second) { speed = frames_per_second; }
    void play_set(bool play);
    // Stops and goes back to the first frame (the last one when playing backward).
    void rewind();

    float position = 0;
    int frames = 0;
    bool backward = false;
    bool completed = false;
    float speed = 0;
    bool playing = false;
};
