/*
 * Plays a text script of frame-numbered steps by pushing made-up events into SDL's queue, where
 * they meet the same handling as real input. ParseInputScript turns lines into steps sorted by
 * frame, and next_ marks the first step not yet done. For each frame, CapturesAt, WantsPixels and
 * CheckFrame look ahead without moving next_; FramePresented must follow them, since it counts the
 * frame and then carries out or passes over what is due. A wait holds next_ in place until it is
 * over, and a failed check or wait ends the play for good.
 */
#include "port/input/input_script.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <utility>

#include "port/time/clock.h"

namespace port {

namespace {

// Frames beyond this are never reached by a run that is meant to end; a larger number is a typo.
constexpr long kMaxFrame = 100000000;
// Positions are window pixels; anything outside this range cannot be one.
constexpr long kMaxCoordinate = 65535;
// The error text for a bad pace repeats this number, so the two must change together.
constexpr long kMaxFramesPerSecond = 1000;
// A clock wait of more than ten minutes is a typo.
constexpr long kMaxWaitMilliseconds = 600000;

// list and starts run in parallel, one entry per word. The line itself is kept because names and
// text may hold blanks, whose exact number the split words have lost.
struct Words {
    std::vector<std::string> list;
    std::vector<std::size_t> starts;  // where each word begins in the line
    std::string line;
};

// The modifier a key holds while it is down; 0 for any other key.
std::uint16_t ModifierOf(SDL_Keycode key) {
    // Left and right keys have bits of their own, so letting go of one Shift leaves the other
    // held.
    switch (key) {
        case SDLK_LSHIFT:
            return KMOD_LSHIFT;
        case SDLK_RSHIFT:
            return KMOD_RSHIFT;
        case SDLK_LCTRL:
            return KMOD_LCTRL;
        case SDLK_RCTRL:
            return KMOD_RCTRL;
        case SDLK_LALT:
            return KMOD_LALT;
        case SDLK_RALT:
            return KMOD_RALT;
        case SDLK_LGUI:
            return KMOD_LGUI;
        case SDLK_RGUI:
            return KMOD_RGUI;
        default:
            return 0;
    }
}

// The carriage return counts as a blank, so scripts with Windows line ends read the same. The
// newline is absent because lines are already cut apart.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string Trim(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && IsBlank(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// A comment starts at "#" at the start of the line or after a blank, so a key name may hold one.
std::string WithoutComment(const std::string& line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '#' && (i == 0 || IsBlank(line[i - 1]))) {
            return line.substr(0, i);
        }
    }
    return line;
}

// The text from word `first` to the end of the line, blanks trimmed at both ends.
std::string Rest(const Words& words, std::size_t first) {
    // With first at 3, "30 key press Left Shift" gives "Left Shift". A word that is not there
    // gives an empty string, which callers report as missing.
    return first < words.starts.size() ? Trim(words.line.substr(words.starts[first]))
                                       : std::string();
}

Words Split(const std::string& line) {
    Words words;
    words.line = line;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) {
            ++i;
        }
        // Blanks at the end of the line would otherwise add an empty word and upset the exact word
        // counts the parser tests.
        if (i == line.size()) {
            break;
        }
        words.starts.push_back(i);
        const std::size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) {
            ++i;
        }
        words.list.push_back(line.substr(start, i - start));
    }
    return words;
}

// The whole word must be a decimal number within low and high, both included: "12x" fails because
// strtol stops before the end, and "007" is 7. *value is left alone on failure, which lets
// "expect" keep its default tolerance.
bool ReadNumber(const std::string& word, long low, long high, long* value) {
    if (word.empty() || word.size() > 12) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(word.c_str(), &end, 10);
    if (errno != 0 || end != word.c_str() + word.size() || number < low || number > high) {
        return false;
    }
    *value = number;
    return true;
}

// Leaves *button alone when the word is none of the three names.
bool ReadButton(const std::string& word, int* button) {
    static const std::pair<const char*, int> kButtons[] = {
        {"left", SDL_BUTTON_LEFT}, {"right", SDL_BUTTON_RIGHT}, {"middle", SDL_BUTTON_MIDDLE}};
    for (const auto& [name, number] : kButtons) {
        if (word == name) {
            *button = number;
            return true;
        }
    }
    return false;
}

