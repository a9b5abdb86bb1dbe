// What a test causes in both logs: the framework's, where the checked number conversion
// writes, and the game's channels, which reach only the console.
#pragma once

#include <string>

#include "game/model/game_log.h"
#include "tests/core/script/log_capture.h"

class captured_log {
public:
    captured_log() {
        game_log_console_set([this](const KS50::TString& line, int) {
            game_lines_ += line.CStr();
            game_lines_ += '\n';
        });
    }
    ~captured_log() { game_log_console_set(game_log_console_fn()); }
    captured_log(const captured_log&) = delete;
    captured_log& operator=(const captured_log&) = delete;

    std::string text() const { return framework_.Text() + game_lines_; }
    // The lines that hold `what`.
    int lines_with(const std::string& what) const {
        const std::string all = text();
        int count = 0;
        for (size_t at = all.find(what); at != std::string::npos;
             at = all.find(what, at + what.size())) {
            ++count;
        }
        return count;
    }

private:
    KS50::test::TLogCapture framework_;
    std::string game_lines_;
};
