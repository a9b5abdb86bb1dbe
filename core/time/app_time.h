// The application timer: milliseconds on a monotonic scale, read by clocks and timed tasks.
// The application object routes it through its own timer (which also leaves out the time a
// hosting portal kept the game paused); tests put in a fake to step time by hand.
#pragma once

namespace KS50 {

using TAppTimeSource = int (*)();

// The current application time in milliseconds. The value wraps after about 24.8 days, so
// differences are to be taken with `TimeDiff`.
int GetAppTime();

// Installs the function that `GetAppTime` reads; null restores the built-in monotonic
// timer (milliseconds since its first reading). Returns the previous source (null when it
// was the built-in one). Any thread may read the time while the source changes.
TAppTimeSource SetAppTimeSource(TAppTimeSource source);

// later - earlier on the 32-bit millisecond scale, correct across a wrap of the timer.
inline int TimeDiff(int later, int earlier) {
    return static_cast<int>(static_cast<unsigned>(later) - static_cast<unsigned>(earlier));
}

// time + delta on the same wrapping scale.
inline int TimeAdd(int time, int delta) {
    return static_cast<int>(static_cast<unsigned>(time) + static_cast<unsigned>(delta));
}

}  // namespace KS50
