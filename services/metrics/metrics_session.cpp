/*
 * Holds the data behind the metrics file: the latest value of each name, a stopwatch per name and
 * the total play time, which is carried between runs in a four-byte file. Columns are small
 * objects that look up their text in the session when a block is evaluated, not when the column is
 * added. SetFolder must succeed before LoadTime, SaveTime or AppendCsvLine has any effect, since
 * it supplies their paths. On destruction the session appends the computer's specifications as two
 * last lines.
 */
#include "services/metrics/metrics_session.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <tinyxml.h>

#include "core/files/file.h"
#include "core/files/file_index.h"
#include "core/settings/settings.h"
#include "core/settings/xml_document.h"
#include "core/text/format.h"
#include "core/time/app_time.h"

namespace KS50 {

namespace {

const char kElapsedTimePrefix[] = "elapsed-time";
// "elapsed-time" has 12 characters, so "elapsed-time-boss" yields the stopwatch name "boss" from
// offset 13.
constexpr int kElapsedTimeNameStart = 13;  // after the prefix and one separator
const char kTimeFile[] = "/time.dat";
const char kTimeName[] = "user:time.dat";

bool StartsWith(const TString& text, const char* prefix) {
    return std::strncmp(text.CStr(), prefix, std::strlen(prefix)) == 0;
}

// Brings two spellings of a folder to one text so they can be compared: links and dots are
// resolved and trailing slashes dropped, except for the root itself. Returns an empty string on
// failure.
std::string CanonicalFolder(const TString& folder) {
    std::error_code error;
    std::filesystem::path path = std::filesystem::weakly_canonical(folder.CStr(), error);
    if (error) {
        return std::string();
    }
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

}  // namespace

TString TStatusValue::GetValue(const TMetricsSession& session) const {
    return session.GetStatus(argument_);
}

TString TElapsedTimeValue::GetValue(const TMetricsSession& session) const {
    int milliseconds = 0;
    if (!session.ReadStopwatch(argument_, &milliseconds)) {
        return "0";
    }
    // Whole seconds, cut and not rounded: 1999 ms gives "1". An unknown stopwatch also reads as
    // zero, so the column is never missing.
    return Format("%d", milliseconds / 1000);
}

TString TConstValue::GetValue(const TMetricsSession&) const {
    return argument_;
}

std::vector<TString> TStatusBlock::Evaluate(const TMetricsSession& session) const {
    std::vector<TString> texts;
    for (const auto& column : columns_) {
        texts.push_back(column->GetValue(session));
    }
    return texts;
}

TMetricsSession::TMetricsSession() : startTime_(GetAppTime()) {}

TMetricsSession::~TMetricsSession() {
    WriteSpecs();
}

// Time since this session was constructed plus the total of earlier runs, in milliseconds: 600000
// saved and 30000 ms into this run give 630000.
int TMetricsSession::GetElapsed() const {
    return TimeAdd(TimeDiff(GetAppTime(), startTime_), savedTime_);
}

// Reading does not stop a running watch. For an unknown name the output is left untouched, so
// callers set it to zero beforehand.
bool TMetricsSession::ReadStopwatch(const TString& name, int* milliseconds) const {
    auto found = stopwatches_.find(name);
    if (found == stopwatches_.end()) {
        return false;
    }
    const TStopwatch& watch = found->second;
    *milliseconds = watch.running
                        ? TimeAdd(watch.accumulated, TimeDiff(GetAppTime(), watch.startedAt))
                        : watch.accumulated;
    return true;
}

TString TMetricsSession::GetStatus(const TString& name) const {
    auto found = values_.find(name);
    return found == values_.end() ? TString() : found->second;
}

bool TMetricsSession::SetFolder(const TString& folder) {
    const std::string user = CanonicalFolder(GetFileSystemRoots().user);
    // The empty check comes first because two folders that both fail to resolve would otherwise
    // compare equal. A refused folder changes nothing.
    if (user.empty() || CanonicalFolder(folder) != user) {
        return false;
    }
    folder_ = TString(user.c_str());
    // SetOutputFile may come before or after this call; whichever comes second builds the full
    // path.
    outputPath_ = folder_ + fileName_;
    timePath_ = folder_ + kTimeFile;
    TSettings::Set("collectspecs", folder_);
    return true;
}

bool TMetricsSession::SetOutputFile(const TString& name) {
    // Both "stats.csv" and "/stats.csv" become "/stats.csv", ready to be appended to the folder;
    // the checks below look at the name without that slash.
    TString file = StartsWith(name, "/") ? name : "/" + name;
    const TString bare = file.Substring(1);
    // One plain name: no folder parts, so the file cannot leave the user folder.
    if (bare.IsEmpty() || bare == "." || bare == ".." || bare.FindChar('/') >= 0 ||
        bare.FindChar('\\') >= 0) {
        return false;
    }
    fileName_ = file;
    if (folder_.IsNotEmpty()) {
        outputPath_ = folder_ + fileName_;
    }
    return true;
}

void TMetricsSession::LoadTime() {
    if (timePath_.IsEmpty()) {
        return;
    }
    if (FILE* file = std::fopen(timePath_.CStr(), "rb")) {
        std::uint8_t bytes[4];
        // The total is stored low byte first, as SaveTime writes it. A missing or shorter file
        // leaves savedTime_ as it was.
        if (std::fread(bytes, 1, 4, file) == 4) {
            savedTime_ = int(std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                             std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24);
        }
        std::fclose(file);
    }
}

void TMetricsSession::SaveTime() const {
    if (timePath_.IsEmpty()) {
        return;
    }
    // GetElapsed already includes the saved time, so this replaces the old total and adds nothing
    // to it. For example, 70000 ms is written as the bytes 70 11 01 00 in hexadecimal.
    const std::uint32_t elapsed = std::uint32_t(GetElapsed());
    const std::uint8_t bytes[4] = {std::uint8_t(elapsed), std::uint8_t(elapsed >> 8),
                                   std::uint8_t(elapsed >> 16), std::uint8_t(elapsed >> 24)};
    // Replaced whole (the folder is the user folder, SetFolder sees to that): a crash in the
    // middle of a write in place would cut the player's total time to nothing.
    FileRewrite(kTimeName, bytes, 4);
}

// A name with the elapsed-time prefix sets a stopwatch to the given milliseconds and leaves it
// stopped. For other names the value is a command: "0" pauses, "restart" begins again from zero,
// anything else starts a stopped watch. Started at 1000, paused at 4000 and started again at
// 10000, a watch reads 5000 at 12000.
void TMetricsSession::UpdateTimer(const TString& name, const TString& value) {
    const int now = GetAppTime();
    if (StartsWith(name, kElapsedTimePrefix)) {
        const TString watchName = name.Substring(kElapsedTimeNameStart);
        if (watchName.IsNotEmpty()) {
            TStopwatch& watch = stopwatches_[watchName];
            watch.accumulated = value.ToInt();
            watch.running = false;
        }
        return;
    }
    TStopwatch& watch = stopwatches_[name];
    if (value == "0") {
        if (watch.running) {
            watch.accumulated = TimeAdd(watch.accumulated, TimeDiff(now, watch.startedAt));
            watch.running = false;
        }
    } else if (StartsWith(value, "restart")) {
        watch.accumulated = 0;
        watch.startedAt = now;
        // A watch that is already running keeps its start, so a change from "1" to "2" loses no
        // time.
        watch.running = true;
    } else if (!watch.running) {
        watch.startedAt = now;
        watch.running = true;
    }
}

TString TMetricsSession::FilterElapsed(const TString& name, const TString& value) const {
    if (!StartsWith(name, kElapsedTimePrefix)) {
        return value;
    }
    int milliseconds = 0;
    const TString watchName = name.Substring(kElapsedTimeNameStart);
    if (watchName.IsEmpty()) {
        return value;
    }
    // The result can be ignored because milliseconds starts at zero, which is what an unknown
    // stopwatch shows. The number is padded on the left to 12 characters.
    ReadStopwatch(watchName, &milliseconds);
    return Format("%12d", milliseconds);
}

// Quotes inside the text are doubled. Text that starts with a digit and has no comma stays bare,
// so 12 is written as 12, while 1,5 and -5 are put in quotes.
TString FormatCsvField(const TString& text) {
    TString doubled = text;
    doubled.Replace("\"", "\"\"");
    const char first = text.CStr()[0];
    if (first >= '0' && first <= '9' && text.FindChar(',') < 0) {
        return doubled;
    }
    return "\"" + doubled + "\"";
}

TString FormatMetricsTimestamp(int elapsedMilliseconds) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The commas are deliberate: date, time and elapsed seconds become three columns, so this text
    // must not go through FormatCsvField.
    return Format("%02d.%02d.%04d,%02d:%02d:%02d,%d", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                  elapsedMilliseconds / 1000);
}

void TMetricsSession::AppendCsvLine(const TString& prefix,
                                    const std::vector<TString>& fields) const {
    if (folder_.IsEmpty()) {
        return;  // nothing is written before the user folder is known
    }
    TString line = prefix + "," + FormatMetricsTimestamp(GetElapsed());
    for (const TString& field : fields) {
        line += "," + FormatCsvField(field);
    }
    line += "\r\n";
    // Append mode keeps the lines of earlier runs, and closing after each line hands it to the
    // system at once.
    if (FILE* file = std::fopen(outputPath_.CStr(), "ab")) {
        std::fwrite(line.CStr(), 1, std::size_t(line.ByteLength()), file);
        std::fclose(file);
    }
}

void TMetricsSession::WriteSpecs() {
    TSettings::Set("getspecs", folder_);
    const TString specs = TSettings::Get("specs", "");
    if (specs.IsEmpty()) {
        return;
    }
    TiXmlDocument document;
    ParseString(document, specs);
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr) {
        return;
    }
    std::vector<TString> names;
    std::vector<TString> texts;
    for (const TiXmlElement* child = root->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        names.push_back(child->Value());
        // An element without text still adds an empty entry, which keeps each value under its name
        // in the two lines written below.
        texts.push_back(child->GetText() ? child->GetText() : "");
    }
    AppendCsvLine("ComputerSpecFields", names);
    AppendCsvLine("ComputerSpecs", texts);
}

}  // namespace KS50
