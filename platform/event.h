// The game's event callback, and the queue that holds the events the game must not see in the
// middle of a message (close, activation, display toggle).
#pragma once

#include "core/input/event.h"

namespace KS50 {

using TEventCallback = bool (*)(TEvent& event);

// Hands one event to the game. No callback: logs "No event function registered! ERROR! Abort!"
// and answers false; without an application object or window manager: false.
bool DispatchEvent(TEventCallback callback, TEvent& event);

}  // namespace KS50