// Used for captures and marks alike. Without "/" or "." a name cannot form a path, and without
// blanks each line that Mark writes keeps its three fields. The ranges are spelled out so that the
// locale has no say.
bool IsCaptureName(const std::string& name) {
    if (name.empty() || name.size() > InputScript::kMaxCaptureName) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
}

// Same rule as for captures, with the dot allowed as well.
bool IsWindowName(const std::string& name) {
    if (name.empty() || name.size() > InputScript::kMaxWindowName) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.';
    });
}

// The new steps of the dialogs' play: typing, focus, windows and pixels.
bool ParseWindowStep(const Words& words, ScriptStep* step, std::string* why) {
    // Needs at least two words, which ParseStep has made sure of. Each false return sets *why; the
    // step may be half filled by then, and the caller discards it.
    const std::vector<std::string>& w = words.list;
    const std::string& action = w[1];
    if (action == "text") {
        step->action = ScriptAction::kText;
        // Taken from the raw line, so runs of blanks inside the text are typed as written, while
        // those at both ends are trimmed. A "#" after a blank has already been cut off as a
        // comment. The limit counts bytes, not characters.
        step->name = Rest(words, 2);
        if (step->name.empty() || step->name.size() > InputScript::kMaxText) {
            *why = "text needs the text to type (at most 256 bytes)";
            return false;
        }
        return true;
    }
    if (action == "focus") {
        step->action = ScriptAction::kFocus;
        if (w.size() != 3 || (w[2] != "lost" && w[2] != "gained")) {
            *why = "focus needs lost or gained";
            return false;
        }
        step->gained = w[2] == "gained";
        return true;
    }
    if (action == "click") {
        step->action = ScriptAction::kClick;
        if (w.size() != 3 || !IsWindowName(w[2])) {
            *why = "click needs one window name of letters, digits, '_', '-' and '.'";
            return false;
        }
        step->name = w[2];
        return true;
    }
    // The colour, ms and file waits come before the general one, which would refuse these words as
    // unknown.
    if (action == "wait" && w.size() > 2 && w[2] == "colour") {
        long values[6] = {0, 0, 0, 0, 0, 0};
        const long lows[6] = {0, 0, 0, 0, 0, 1};
        const long highs[6] = {kMaxCoordinate, kMaxCoordinate, 255, 255, 255, kMaxFrame};
        // "40 wait colour 10 20 255 0 0 100" has nine words: the six numbers start at word 3,
        // giving the point, the colour and 100 frames at most. The count is tested first and good
        // stops the loop, so w[i + 3] stays in range.
        bool good = w.size() == 9;
        for (std::size_t i = 0; good && i < 6; ++i) {
            good = ReadNumber(w[i + 3], lows[i], highs[i], &values[i]);
        }
        if (!good) {
            *why = "wait colour needs x, y, red, green, blue (0 to 255) and the most frames";
            return false;
        }
        step->action = ScriptAction::kWait;
        step->wait = WaitFor::kColour;
        step->x = int(values[0]);
        step->y = int(values[1]);
        for (int c = 0; c < 3; ++c) {
            step->rgb[c] = int(values[c + 2]);
        }
        step->bound = std::uint32_t(values[5]);
        return true;
    }
    if (action == "wait" && w.size() > 2 && w[2] == "ms") {
        long milliseconds = 0;
        if (w.size() != 4 || !ReadNumber(w[3], 1, kMaxWaitMilliseconds, &milliseconds)) {
            *why = "wait ms needs the milliseconds (from 1 to 600000)";
            return false;
        }
        step->action = ScriptAction::kWait;
        step->wait = WaitFor::kClock;
        // For this kind of wait bound holds milliseconds, not frames; WaitOver reads it
        // accordingly.
        step->bound = std::uint32_t(milliseconds);
        return true;
    }
    if (action == "wait" && w.size() > 2 && w[2] == "file") {
        long bound = 0;
        // An absolute path does not depend on the directory the program was started in. It is a
        // single word, so it cannot hold blanks.
        if (w.size() != 5 || w[3].empty() || w[3][0] != '/' ||
            !ReadNumber(w[4], 1, kMaxFrame, &bound)) {
            *why = "wait file needs an absolute path and the most frames (from 1)";
            return false;
        }
        step->action = ScriptAction::kWait;
        step->wait = WaitFor::kFile;
        step->name = w[3];
        step->bound = std::uint32_t(bound);
        return true;
    }
    if (action == "wait") {
        static const std::pair<const char*, WaitFor> kWaits[] = {
            {"exists", WaitFor::kExists}, {"gone", WaitFor::kGone}, {"enabled", WaitFor::kEnabled}};
        // The search runs before the word count is checked, hence the size test inside it: a bare
        // "wait" finds nothing and falls into the error below.
        const auto found = std::find_if(std::begin(kWaits), std::end(kWaits), [&](const auto& k) {
            return w.size() > 2 && w[2] == k.first;
        });
        long bound = 0;
        if (w.size() != 5 || found == std::end(kWaits) || !IsWindowName(w[3]) ||
            !ReadNumber(w[4], 1, kMaxFrame, &bound)) {
            *why = "wait needs exists, gone or enabled, a window name and the most frames (from 1)";
            return false;
        }
        step->action = ScriptAction::kWait;
        step->wait = found->second;
        step->name = w[3];
        step->bound = std::uint32_t(bound);
        return true;
    }
    if (action == "expect") {
        // The last entry is the tolerance used when none is given. "50 expect 10 20 255 0 0" has
        // seven words and fills five values, leaving 2; an eighth word replaces it.
        long values[6] = {0, 0, 0, 0, 0, 2};
        const long highs[6] = {kMaxCoordinate, kMaxCoordinate, 255, 255, 255, 255};
        // No more than eight words also keeps the loop within the six entries of values and highs.
        bool good = w.size() == 7 || w.size() == 8;
        for (std::size_t i = 0; good && i + 2 < w.size(); ++i) {
            good = ReadNumber(w[i + 2], 0, highs[i], &values[i]);
        }
        if (!good) {
            *why = "expect needs x, y, red, green, blue (0 to 255) and may add a tolerance";
            return false;
        }
        step->action = ScriptAction::kExpect;
        step->x = int(values[0]);
        step->y = int(values[1]);
        for (int c = 0; c < 3; ++c) {
            step->rgb[c] = int(values[c + 2]);
        }
        step->tolerance = int(values[5]);
        return true;
    }
    if (action == "mark") {
        if (w.size() != 3 || !IsCaptureName(w[2])) {
            *why = "mark needs one name of letters, digits, '_' and '-' (at most 64)";
            return false;
        }
        step->action = ScriptAction::kMark;
        step->name = w[2];
        return true;
    }
    *why = "unknown action '" + action + "'";
    return false;
}

