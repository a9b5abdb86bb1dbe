#include "port/input/input_script.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

namespace port {

namespace {

// Frames beyond this are never reached by a run that is meant to end; a larger number is a typo.
constexpr long kMaxFrame = 100000000;
// Positions are window pixels; anything outside this range cannot be one.
constexpr long kMaxCoordinate = 65535;
constexpr long kMaxFramesPerSecond = 1000;

struct Words {
    std::vector<std::string> list;
    std::string rest;  // the text after the third word, blanks trimmed at both ends
};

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

Words Split(const std::string& line) {
    Words words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) {
            ++i;
        }
        if (i == line.size()) {
            break;
        }
        if (words.list.size() == 3) {
            words.rest = Trim(line.substr(i));
        }
        const std::size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) {
            ++i;
        }
        words.list.push_back(line.substr(start, i - start));
    }
    return words;
}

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

bool IsCaptureName(const std::string& name) {
    if (name.empty() || name.size() > InputScript::kMaxCaptureName) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
}

// One line's step; false with the reason when the line is not one.
bool ParseStep(const Words& words, ScriptStep* step, std::string* why) {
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
        const std::string name = w.size() > 3 ? words.rest : std::string();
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
    *why = "unknown action '" + action + "'";
    return false;
}

}  // namespace

ParsedScript ParseInputScript(const std::string& text, const std::string& source) {
    ParsedScript parsed;
    std::size_t start = 0;
    int lineNumber = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        ++lineNumber;
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const Words words = Split(WithoutComment(line));
        if (words.list.empty()) {
            continue;
        }
        ScriptStep step;
        std::string why;
        if (words.list[0] == "pace") {
            long pace = 0;
            if (words.list.size() == 2 &&
                ReadNumber(words.list[1], 1, kMaxFramesPerSecond, &pace)) {
                parsed.framesPerSecond = int(pace);
                continue;
            }
            why = "pace needs one whole number of frames per second from 1 to 1000";
        }
        if (!why.empty() || !ParseStep(words, &step, &why)) {
            std::ostringstream error;
            error << source << ":" << lineNumber << ": " << why
                  << " (line skipped): " << Trim(line);
            parsed.errors.push_back(error.str());
            continue;
        }
        if (step.action == ScriptAction::kKeyDown && step.name == "press") {
            step.name.clear();
            parsed.steps.push_back(step);
            step.action = ScriptAction::kKeyUp;
        }
        if (step.action != ScriptAction::kCapture) {
            step.name.clear();
        }
        parsed.steps.push_back(std::move(step));
    }
    std::stable_sort(parsed.steps.begin(), parsed.steps.end(),
                     [](const ScriptStep& a, const ScriptStep& b) { return a.frame < b.frame; });
    return parsed;
}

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
    if (file) {
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    if (!file.good() && !file.eof()) {
        report("The input script " + path + " cannot be read; nothing is played.");
        return nullptr;
    }
    if (text.size() > kMaxFileBytes) {
        report("The input script " + path + " is larger than 1 MiB; nothing is played.");
        return nullptr;
    }
    ParsedScript parsed = ParseInputScript(text, path);
    report("Playing the input script " + path + ": " + std::to_string(parsed.steps.size()) +
           " steps.");
    return std::make_unique<InputScript>(std::move(parsed), std::move(report));
}

InputScript::InputScript(ParsedScript parsed, Reporter report)
    : steps_(std::move(parsed.steps)),
      report_(std::move(report)),
      framesPerSecond_(parsed.framesPerSecond) {
    for (const std::string& error : parsed.errors) {
        report_(error);
    }
}

std::vector<std::string> InputScript::CapturesAt() const {
    std::vector<std::string> names;
    const std::uint32_t frame = NextFrame();
    for (std::size_t i = next_; i < steps_.size() && steps_[i].frame <= frame; ++i) {
        if (steps_[i].frame == frame && steps_[i].action == ScriptAction::kCapture) {
            names.push_back(steps_[i].name);
        }
    }
    return names;
}

void InputScript::FramePresented() {
    ++presented_;
    KeepPace();
    while (next_ < steps_.size() && steps_[next_].frame <= presented_) {
        if (steps_[next_].action != ScriptAction::kCapture) {
            Push(steps_[next_]);
        }
        ++next_;
    }
}

void InputScript::KeepPace() {
    if (framesPerSecond_ <= 0) {
        return;
    }
    const std::uint64_t now = SDL_GetTicks64();
    if (presented_ == 1) {
        startTicks_ = now;
        return;
    }
    const std::uint64_t due =
        startTicks_ + std::uint64_t(presented_ - 1) * 1000u / std::uint64_t(framesPerSecond_);
    if (due > now) {
        SDL_Delay(Uint32(due - now));
    }
}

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
            event.button.clicks = 1;
            event.button.x = step.x;
            event.button.y = step.y;
            if (down) {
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
            break;
        }
        case ScriptAction::kQuit:
            event.type = SDL_QUIT;
            break;
        case ScriptAction::kCapture:
            return;
    }
    if (step.action == ScriptAction::kMotion || step.action == ScriptAction::kButtonDown ||
        step.action == ScriptAction::kButtonUp) {
        lastX_ = step.x;
        lastY_ = step.y;
    }
    event.common.timestamp = SDL_GetTicks();
    if (SDL_PushEvent(&event) != 1) {
        report_("The input script's event of frame " + std::to_string(step.frame) +
                " could not be queued: " + SDL_GetError());
    }
}

}  // namespace port
