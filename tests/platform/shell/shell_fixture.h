// Helpers for the shell's tests: a log in a private folder, and an attached platform record
// whose event callback records what reaches the game (events reach it through the record's
// window manager).
#pragma once

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/debug/log.h"
#include "core/settings/settings.h"
#include "core/text/string.h"
#include "platform/event.h"
#include "platform/platform_data.h"
#include "tests/port/support/temp_folder.h"

namespace shell_test {

class LogCapture {
public:
    LogCapture() { KS50::SetLogFolder(folder_.Path().c_str()); }
    ~LogCapture() { KS50::SetLogFolder(nullptr); }
    std::string Text() const {
        std::ifstream in(KS50::GetLogPath().CStr());
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    size_t Count(const std::string& line) const {
        const std::string text = Text();
        size_t n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++n;
        return n;
    }

private:
    port_test::TempFolder folder_;
};

// What the game's event callback saw.
inline std::vector<KS50::TEvent>& SeenEvents() {
    static std::vector<KS50::TEvent> events;
    return events;
}
inline bool& EventAnswer() {
    static bool answer = true;
    return answer;
}
inline bool RecordEvent(KS50::TEvent& event) {
    SeenEvents().push_back(event);
    return EventAnswer();
}

// An attached record (several instances allowed, so no lock is taken) with a recording event
// callback.
class AttachedRecord {
public:
    AttachedRecord()
        : record_(std::make_unique<KS50::TPlatformData>(nullptr, nullptr, "", 1, true)) {
        SeenEvents().clear();
        EventAnswer() = true;
        record_->eventCallback = &RecordEvent;
        record_->Attach();
    }
    ~AttachedRecord() {
        record_->Detach();
        KS50::TSettings::Clear();
    }
    KS50::TPlatformData& operator*() { return *record_; }
    KS50::TPlatformData* operator->() { return record_.get(); }

private:
    std::unique_ptr<KS50::TPlatformData> record_;
};

}  // namespace shell_test