// One line's step; false with the reason when the line is not one.
bool ParseStep(const Words& words, ScriptStep* step, std::string* why) {
    // Needs at least one word; ParseInputScript skips empty lines before calling.
    const std::vector<std::string>& w = words.list;
    long frame = 0;
    if (!ReadNumber(w[0], 1, kMaxFrame, &frame)) {
        *why = "the frame must be a whole number from 1";
        return false;
    }
    step->frame = std::uint32_t(frame);
    if (w.size() < 2) {
        *why = "no action after the frame";
        return false;
    }
    const std::string& action = w[1];
    auto readPoint = [&](std::size_t first) {
        long x = 0;
        long y = 0;
        // The position must end the line: "5 motion 10 20 30" is refused rather than read in part.
        // first is 2 for a motion and 3 after a button's name.
        if (w.size() != first + 2 || !ReadNumber(w[first], 0, kMaxCoordinate, &x) ||
            !ReadNumber(w[first + 1], 0, kMaxCoordinate, &y)) {
            *why = action + " needs a position: two whole numbers from 0 to 65535";
            return false;
        }
        step->x = int(x);
        step->y = int(y);
        return true;
    };
    if (action == "motion") {
        step->action = ScriptAction::kMotion;
        return readPoint(2);
    }
    if (action == "down" || action == "up") {
        step->action = action == "down" ? ScriptAction::kButtonDown : ScriptAction::kButtonUp;
        if (w.size() < 3 || !ReadButton(w[2], &step->button)) {
            *why = action + " needs a button: left, right or middle";
            return false;
        }
        return readPoint(3);
    }
    if (action == "key") {
        const std::string how = w.size() > 2 ? w[2] : std::string();
        // SDL's key names may hold blanks, as "Left Shift" does, so the name is everything left on
        // the line.
        const std::string name = Rest(words, 3);
        if (how != "down" && how != "up" && how != "press") {
            *why = "key needs down, up or press";
            return false;
        }
        const SDL_Keycode key = name.empty() ? SDLK_UNKNOWN : SDL_GetKeyFromName(name.c_str());
        if (key == SDLK_UNKNOWN) {
            *why = "unknown key name '" + name + "'";
            return false;
        }
        step->key = key;
        // A press is a down and an up in the same frame; the caller splits it.
        step->action = how == "up" ? ScriptAction::kKeyUp : ScriptAction::kKeyDown;
        // Carries "press" to ParseInputScript, which splits the step and clears the name again.
        step->name = how;
        return true;
    }
    if (action == "quit") {
        if (w.size() != 2) {
            *why = "quit takes nothing after it";
            return false;
        }
        step->action = ScriptAction::kQuit;
        return true;
    }
    if (action == "capture") {
        if (w.size() != 3 || !IsCaptureName(w[2])) {
            *why = "capture needs one name of letters, digits, '_' and '-' (at most 64)";
            return false;
        }
        step->action = ScriptAction::kCapture;
        step->name = w[2];
        return true;
    }
    // Anything not recognised so far goes on to the second parser, which also words the error for
    // an unknown action.
    return ParseWindowStep(words, step, why);
}

}  // namespace

