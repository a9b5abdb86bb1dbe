#include "port/window/video.h"

#include <SDL.h>

namespace port {

VideoSystem::VideoSystem() {
    // The close button must reach the game as a request it may refuse; SDL would otherwise
    // also post a quit of its own after the last window's close request, so one click would
    // arrive twice.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {
        ready_ = true;
    } else {
        error_ = SDL_GetError();
    }
}

VideoSystem::~VideoSystem() {
    if (ready_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
}

}  // namespace port
