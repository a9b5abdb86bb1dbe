// Scheduling priority of the calling thread, in the framework's small priority codes.
#pragma once

namespace port {

enum ThreadPriority {
    kThreadPriorityIdle = -2,
    kThreadPriorityBelowNormal = -1,
    kThreadPriorityNormal = 0,
    kThreadPriorityAboveNormal = 1,
};

// Applies a priority code to the calling thread: above normal and below normal set its nice
// value five steps above or below the process's own nice, idle puts it in the idle scheduling
// class; any other code leaves it as it is. Raising a priority usually needs a privilege the game
// does not have: false then, and the thread runs on at normal priority.
bool SetCurrentThreadPriority(int priority);

}  // namespace port