// A bad line costs only itself: it is noted in errors with its source and line number, and reading
// goes on.
ParsedScript ParseInputScript(const std::string& text, const std::string& source) {
    ParsedScript parsed;
    parsed.source = source;
    std::size_t start = 0;
    int lineNumber = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        // Blank and comment lines are counted too, so the numbers in messages match what an editor
        // shows.
        ++lineNumber;
        const std::string line = text.substr(start, end - start);
        // For a last line without a newline this steps past the end of the text and finishes the
        // loop.
        start = end + 1;
        const Words words = Split(WithoutComment(line));
        if (words.list.empty()) {
            continue;
        }
        ScriptStep step;
        step.line = lineNumber;
        std::string why;
        // A pace line has no frame in front and governs the whole play wherever it stands; if
        // there are several good ones, the last counts.
        if (words.list[0] == "pace") {
            long pace = 0;
            if (words.list.size() == 2 &&
                ReadNumber(words.list[1], 1, kMaxFramesPerSecond, &pace)) {
                parsed.framesPerSecond = int(pace);
                continue;
            }
            why = "pace needs one whole number of frames per second from 1 to 1000";
        }
        // A bad pace line goes straight to the error. ParseStep would only replace its reason with
        // one about the frame number.
        if (!why.empty() || !ParseStep(words, &step, &why)) {
            std::ostringstream error;
            error << source << ":" << lineNumber << ": " << why
                  << " (line skipped): " << Trim(line);
            parsed.errors.push_back(error.str());
            continue;
        }
        // A press is stored as two steps with the same frame and line, first the down and then the
        // up.
        if (step.action == ScriptAction::kKeyDown && step.name == "press") {
            step.name.clear();
            parsed.steps.push_back(step);
            step.action = ScriptAction::kKeyUp;
        }
        if (step.action == ScriptAction::kKeyDown || step.action == ScriptAction::kKeyUp) {
            step.name.clear();
        }
        parsed.steps.push_back(std::move(step));
    }
    // The sort must be stable: steps of one frame run in the order written, and the down of a
    // press stays ahead of its up. The play and the look-ahead loops depend on rising frames, as
    // they stop at the first step not yet due.
    std::stable_sort(parsed.steps.begin(), parsed.steps.end(),
                     [](const ScriptStep& a, const ScriptStep& b) { return a.frame < b.frame; });
    return parsed;
}

// With the variable unset or empty there is no script at all, and the caller gets null.
std::unique_ptr<InputScript> InputScript::FromEnvironment(Reporter report) {
    const char* path = std::getenv(kVariable);
    if (path == nullptr || *path == '\0') {
        return nullptr;
    }
    return FromFile(path, std::move(report));
}

