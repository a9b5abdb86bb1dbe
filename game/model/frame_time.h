// The game's frame time: the seconds of the last drawn frame as the game windows' frame clock
// gives it. Effects, countdowns, frame animations, the teletype text and the console's line
// ages advance by it, and scripts read it with `get_dt`.
#pragma once

// A frame longer than this (a load, a stop in a debugger) counts as this long, so timed
// things step once instead of jumping to their end.
inline constexpr float kMaxFrameTime = 0.3f;

float game_frame_time();
// The share of the way left that a glide towards a target covers this frame, `force` per
// second: at most the whole way, since a long frame (a busy machine) would otherwise carry the
// glider past its target, further each frame, until its place overflowed.
float game_glide_share(float force);
// Called once per drawn frame by the frame clock: the time is clamped to [0, kMaxFrameTime],
// and a paused game stands still (0).
void game_frame_time_set(float seconds, bool paused = false);
// That rule alone: the frame time a frame of `seconds` counts as.
float game_frame_time_of(float seconds, bool paused);

// The same seconds before the clamp (0 while paused): music keeps its song timing by it.
float game_raw_frame_time();
void game_raw_frame_time_set(float seconds);
