// Keeps SDL's video subsystem (and with it the event queue) alive while a holder exists.
// SDL counts the initialisations, so every holder is independent: the shell keeps one for the
// whole run, and short-lived queries (display modes before the window exists) take their own.
#pragma once

#include <string>

namespace port {

class VideoSystem {
public:
    VideoSystem();
    ~VideoSystem();
    VideoSystem(const VideoSystem&) = delete;
    VideoSystem& operator=(const VideoSystem&) = delete;

    bool IsReady() const { return ready_; }
    // SDL's reason when the video subsystem could not start.
    const std::string& Error() const { return error_; }

private:
    bool ready_ = false;
    std::string error_;
};

// Why the desktop the environment names (DISPLAY, WAYLAND_DISPLAY) cannot be used, naming it;
// empty when it opens, when none is named, or when SDL_VIDEODRIVER chose a driver. Left to
// choose, SDL falls back to its offscreen driver when the desktop does not answer, and the
// program would run where nobody can see it.
std::string UnreachableDesktop();

}  // namespace port