std::unique_ptr<InputScript> InputScript::FromFile(const std::string& path, Reporter report) {
    std::ifstream file(path, std::ios::binary);
    std::string text;
    // Read in pieces up to one byte past the limit, which is enough to know the file is too
    // large: a buffer of the limit's size, zeroed for a script of a few hundred bytes, cost a
    // start a good part of a frame.
    char piece[1 << 14];
    while (file && text.size() <= kMaxFileBytes) {
        file.read(piece, std::streamsize(sizeof piece));
        // The last read usually comes up short and sets the stream's fail state, but gcount still
        // tells how many bytes it brought.
        text.append(piece, std::size_t(file.gcount()));
    }
    // A file that did not open has failed without reaching its end; a normal read to the end also
    // fails, but with eof set. Only the first is an error.
    if (!file.good() && !file.eof()) {
        report("The input script " + path + " cannot be read; nothing is played.");
        return nullptr;
    }
    if (text.size() > kMaxFileBytes) {
        report("The input script " + path + " is larger than 1 MiB; nothing is played.");
        return nullptr;
    }
    ParsedScript parsed = ParseInputScript(text, path);
    // Reported ahead of the constructor, so this line comes before those about skipped lines. A
    // key press counts as two steps here.
    report("Playing the input script " + path + ": " + std::to_string(parsed.steps.size()) +
           " steps.");
    return std::make_unique<InputScript>(std::move(parsed), std::move(report));
}

namespace {

// One probe for the process, built on first use, so it can be filled before or after a script is
// made. WaitOver and Click test each of its functions before calling it.
WindowProbe& Probe() {
    static WindowProbe probe;
    return probe;
}

}  // namespace

InputScript::InputScript(ParsedScript parsed, Reporter report)
    : steps_(std::move(parsed.steps)),
      report_(std::move(report)),
      framesPerSecond_(parsed.framesPerSecond),
      source_(std::move(parsed.source)) {
    // Without a pace clock_ stays empty and FramePresented has no clock to step.
    if (framesPerSecond_ > 0) {
        clock_ = std::make_unique<SteppedClock>(framesPerSecond_);
    }
    for (const std::string& error : parsed.errors) {
        // Goes through report_, because the parameter has been moved from by now.
        report_(error);
    }
}

InputScript::~InputScript() = default;

void InputScript::SetWindowProbe(WindowProbe probe) {
    Probe() = std::move(probe);
}

void InputScript::MarkFrame(const std::string& name) {
    if (!IsCaptureName(name)) {
        report_("The program's mark '" + name + "' is no mark name; it is not written.");
        return;
    }
    // Held back until FramePresented, so the mark gets the number and time of the frame that shows
    // what the program marked.
    frameMarks_.push_back(name);
}

// Names the captures due on the frame about to be presented. It must be asked before
// FramePresented, which passes over captures without a trace.
std::vector<std::string> InputScript::CapturesAt() const {
    std::vector<std::string> names;
    const std::uint32_t frame = NextFrame();
    // Steps after a wait still pending are not due yet, whatever their frame.
    for (std::size_t i = next_; !failed_ && i < steps_.size() && Due(steps_[i]) <= frame; ++i) {
        if (steps_[i].action == ScriptAction::kWait) {
            break;
        }
        if (Due(steps_[i]) == frame && steps_[i].action == ScriptAction::kCapture) {
            names.push_back(steps_[i].name);
        }
    }
    return names;
}

namespace {

// Compares each channel by itself: with 100 wanted and a tolerance of 2, 98 to 102 pass and 103
// fails, however well the other two match.
bool SameColour(const int seen[3], const int wanted[3], int tolerance) {
    for (int c = 0; c < 3; ++c) {
        if (std::abs(seen[c] - wanted[c]) > tolerance) {
            return false;
        }
    }
    return true;
}

// A colour wait ends on the colour the frame settles on, not on one passing by in a fade.
constexpr int kColourWaitTolerance = 2;

}  // namespace

// Looks at the next step alone, since a wait further on is not in force yet. The pointer leads
// into steps_.
const ScriptStep* InputScript::PendingColourWait() const {
    if (failed_ || next_ >= steps_.size()) {
        return nullptr;
    }
    const ScriptStep& step = steps_[next_];
    const bool due = Due(step) <= NextFrame();
    return due && step.action == ScriptAction::kWait && step.wait == WaitFor::kColour ? &step
                                                                                      : nullptr;
}

// True in exactly the cases where CheckFrame would call its reader, so a caller can skip fetching
// pixels otherwise. The two walks must be changed together.
bool InputScript::WantsPixels() const {
    if (PendingColourWait() != nullptr) {
        return true;
    }
    const std::uint32_t frame = NextFrame();
    for (std::size_t i = next_; !failed_ && i < steps_.size() && Due(steps_[i]) <= frame; ++i) {
        if (steps_[i].action == ScriptAction::kWait) {
            break;
        }
        if (Due(steps_[i]) == frame && steps_[i].action == ScriptAction::kExpect) {
            return true;
        }
    }
    return false;
}

