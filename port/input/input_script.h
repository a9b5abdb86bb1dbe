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
//   <frame> key <down|up|press> <key name>   a key (SDL's key names: A, Space, Escape, F1);
//                                            a modifier held down ("Left Alt", "Left Ctrl",
//                                            "Left Shift"...) goes with every key after it
//                                            until it comes up, so "Left Alt" down, "Return"
//                                            pressed and "Left Alt" up make Alt+Enter
//   <frame> quit                             the desktop asks the program to close
//   <frame> capture <name>                   a picture of the frame: <name>.png
//   <frame> text <text>                      the text is typed (UTF-8, the rest of the line)
//   <frame> focus <lost|gained>              the program's window loses or gains the focus
//   <frame> click <window>                   a left click at the named window's centre
//   <frame> wait <exists|gone|enabled> <window> <frames>
//                                            holds the script until the named window exists,
//                                            is gone, or exists and is enabled, for at most
//                                            that many frames
//   <frame> wait colour <x> <y> <r> <g> <b> <frames>
//                                            holds the script until a frame's pixel at x, y
//                                            is that colour (each channel within 2), for at
//                                            most that many frames
//   <frame> wait file <path> <frames>       holds the script until a file exists at the
//                                            absolute path, for at most that many frames: a
//                                            test's sign that what it does beside the run (a
//                                            disk filled, room made) is done
//   <frame> wait ms <milliseconds>           holds the script until the clock (the machine's,
//                                            or the pace's) has moved on that many
//                                            milliseconds from the frame the wait is due at:
//                                            a player's pause, for what the game does by its
//                                            clock without a sign the script could wait for
//                                            (a fade's last steps too faint to tell from the
//                                            settled colour, the clicks its end lets through)
//   <frame> expect <x> <y> <r> <g> <b> [<tolerance>]
//                                            the frame's pixel at x, y is that colour, each
//                                            channel within the tolerance (default 2)
//   <frame> mark <name>                      a time stamp: "<name> <nanoseconds> <frames>" is
//                                            added to the file named by KS50_MARKS (the
//                                            monotonic clock, read once the frame is presented,
//                                            and the frames presented so far); the program
//                                            adds marks of its own the same way (`MarkFrame`)
//   pace <frames per second>                 the game's clock: each frame presented moves it
//                                            on by exactly one period of this rate
//
// Windows are the program's own (named windows of its window system); the script knows none
// of them and asks the window probe that the program installs. A wait that ends later than its
// frame moves every later step by as many frames, so frame numbers after it keep their
// distances to it. A line that fails while playing (a wait that runs out, a click on a window
// that is not there, a pixel of another colour) is reported with its file and line and ends
// the play: `Failed` turns true, and the program ends with `kFailureExitCode`.
//
// Frames count the frames presented, from 1. The events of frame N are pushed once frame N has
// been presented, so frame N + 1 handles them; the capture of frame N is taken from frame N's
// back buffer before it is presented. With a pace the game runs on the script's own clock
// (port/time/clock.h): the process's clocks stand still between frames and move on exactly one
// period with each frame presented, so a fade, a film, a countdown or a sound's time comes to
// the same point at the same frame number on any machine, and the run goes as fast as the
// machine draws. Work on other threads (loading a level, the sound device playing) still takes
// the machine's time, however many frames that is: waits serve for it. Without a pace the game
// runs on the machine's clock, frames as fast as it draws them (the program benchmark plays
// so). Positions are window pixels. Steps of one frame keep their order in the file. "#"
// starts a comment; blank lines are skipped. A line that is not a step is reported (file,
// line, why) and skipped; the others still play.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

union SDL_Event;

namespace port {

class SteppedClock;

enum class ScriptAction {
    kMotion,
    kButtonDown,
    kButtonUp,
    kKeyDown,
    kKeyUp,
    kQuit,
    kCapture,
    kText,
    kFocus,
    kClick,
    kWait,
    kExpect,
    kMark,
};

enum class WaitFor { kExists, kGone, kEnabled, kColour, kClock, kFile };

struct ScriptStep {
    std::uint32_t frame = 0;
    ScriptAction action = ScriptAction::kMotion;
    int x = 0;
    int y = 0;
    int button = 0;        // SDL button number (SDL_BUTTON_LEFT ...)
    std::int32_t key = 0;  // SDL key code
    std::string name;      // capture or mark name; window name (click, wait); typed text; a path
    int line = 0;          // the line of the file it came from
    WaitFor wait = WaitFor::kExists;
    std::uint32_t bound = 0;  // a wait's most frames; a clock wait's milliseconds
    bool gained = false;      // focus
    int rgb[3] = {0, 0, 0};   // expect, wait colour
    int tolerance = 2;        // expect
};

// What the script asks of the program's windows: whether a named window exists and is
// enabled, and its centre in window pixels. The program installs it; without one no window
// exists.
struct WindowProbe {
    std::function<bool(const std::string& name)> exists;
    std::function<bool(const std::string& name)> enabled;
    std::function<bool(const std::string& name, int* x, int* y)> centre;
};

// Reads the pixel at x, y of the frame about to be presented into r, g, b (0..255); false
// when it cannot be read.
using PixelReader = std::function<bool(int x, int y, int* r, int* g, int* b)>;

struct ParsedScript {
    std::vector<ScriptStep> steps;  // in frame order; one frame's steps in file order
    std::vector<std::string> errors;
    int framesPerSecond = 0;  // the pace; 0: the machine's clock
    std::string source;
};

// Reads a script's text. `source` names the file in the error texts ("<source>:<line>: ...").
ParsedScript ParseInputScript(const std::string& text, const std::string& source);

class InputScript {
public:
    using Reporter = std::function<void(const std::string&)>;

