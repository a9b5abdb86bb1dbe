#include "game/model/game_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <unistd.h>

#include "core/debug/log.h"
#include "core/files/file.h"
#include "core/files/file_data.h"
#include "core/text/format.h"

using KS50::TString;

namespace {

game_log_console_fn& Console() {
    static game_log_console_fn console;
    return console;
}

bool gDebugFileOn = false;

TString& FatalBody() {
    static TString body;
    return body;
}

TString MakeLine(const char* channel, const char* format, va_list args) {
    return TString(channel) + ": " + KS50::VPrintf(format, args);
}

void ToConsole(const TString& line, int color) {
    if (Console()) {
        Console()(line, color);
    }
}

// A headless run's record of the game's lines, in the file KS50_GAME_LOG names: a scripted
// run is checked by what the game did without turning on developer mode, which changes what
// the game does. Unset, nothing is written.
void ToRunLog(const TString& line) {
    static const char* const path = std::getenv(kRunLogVariable);
    if (path == nullptr || *path == '\0') {
        return;
    }
    static std::mutex lock;
    const std::lock_guard<std::mutex> hold(lock);
    if (std::FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", line.CStr());
        std::fclose(file);
    }
}

void LogLine(const TString& line) {
    ToConsole(line, kGameLogColor);
    debug_file_append(line);
    ToRunLog(line);
}

}  // namespace

void game_log_console_set(game_log_console_fn console) {
    Console() = std::move(console);
}

void game_log(const char* channel, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const TString line = MakeLine(channel, format, args);
    va_end(args);
    LogLine(line);
}

void game_log_color(int color, const char* channel, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const TString line = MakeLine(channel, format, args);
    va_end(args);
    ToConsole(line, color);
}

void game_log_fatal(const char* channel, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const TString line = MakeLine(channel, format, args);
    va_end(args);
    LogLine(line);
    FatalBody() = line;
    // In a normal run neither console nor file exists: the framework log is the one place
    // that says why the game ended.
    KS50::Log(line);
    std::fflush(nullptr);
    // Static destructors must not run while the sound and loader threads still use what
    // they would tear down.
    _exit(1);
}

void debug_file_append(const TString& line) {
    if (!gDebugFileOn) {
        return;
    }
    KS50::TFile file;
    if (!file.Open(kDebugOutputFile, KS50::kFileAppend)) {
        return;
    }
    file.Write(line.CStr(), line.ByteLength());
    file.Write("\n", 1);
}

void debug_file_output_set(bool on) {
    gDebugFileOn = on;
}

const TString& game_log_fatal_body() {
    return FatalBody();
}