void InputScript::CheckFrame(const PixelReader& read) {
    if (const ScriptStep* wait = PendingColourWait()) {
        int seen[3] = {-1, -1, -1};
        // Overwritten on each frame of the wait, so FramePresented acts on the latest picture.
        // Pixels that cannot be read count as the wrong colour here, and the wait goes on up to
        // its bound.
        colourSeen_ = read && read(wait->x, wait->y, &seen[0], &seen[1], &seen[2]) &&
                      SameColour(seen, wait->rgb, kColourWaitTolerance);
        // Nothing behind a pending wait is due, so there are no expectations to check.
        return;
    }
    const std::uint32_t frame = NextFrame();
    for (std::size_t i = next_; !failed_ && i < steps_.size() && Due(steps_[i]) <= frame; ++i) {
        const ScriptStep& step = steps_[i];
        if (step.action == ScriptAction::kWait) {
            break;
        }
        if (Due(step) != frame || step.action != ScriptAction::kExpect) {
            continue;
        }
        int seen[3] = {-1, -1, -1};
        // Unlike for a wait, an unreadable pixel ends the play: an expectation has just this one
        // frame to be met.
        if (!read || !read(step.x, step.y, &seen[0], &seen[1], &seen[2])) {
            Fail(step, "the frame's pixels cannot be read");
            return;
        }
        if (!SameColour(seen, step.rgb, step.tolerance)) {
            Fail(step, "the pixel at " + std::to_string(step.x) + ", " + std::to_string(step.y) +
                           " is " + std::to_string(seen[0]) + " " + std::to_string(seen[1]) + " " +
                           std::to_string(seen[2]) + ", not " + std::to_string(step.rgb[0]) + " " +
                           std::to_string(step.rgb[1]) + " " + std::to_string(step.rgb[2]) +
                           " within " + std::to_string(step.tolerance));
            return;
        }
    }
}

// Call once per frame shown, after CheckFrame has looked at it. The count goes up first, so marks
// and failures name the frame just shown; the clock moves before the steps, so a clock wait sees
// this frame's period.
void InputScript::FramePresented() {
    ++presented_;
    for (const std::string& name : frameMarks_) {
        Mark(name);
    }
    frameMarks_.clear();
    if (clock_) {
        clock_->Step();
    }
    // Several steps may be due at once and all run now. failed_ is tested on each round because a
    // click or a wait can fail inside the loop.
    while (!failed_ && next_ < steps_.size() && Due(steps_[next_]) <= presented_) {
        const ScriptStep& step = steps_[next_];
        if (step.action == ScriptAction::kWait) {
            if (!WaitOver(step)) {
                // next_ stays on the wait, so it is asked again after the next frame and nothing
                // behind it runs.
                return;
            }
            // How late the wait ended against its written frame: written for 10 and over at 25
            // gives 15. It is assigned, not added, because the difference already includes the
            // delay of earlier waits.
            shift_ = presented_ - step.frame;
        } else if (step.action == ScriptAction::kClick) {
            Click(step);
        } else if (step.action == ScriptAction::kMark) {
            // Captures and expectations fall through to the increment: CapturesAt and CheckFrame
            // dealt with them before the frame was shown.
            Mark(step.name);
        } else if (step.action != ScriptAction::kCapture && step.action != ScriptAction::kExpect) {
            Push(step);
        }
        ++next_;
    }
}

