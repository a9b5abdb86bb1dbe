#include "core/debug/log.h"

#include "core/text/string.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

namespace KS50 {

namespace {

constexpr char kLogFileName[] = "/logfile.txt";
constexpr char kMemoryLimitPrefix[] = "__MEMORYMAX__";

// Past this position the next line goes back to kWrapPosition, keeping the run's start.
constexpr long kWrapLimit = 102400;
constexpr long kWrapPosition = 51200;
constexpr char kWrapBanner[] =
    "\n\n\n\n ****************** LOG WRAP AROUND ******************\n\n\n\n";

struct TLogState {
    // Worker threads log too; one lock keeps lines whole and the write position true.
    std::mutex lock;
    std::string path;
    long writePosition = 0;
};

TLogState& State() {
    // Never destroyed: threads still running at exit may log after static destruction began.
    static TLogState* state = new TLogState;
    return *state;
}

// The local time in asctime's layout without its newline, e.g. "Thu Jan 26 14:03:07 2012".
// Built by hand so that neither the locale nor asctime's shared buffer can change it.
std::string LocalTimeText() {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d",
                  kDays[(local.tm_wday % 7 + 7) % 7], kMonths[(local.tm_mon % 12 + 12) % 12],
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, 1900 + local.tm_year);
    return text;
}

}  // namespace

void SetLogFolder(const char* folder) {
    if (folder != nullptr &&
        std::strncmp(folder, kMemoryLimitPrefix, sizeof kMemoryLimitPrefix - 1) == 0) {
        return;
    }
    TLogState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    if (folder == nullptr) {
        state.path.clear();
        return;
    }
    // One level only; a folder that cannot be made shows later as lines that cannot be written.
    std::error_code ignored;
    std::filesystem::create_directory(folder, ignored);
    state.path = std::string(folder) + kLogFileName;
    std::remove(state.path.c_str());
    state.writePosition = 0;
}

TString GetLogPath() {
    TLogState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    return TString(state.path.c_str());
}

void Log(const TString& message) {
    Log(message.CStr());
}

void Log(const char* message) {
    TLogState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    if (state.path.empty()) {
        return;
    }
    std::FILE* file = std::fopen(state.path.c_str(), "r+b");
    if (file == nullptr) {
        file = std::fopen(state.path.c_str(), "wb");
    }
    if (file == nullptr) {
        return;
    }
    std::string line = LocalTimeText();
    line += ": ";
    line += message != nullptr ? message : "";
    line += "\n";

    long position = state.writePosition;
    bool wrapped = position > kWrapLimit;
    if (wrapped) {
        position = kWrapPosition;
    }
    if (std::fseek(file, position, SEEK_SET) == 0) {
        if (wrapped) {
            state.writePosition = kWrapPosition;
            std::fwrite(kWrapBanner, 1, sizeof kWrapBanner - 1, file);
        }
        std::fwrite(line.data(), 1, line.size(), file);
        long after = std::ftell(file);
        if (after >= 0) {
            state.writePosition = after;
        }
        std::fflush(file);
    }
    std::fclose(file);
}

}  // namespace KS50
