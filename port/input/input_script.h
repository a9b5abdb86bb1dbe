// A scripted player for headless runs: a small text file names frames and what happens at each
// (pointer moves, button presses, keys, a quit request, a picture of the frame). The events are
// pushed into SDL's own queue, so they reach the game by the same road as a person's input;
// the pictures are taken by whoever presents frames (it asks `CapturesAt` before each present).
//
// The file is named by the environment variable KS50_INPUT_SCRIPT; without it nothing is
// played and nothing else changes. One step per line:
//
//   <frame> motion <x> <y>                   the pointer moves to x, y
//   <frame> down <left|right|middle> <x> <y> a button goes down at x, y
//   <frame> up <left|right|middle> <x> <y>   a button comes up at x, y
//   <frame> key <down|up|press> <key name>   a key (SDL's key names: A, Space, Escape, F1)
//   <frame> quit                             the desktop asks the program to close
//   <frame> capture <name>                   a picture of the frame: <name>.png
//   pace <frames per second>                 frames are presented no faster than this
//
// Frames count the frames presented, from 1. The events of frame N are pushed once frame N has
// been presented, so frame N + 1 handles them; the capture of frame N is taken from frame N's
// back buffer before it is presented. The game moves on by the clock, not by frames: a pace
// keeps a fast machine from running through a half-second fade in a few frames, so that frame
// numbers mean about the same time everywhere (a slow machine still runs slower). Positions
// are window pixels. Steps of one frame keep
// their order in the file. "#" starts a comment; blank lines are skipped. A line that is not a
// step is reported (file, line, why) and skipped; the others still play.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace port {

enum class ScriptAction {
    kMotion,
    kButtonDown,
    kButtonUp,
    kKeyDown,
    kKeyUp,
    kQuit,
    kCapture,
};

struct ScriptStep {
    std::uint32_t frame = 0;
    ScriptAction action = ScriptAction::kMotion;
    int x = 0;
    int y = 0;
    int button = 0;        // SDL button number (SDL_BUTTON_LEFT ...)
    std::int32_t key = 0;  // SDL key code
    std::string name;      // capture name
};

struct ParsedScript {
    std::vector<ScriptStep> steps;  // in frame order; one frame's steps in file order
    std::vector<std::string> errors;
    int framesPerSecond = 0;  // the pace; 0: as fast as the game draws
};

// Reads a script's text. `source` names the file in the error texts ("<source>:<line>: ...").
ParsedScript ParseInputScript(const std::string& text, const std::string& source);

class InputScript {
public:
    using Reporter = std::function<void(const std::string&)>;

    static constexpr const char* kVariable = "KS50_INPUT_SCRIPT";
    // The longest file read: a script is a few hundred lines; a larger file is a mistake.
    static constexpr std::size_t kMaxFileBytes = 1 << 20;
    // Capture names become file names in the player's folder: letters, digits, "_" and "-".
    static constexpr std::size_t kMaxCaptureName = 64;

    // The script the environment names, or null when the variable is absent or empty. Problems
    // (an unreadable file, bad lines) go to `report`, which must outlive the script.
    static std::unique_ptr<InputScript> FromEnvironment(Reporter report);
    // The script of a file; null (and a report) when it cannot be read.
    static std::unique_ptr<InputScript> FromFile(const std::string& path, Reporter report);
    InputScript(ParsedScript parsed, Reporter report);

    InputScript(const InputScript&) = delete;
    InputScript& operator=(const InputScript&) = delete;

    // Events are addressed to this window (SDL window id; 0 reaches any window).
    void SetWindowId(std::uint32_t id) { windowId_ = id; }

    // The frame about to be presented: the number of frames presented so far plus 1.
    std::uint32_t NextFrame() const { return presented_ + 1; }
    // The capture names of the frame about to be presented.
    std::vector<std::string> CapturesAt() const;
    // Frame presented: pushes the events of that frame and moves on.
    void FramePresented();

    const std::vector<ScriptStep>& Steps() const { return steps_; }
    int FramesPerSecond() const { return framesPerSecond_; }

private:
    void Push(const ScriptStep& step);
    void KeepPace();

    std::vector<ScriptStep> steps_;
    Reporter report_;
    std::size_t next_ = 0;  // first step not yet played
    std::uint32_t presented_ = 0;
    std::uint32_t windowId_ = 0;
    int framesPerSecond_ = 0;
    std::uint64_t startTicks_ = 0;   // when the first frame was presented
    std::uint32_t heldButtons_ = 0;  // SDL button mask, for motion events
    int lastX_ = 0;
    int lastY_ = 0;
};

}  // namespace port
