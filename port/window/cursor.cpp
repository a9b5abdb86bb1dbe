#include "port/window/cursor.h"

#include <SDL.h>

namespace port {

SDL_Surface* WrapBgraPixels(const std::uint32_t* bgra, int width, int height) {
    if (bgra == nullptr || width <= 0 || height <= 0) {
        return nullptr;
    }
    // SDL only reads the pixels of a surface made from them for a cursor; the const is safe
    // to drop.
    return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(bgra), width, height, 32,
                                              width * 4, SDL_PIXELFORMAT_BGRA32);
}

std::unique_ptr<ColorCursor> ColorCursor::Create(const std::uint32_t* bgra, int width, int height,
                                                 int hotX, int hotY, std::string* error) {
    SDL_Surface* surface = WrapBgraPixels(bgra, width, height);
    if (surface == nullptr) {
        if (error != nullptr) {
            *error = bgra == nullptr || width <= 0 || height <= 0 ? "empty cursor picture"
                                                                  : SDL_GetError();
        }
        return nullptr;
    }
    // A hot spot outside the picture is refused by some drivers; the nearest edge is what a
    // caller meant.
    hotX = hotX < 0 ? 0 : (hotX >= width ? width - 1 : hotX);
    hotY = hotY < 0 ? 0 : (hotY >= height ? height - 1 : hotY);
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotX, hotY);
    SDL_FreeSurface(surface);
    if (cursor == nullptr) {
        if (error != nullptr) {
            *error = SDL_GetError();
        }
        return nullptr;
    }
    return std::unique_ptr<ColorCursor>(new ColorCursor(cursor));
}

ColorCursor::~ColorCursor() {
    SDL_FreeCursor(cursor_);
}

}  // namespace port
