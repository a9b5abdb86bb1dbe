// Keeps SDL's video subsystem (and with it the event queue) alive while a holder exists.
// SDL counts the initialisations, so every holder is independent, but only the first one
// connects to the desktop and chooses the driver: the program holds one for its whole run, so
// that the desktop check, the display-mode queries and the window all use that one start.
// Each start and end of the subsystem makes and drops connections to the X server, and a
// server that resets when its last client leaves turns a connection away while it resets.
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

// Why the desktop the environment names (DISPLAY, WAYLAND_DISPLAY) is not the one `video`
// runs on, naming it, or why the driver SDL_VIDEODRIVER asks for could not start or cannot
// draw (it has no OpenGL: dummy); empty when
// the video runs where it was meant to, or when nothing is named. Left to choose, SDL falls
// back to its offscreen driver without a word when the desktop does not answer, and the
// program would run where nobody can see it.
std::string UnreachableDesktop(const VideoSystem& video);

// Whether SDL's video runs on a driver that shows windows on a desktop (X11, Wayland), rather
// than one that shows nobody anything (offscreen, dummy).
bool VideoShowsOnADesktop();

// Why a start has nowhere to show its window: the environment names no desktop (neither
// DISPLAY nor WAYLAND_DISPLAY) and SDL_VIDEODRIVER asks for no driver. Empty otherwise. Left
// to choose, SDL settles on its offscreen driver there, and the program would run unseen until
// somebody ends it; a run without a window (tests, tools) asks for the offscreen driver by name.
std::string MissingDesktop();

}  // namespace port
