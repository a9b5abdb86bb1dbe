// SIGTERM and SIGINT: the system ends the program (its shutdown, a terminal's Ctrl+C). The signal
// becomes the program's close request, as the desktop's close does, but known as the system's:
// the game then tries its close's save once and waits on no answer of the player's. A thread of
// its own takes the signal, so that a main loop frozen in a script or in one frame still ends:
// once the main loop has stayed away for a few seconds after the signal, that thread ends the
// program itself, saying so on standard error and in the log. What was stored stays as it was
// last committed, since the players' file commits whole or not at all.
#pragma once

#include <chrono>
#include <thread>

#include "port/sanitizers.h"

namespace KS50 {

class TSystemEnd {
public:
    // How long the main loop may stay away after the signal before the program ends without it.
    // A frame of the game takes far less even while a level loads; the sanitized builds run
    // several times slower.
#if KS50_ASAN || KS50_TSAN
    static constexpr std::chrono::seconds kMainLoopAway{12};
#else
    static constexpr std::chrono::seconds kMainLoopAway{3};
#endif
    // How long a close may take at most, however often the main loop comes back: it never
    // waits on the player, so only a save on a very slow disk comes near it.
    static constexpr std::chrono::seconds kLongestClose{20};
    // The program's status when it is ended without its main loop: as a shell reports a program
    // the signal ended.
    static int ExitCodeFor(int signal) {
        return 128 + signal;
    }

    // Takes the signals for the run, from other handlers (SDL's among them).
    TSystemEnd();
    // Gives them back to the handlers they had before.
    ~TSystemEnd();
    TSystemEnd(const TSystemEnd&) = delete;
    TSystemEnd& operator=(const TSystemEnd&) = delete;

    // The main loop came back (once a frame).
    static void MainLoopCameBack();
    // The main loop is over and the program is closing: its frames no longer come, and only
    // the bound of the whole close holds.
    static void MainLoopEnded();
    // The signal by which the system asked the program to end; 0 while it has not.
    static int Asked();

private:
    void Watch();

    int pipe_[2] = {-1, -1};
    std::thread watcher_;
};

}  // namespace KS50
