// Colour pointer pictures made from the 32-bit pixels the renderer keeps for textures
// (rows top to bottom, bytes blue, green, red, alpha in memory).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Cursor;
struct SDL_Surface;

namespace port {

class ColorCursor {
public:
    // Copies the pixels; the caller's buffer may go away afterwards. Null with a reason when
    // the size is empty or the video driver has no colour cursors.
    static std::unique_ptr<ColorCursor> Create(const std::uint32_t* bgra, int width, int height,
                                               int hotX, int hotY, std::string* error);
    ~ColorCursor();
    ColorCursor(const ColorCursor&) = delete;
    ColorCursor& operator=(const ColorCursor&) = delete;

    SDL_Cursor* Native() const { return cursor_; }

private:
    explicit ColorCursor(SDL_Cursor* cursor) : cursor_(cursor) {}
    SDL_Cursor* cursor_;
};

// The pixels seen, without a copy, as an SDL surface whose format reads memory order
// B, G, R, A on every byte order. The caller frees it with SDL_FreeSurface before the pixels go.
SDL_Surface* WrapBgraPixels(const std::uint32_t* bgra, int width, int height);

}  // namespace port