// Tells whether the wait has ended, and fails the play when it has run out. Called once per frame
// while the wait is pending, which the colour and clock cases rely on for their state.
bool InputScript::WaitOver(const ScriptStep& step) {
    const WindowProbe& probe = Probe();
    // With no probe set every window counts as absent: a wait for "gone" ends at once, the other
    // two window waits run to their bound.
    const bool exists = probe.exists && probe.exists(step.name);
    bool over = false;
    switch (step.wait) {
        case WaitFor::kExists:
            over = exists;
            break;
        case WaitFor::kGone:
            over = !exists;
            break;
        case WaitFor::kEnabled:
            over = exists && probe.enabled && probe.enabled(step.name);
            break;
        case WaitFor::kColour:
            over = colourSeen_;
            // The answer is used up, so a later colour wait cannot end on a frame judged for this
            // one.
            colourSeen_ = false;
            break;
        case WaitFor::kFile:
            // Asks only whether the path exists; the file may still be empty or half written.
            over = access(step.name.c_str(), F_OK) == 0;
            break;
        case WaitFor::kClock: {
            // The clock the game runs by: the pace's when there is one, else the machine's.
            const double now = MonotonicSeconds();
            // A negative start means not yet begun. Time runs from the first look, not from the
            // start of the play, and the start is made negative again for the next clock wait. At
            // a pace of 50, "wait ms 100" ends five frames after that first look.
            if (clockWaitStart_ < 0) {
                clockWaitStart_ = now;
            }
            // A nanosecond's grace: a paced wait of whole periods ends on its period, whatever
            // the rounding of the two readings.
            over = (now - clockWaitStart_) * 1000.0 >= double(step.bound) - 1e-6;
            if (over) {
                clockWaitStart_ = -1;
            }
            // Nothing to run out of: the clock always gets there.
            return over;
        }
    }
    // Due at frame 10 with a bound of 5, the wait is looked at on frames 10 to 15 and fails on 15.
    // over is tested first, so a wait fulfilled on its last frame still passes. The subtraction
    // cannot wrap, as the step is already due.
    if (!over && presented_ - Due(step) >= step.bound) {
        if (step.wait == WaitFor::kColour) {
            Fail(step, "the pixel at " + std::to_string(step.x) + ", " + std::to_string(step.y) +
                           " did not turn " + std::to_string(step.rgb[0]) + " " +
                           std::to_string(step.rgb[1]) + " " + std::to_string(step.rgb[2]) +
                           " within " + std::to_string(step.bound) + " frames");
        } else if (step.wait == WaitFor::kFile) {
            Fail(step, "the file " + step.name + " did not appear within " +
                           std::to_string(step.bound) + " frames");
        } else {
            // Indexed by the value of WaitFor, so kExists, kGone and kEnabled must stay its first
            // three in this order. The other kinds have been handled above.
            static const char* const kWhat[] = {"exist", "be gone", "be enabled"};
            Fail(step, "the window " + step.name + " did not " + kWhat[int(step.wait)] +
                           " within " + std::to_string(step.bound) + " frames");
        }
    }
    return over;
}

void InputScript::Click(const ScriptStep& step) {
    const WindowProbe& probe = Probe();
    int x = 0;
    int y = 0;
    // The place is asked for at the moment of the click, so a window that has moved since the
    // script was written is still hit.
    if (!probe.centre || !probe.centre(step.name, &x, &y)) {
        Fail(step, "there is no window " + step.name + " to click");
        return;
    }
    // The copy keeps the frame for Send's error message. All three events go out in one frame, the
    // motion first, so the pointer is over the window before the button goes down.
    ScriptStep pointer = step;
    pointer.x = x;
    pointer.y = y;
    pointer.button = SDL_BUTTON_LEFT;
    for (ScriptAction action :
         {ScriptAction::kMotion, ScriptAction::kButtonDown, ScriptAction::kButtonUp}) {
        pointer.action = action;
        Push(pointer);
    }
}

void InputScript::Fail(const ScriptStep& step, const std::string& why) {
    // Final: FramePresented and the look-ahead methods test this flag, and it is not lowered again
    // here. The message stays in failure_ besides being reported.
    failed_ = true;
    failure_ = source_ + ":" + std::to_string(step.line) + ": " + why + " (frame " +
               std::to_string(presented_) + "); the play stops";
    report_(failure_);
}

// Appends the name, the time in nanoseconds and the number of frames shown. Without the variable
// marks are dropped quietly. The file is opened and closed for each mark, so earlier ones are
// already written if the program ends suddenly.
void InputScript::Mark(const std::string& name) {
    const char* path = std::getenv(kMarksVariable);
    if (path == nullptr || *path == '\0') {
        return;
    }
    timespec now{};
    // Reads the system's clock directly, so marks show real time even when a pace drives the
    // game's. 12 s and 5 ns become 12000000005.
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long nanoseconds = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    std::ofstream marks(path, std::ios::app);
    marks << name << ' ' << nanoseconds << ' ' << presented_ << '\n';
    // This one test also catches a file that could not be opened, since the stream has then failed
    // before the write.
    if (!marks.flush()) {
        report_("The input script's mark " + name + " could not be written to " + path);
    }
}