    static constexpr const char* kVariable = "KS50_INPUT_SCRIPT";
    // The file that mark steps add their time stamps to; without it marks are skipped.
    static constexpr const char* kMarksVariable = "KS50_MARKS";
    // The longest file read: a script is a few hundred lines; a larger file is a mistake.
    static constexpr std::size_t kMaxFileBytes = 1 << 20;
    // Capture names become file names in the player's folder: letters, digits, "_" and "-".
    static constexpr std::size_t kMaxCaptureName = 64;
    // Window names: letters, digits, "_", "-" and ".".
    static constexpr std::size_t kMaxWindowName = 128;
    // The most bytes of one text line; SDL carries typed text in pieces of up to 31 bytes.
    static constexpr std::size_t kMaxText = 256;
    // The exit code of a run whose script failed.
    static constexpr int kFailureExitCode = 3;

    // The program's window probe, for every script; an empty probe removes it.
    static void SetWindowProbe(WindowProbe probe);

    // The script the environment names, or null when the variable is absent or empty. Problems
    // (an unreadable file, bad lines) go to `report`, which must outlive the script.
    static std::unique_ptr<InputScript> FromEnvironment(Reporter report);
    // The script of a file; null (and a report) when it cannot be read.
    static std::unique_ptr<InputScript> FromFile(const std::string& path, Reporter report);
    // With a pace the script's clock runs from here on, until the script is gone.
    InputScript(ParsedScript parsed, Reporter report);
    ~InputScript();

    InputScript(const InputScript&) = delete;
    InputScript& operator=(const InputScript&) = delete;

    // Events are addressed to this window (SDL window id; 0 reaches any window).
    void SetWindowId(std::uint32_t id) { windowId_ = id; }
    // A mark of the program's own on the frame it is drawing, for what no line of the script
    // can see (the first frame drawn of a scene it went to): stamped as the script's own marks
    // are, once that frame is presented, so both share one clock and one file. A name the
    // script's marks could not have is reported and not written; without a marks file nothing
    // is written.
    void MarkFrame(const std::string& name);

    // The frame about to be presented: the number of frames presented so far plus 1.
    std::uint32_t NextFrame() const { return presented_ + 1; }
    // The capture names of the frame about to be presented.
    std::vector<std::string> CapturesAt() const;
    // Checks the expected pixels of the frame about to be presented, and the pixel a pending
    // colour wait looks for.
    void CheckFrame(const PixelReader& read);
    // Whether CheckFrame needs the frame's pixels: a pixel is expected or a colour awaited.
    bool WantsPixels() const;
    // Frame presented: the clock moves on a period, the events of that frame are pushed and the
    // script moves on; waits hold the rest.
    void FramePresented();
    // A line failed: the play has stopped, and the program is to end with kFailureExitCode.
    bool Failed() const { return failed_; }
    const std::string& Failure() const { return failure_; }

    const std::vector<ScriptStep>& Steps() const { return steps_; }
    int FramesPerSecond() const { return framesPerSecond_; }

private:
    void Push(const ScriptStep& step);
    void PushText(const ScriptStep& step);
    void Send(SDL_Event& event, const ScriptStep& step);
    // The frame a step plays at, waits so far counted.
    std::uint32_t Due(const ScriptStep& step) const { return step.frame + shift_; }
    // Whether a wait is over; fails the line when it ran out.
    bool WaitOver(const ScriptStep& step);
    void Click(const ScriptStep& step);
    void Fail(const ScriptStep& step, const std::string& why);
    void Mark(const std::string& name);
    // The colour wait at `next_`, when it is due by the frame about to be presented.
    const ScriptStep* PendingColourWait() const;

    std::vector<ScriptStep> steps_;
    Reporter report_;
    std::size_t next_ = 0;  // first step not yet played
    std::uint32_t presented_ = 0;
    std::uint32_t windowId_ = 0;
    int framesPerSecond_ = 0;
    std::unique_ptr<SteppedClock> clock_;  // with a pace
    std::uint32_t heldButtons_ = 0;        // SDL button mask, for motion events
    std::uint16_t heldModifiers_ = 0;      // SDL modifier mask of the keys held, for key events
    int lastX_ = 0;
    int lastY_ = 0;
    std::uint32_t shift_ = 0;  // frames the waits took beyond their own frames
    std::string source_;
    bool failed_ = false;
    std::string failure_;
    std::vector<std::string> frameMarks_;  // the program's marks on the frame being drawn
    bool colourSeen_ = false;     // the pending colour wait's pixel showed in the last frame
    double clockWaitStart_ = -1;  // seconds: when the pending clock wait fell due; -1: none
};

}  // namespace port
