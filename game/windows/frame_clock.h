// The game's frame clock: how far effects, animations and particle entities move in one frame.
// Each game window steps it in its draw step from its own last draw time, so the game frame
// time is the time since the window being drawn was drawn before. It is clamped, so that a
// long stall (loading, a dragged window) moves the game by one ordinary step, not a jump.
#pragma once

#include <cstdint>

// Frames longer than this move the game by this much.
inline constexpr float kMaxFrameSeconds = 0.3f;

// Sets the game frame time to (now - last) / 1000 seconds, clamped to kMaxFrameSeconds, and
// the raw frame time beside it to the same before the clamp; both 0 while paused. `last`
// is the window's own previous draw time in milliseconds and becomes `now`.
void frame_clock_step(uint32_t& last, uint32_t now, bool paused);
// Seconds of the current frame, clamped; what the game advances by.
float game_frame_time();
// The same before the clamp, for timing that must follow the wall clock.
float game_frame_time_raw();
