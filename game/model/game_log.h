// The game's named log channels. A line is the channel, ": " and the formatted text; it goes to
// the debug console (when one is attached) and, while the debug file switch is on, to
// "user:debug_output.txt". Both exist only in debug mode, so a normal run logs nothing; a fatal
// line still ends the process. A headless run may also name a file in the environment variable
// KS50_GAME_LOG, to which every line is appended in any mode.
#pragma once

#include <functional>

#include "core/text/string.h"

// The colour of ordinary log lines on the console (packed 0xRRGGBB).
inline constexpr int kGameLogColor = 0xff4040;
inline constexpr const char* kDebugOutputFile = "user:debug_output.txt";
inline constexpr const char* kRunLogVariable = "KS50_GAME_LOG";

// Where console lines go: the debug console attaches itself here when it is made (and detaches
// with an empty function).
using game_log_console_fn = std::function<void(const KS50::TString& line, int color)>;
void game_log_console_set(game_log_console_fn console);

void game_log(const char* channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
void game_log_color(int color, const char* channel, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void game_log_fatal(const char* channel, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Appends the line and a line feed to the debug file while its switch is on.
void debug_file_append(const KS50::TString& line);
void debug_file_output_set(bool on);
// The body of the fatal requester: the last fatal line.
const KS50::TString& game_log_fatal_body();
