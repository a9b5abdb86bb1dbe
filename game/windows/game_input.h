// The game windows' input step: keeps the keyboard state and the pointer record up to date
// from the framework's events and handles the developer shortcut that opens the console.
#pragma once

namespace KS50 {
struct TEvent;
}

// The key code of the console shortcut (with Shift or Ctrl held, in debug runs).
inline constexpr int kConsoleKey = 67;

// True when the event was used up here (the console shortcut, a click on the debug bar).
bool game_input_event(const KS50::TEvent& event);
