// The Flash movie control that a movie host drives. There is no such control on Linux: the
// answers here are "not installed" and no control, so callers go on without the movie.
// Tests give the host a fake control of this shape.
#pragma once

#include <memory>
#include <string>

namespace port {
namespace flash {

class FlashControl {
public:
    virtual ~FlashControl() = default;
    // "FlashVersion": bits 16 to 23 of the number are the major version.
    virtual bool GetVersion(int* version) = 0;
    virtual bool PutFlashVars(const std::string& text) = 0;
    virtual bool PutLoop(bool loop) = 0;
    // Loads the movie at a full path; it starts playing.
    virtual bool PutMovie(const std::string& path) = 0;
    virtual bool GetPlaying(bool* playing) = 0;
    virtual bool SetVariable(const std::string& name, const std::string& value) = 0;
    // False when the call fails or returns no text.
    virtual bool GetVariable(const std::string& name, std::string* value) = 0;
};

struct MovieArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

bool IsFlashInstalled();
// A control showing over the given area of the game window; null when there is none.
std::unique_ptr<FlashControl> CreateFlashControl(const MovieArea& area, bool interactive);

}  // namespace flash
}  // namespace port
