/*
 * Moves text between strings and SDL's clipboard once the video subsystem is up.
 */
#include "port/window/clipboard.h"

#include <SDL.h>

namespace port {

bool SetClipboardText(const std::string& utf8) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return false;
    }
    return SDL_SetClipboardText(utf8.c_str()) == 0;
}

std::string GetClipboardText() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || !SDL_HasClipboardText()) {
        return std::string();
    }
    char* text = SDL_GetClipboardText();
    if (text == nullptr) {
        return std::string();
    }
    // The text is the caller's to release through SDL_free, so it is copied first.
    std::string result(text);
    SDL_free(text);
    return result;
}

}  // namespace port
