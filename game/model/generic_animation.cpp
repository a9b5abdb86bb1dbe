/*
 * Moves a fractional frame position by speed times frame time and decides what happens when it
 * leaves the range from 0 up to the frame count: wrap, bounce, rewind or stop.
 */
#include "game/model/generic_animation.h"

#include "game/model/frame_time.h"
#include "game/model/math_functions.h"

void generic_animation::play_set(bool play) {
    playing = play;
    if (play) {
        completed = false;
    } else if (autorewind) {
        rewind();
    }
}

void generic_animation::rewind() {
    position = backward && frames > 0 ? static_cast<float>(frames - 1) : 0.0f;
    completed = true;
    playing = false;
    reversed_now = backward;
}

void generic_animation::advance() {
    advance(game_frame_time());
}

void generic_animation::advance(float frame_time) {
    if (!playing || frames == 0) {
        return;
    }
    const float count = static_cast<float>(frames);
    const bool going_back = pingpong ? reversed_now : backward;
    position += going_back ? -speed * frame_time : speed * frame_time;
    if (position >= 0 && position < count) {
        return;
    }
    if (loop) {
        if (pingpong) {
            // Bounce off the end that was passed and turn round.
            position = reversed_now ? -position : 2 * count - position;
            // With 10 frames, a forward step to 10.5 has just been mirrored to 9.5, and the next
            // step runs backward.
            reversed_now = !reversed_now;
        } else {
            // The overshoot is kept so the speed stays even: with 10 frames, 10.5 becomes 0.5
            // going forward and -0.5 becomes 9.5 going backward.
            position = backward ? count + position : position - count;
        }
        // A step longer than the whole run still lands inside it.
        position = float_mod(position, count);
        if (position < 0) {
            position += count;
        }
    } else if (autorewind) {
        rewind();
    } else {
        playing = false;
        completed = true;
        // Parks on the end frame that was reached, so the position still names an existing frame.
        position = going_back ? 0.0f : count - 1;
    }
}