// Turns a step into an SDL event and keeps the pretended state of buttons, modifiers and pointer,
// because pushed events do not change SDL's own. Steps must therefore come through here in order.
void InputScript::Push(const ScriptStep& step) {
    SDL_Event event;
    SDL_zero(event);
    switch (step.action) {
        case ScriptAction::kMotion:
            event.type = SDL_MOUSEMOTION;
            event.motion.windowID = windowId_;
            event.motion.state = heldButtons_;
            event.motion.x = step.x;
            event.motion.y = step.y;
            // Needs the previous position, which is why lastX_ and lastY_ are updated only after
            // the switch.
            event.motion.xrel = step.x - lastX_;
            event.motion.yrel = step.y - lastY_;
            break;
        case ScriptAction::kButtonDown:
        case ScriptAction::kButtonUp: {
            const bool down = step.action == ScriptAction::kButtonDown;
            event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            event.button.windowID = windowId_;
            event.button.button = Uint8(step.button);
            event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
            // Two quick presses thus arrive as two single clicks, never as a double one.
            event.button.clicks = 1;
            event.button.x = step.x;
            event.button.y = step.y;
            if (down) {
                // A mask with one bit per button: left is 1 and right is 4, so holding both gives
                // 5. Later motions report it as their state.
                heldButtons_ |= SDL_BUTTON(step.button);
            } else {
                heldButtons_ &= ~SDL_BUTTON(step.button);
            }
            break;
        }
        case ScriptAction::kKeyDown:
        case ScriptAction::kKeyUp: {
            const bool down = step.action == ScriptAction::kKeyDown;
            event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            event.key.windowID = windowId_;
            event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            event.key.keysym.sym = step.key;
            event.key.keysym.scancode = SDL_GetScancodeFromKey(step.key);
            // Updated before it is stored in the event, so a Shift's own key-down already carries
            // Shift and its key-up no longer does. EventPump remembers this mask for the mouse
            // events that follow.
            if (down) {
                heldModifiers_ |= ModifierOf(step.key);
            } else {
                heldModifiers_ &= std::uint16_t(~ModifierOf(step.key));
            }
            event.key.keysym.mod = heldModifiers_;
            break;
        }
        case ScriptAction::kQuit:
            event.type = SDL_QUIT;
            break;
        case ScriptAction::kText:
            // One step may need several events, so PushText sends them itself.
            PushText(step);
            return;
        case ScriptAction::kFocus:
            event.type = SDL_WINDOWEVENT;
            event.window.windowID = windowId_;
            event.window.event =
                step.gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
            break;
        // FramePresented handles these without coming here; they are listed so that the switch
        // names each action.
        case ScriptAction::kCapture:
        case ScriptAction::kClick:
        case ScriptAction::kWait:
        case ScriptAction::kExpect:
        case ScriptAction::kMark:
            return;
    }
    if (step.action == ScriptAction::kMotion || step.action == ScriptAction::kButtonDown ||
        step.action == ScriptAction::kButtonUp) {
        lastX_ = step.x;
        lastY_ = step.y;
    }
    Send(event, step);
}

// A refused event is reported and then lost; the play goes on with the next step.
void InputScript::Send(SDL_Event& event, const ScriptStep& step) {
    event.common.timestamp = SDL_GetTicks();
    if (SDL_PushEvent(&event) != 1) {
        report_("The input script's event of frame " + std::to_string(step.frame) +
                " could not be queued: " + SDL_GetError());
    }
}

void InputScript::PushText(const ScriptStep& step) {
    // SDL's text event holds 31 bytes; longer text goes in pieces cut between characters.
    constexpr std::size_t kPiece = sizeof(SDL_TextInputEvent::text) - 1;
    std::size_t start = 0;
    while (start < step.name.size()) {
        std::size_t end = std::min(step.name.size(), start + kPiece);
        // A UTF-8 byte of the form 10xxxxxx continues a character, so the cut moves back to where
        // that character starts. After 30 plain letters, a two-byte letter would be split at 31;
        // the first piece ends at 30 and the letter opens the second.
        while (end < step.name.size() && end > start &&
               (static_cast<unsigned char>(step.name[end]) & 0xC0) == 0x80) {
            --end;
        }
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_TEXTINPUT;
        event.text.windowID = windowId_;
        // At most kPiece bytes are copied into the zeroed event, so the last byte stays 0 and ends
        // the string.
        std::memcpy(event.text.text, step.name.data() + start, end - start);
        Send(event, step);
        start = end;
    }
}

}  // namespace port
