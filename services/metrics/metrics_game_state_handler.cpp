/*
 * Interprets name and value pairs as a small block language and otherwise feeds them to the
 * session's timers and values. OnStateChange first writes elapsed blocks that are due, then lets
 * the parse state decide: outside a block a name may open one, inside a block it adds a column or
 * closes it. currentBlock_ is a borrowed pointer into whichever owner holds the open block, so it
 * must be cleared before that block is destroyed. Blocks reach the file through the subclass's
 * WriteBlock, which therefore needs a live subclass.
 */
#include "services/metrics/metrics_game_state_handler.h"

#include <cstring>

#include "core/text/format.h"

namespace KS50 {

namespace {

const char kBeginStatus[] = "begin-status";
const char kBeginSession[] = "begin-session";
const char kBeginElapsed[] = "begin-elapsed";
// "begin-elapsed" has 13 characters, so in "begin-elapsed-30" the number starts at offset 14.
constexpr int kElapsedMinutesStart = 14;  // after "begin-elapsed" and one separator
const char kErrorPrefix[] = "TDawnsightHandlerError";
const char kBadTimeValue[] = "Incorrect time value in: ";
constexpr int kMillisecondsPerMinute = 60000;

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

TMetricsGameStateHandler::TMetricsGameStateHandler()
    : session_(std::make_unique<TMetricsSession>()) {}

TMetricsGameStateHandler::~TMetricsGameStateHandler() {
    // Due elapsed blocks were written by the subclass's destructor: a block cannot be written
    // from here, where the subclass that writes it is gone already.
    session_->SaveTime();
}

// The map is ordered by minute, so the loop can stop at the first block that is not due. Division
// drops the part minute: a block for minute 5 waits at 299999 ms (4) and is written at 300000 ms
// (5). Each block leaves the map before it is written, so it goes out once.
void TMetricsGameStateHandler::CheckTimers() {
    while (timersEnabled_ && !elapsedBlocks_.empty()) {
        auto first = elapsedBlocks_.begin();
        if (session_->GetElapsed() / kMillisecondsPerMinute < first->first) {
            return;
        }
        std::unique_ptr<TStatusBlock> block = std::move(first->second);
        elapsedBlocks_.erase(first);
        // The block is destroyed at the end of this pass, so the pointer must not outlive it. With
        // a null pointer, ProcessBlock ignores further columns until the closing name.
        if (currentBlock_ == block.get()) {
            currentBlock_ = nullptr;  // still being filled: it goes out as it stands
        }
        WriteBlock(*block, *session_);
    }
}

// Returns true when the name belongs to the block language, even if the block is refused or
// skipped; the parse state then makes the lines up to the closing name disappear with it.
bool TMetricsGameStateHandler::OpenBlock(const TString& name, const TString& value) {
    if (name == kBeginStatus) {
        parseState_ = kStatus;
        statusBlock_ = std::make_unique<TStatusBlock>(value);
        currentBlock_ = statusBlock_.get();
        return true;
    }
    if (name == kBeginSession) {
        parseState_ = kSession;
        // A session name opened a second time continues the same block, so its new columns follow
        // the earlier ones.
        std::unique_ptr<TStatusBlock>& block = sessionBlocks_[value];
        if (!block) {
            block = std::make_unique<TStatusBlock>(value);
        }
        currentBlock_ = block.get();
        return true;
    }
    if (!StartsWith(name.CStr(), kBeginElapsed)) {
        return false;
    }
    parseState_ = kElapsed;
    currentBlock_ = nullptr;
    const int minutes =
        name.ByteLength() > kElapsedMinutesStart ? name.ToInt(kElapsedMinutesStart) : 0;
    // No number, or a zero, is reported as an error line. The state stays kElapsed with no current
    // block, so the block's contents are swallowed.
    if (minutes == 0) {
        // Only marks beyond the time saved by earlier runs are collected. With 600000 ms saved,
        // which is 10 minutes, mark 10 is skipped and mark 11 gets a block.
        session_->AppendCsvLine(kErrorPrefix, {kBadTimeValue + name});
    } else if (unsigned(minutes) > unsigned(session_->GetSavedTime() / kMillisecondsPerMinute)) {
        std::unique_ptr<TStatusBlock>& block = elapsedBlocks_[minutes];
        if (!block) {
            block = std::make_unique<TStatusBlock>();
        }
        block->SetName(value);
        currentBlock_ = block.get();
    } else {
        parseState_ = kSkipping;
        currentBlock_ = &skipBlock_;
    }
    return true;
}

void TMetricsGameStateHandler::ProcessBlock(const TString& name, const TString& value) {
    if (StartsWith(name.CStr(), "end-")) {
        // Only a status block is written on closing; session and elapsed blocks stay in their maps
        // until their own moment comes.
        if (parseState_ == kStatus && statusBlock_) {
            WriteBlock(*statusBlock_, *session_);
            statusBlock_.reset();
        }
        currentBlock_ = nullptr;
        parseState_ = kOutside;
        return;
    }
    if (currentBlock_ == nullptr) {
        return;  // a block whose opening was refused collects nothing
    }
    if (name == "add-state") {
        currentBlock_->Add(std::make_shared<TStatusValue>(value));
    } else if (name == "add-timer") {
        currentBlock_->Add(std::make_shared<TElapsedTimeValue>(value));
    } else if (name == "add-value") {
        currentBlock_->Add(std::make_shared<TConstValue>(value));
    }
}

bool TMetricsGameStateHandler::OnStateChange(const TString& name, const TString& value) {
    // Runs before the change is applied, so a block that is due is written with the values held
    // until now.
    CheckTimers();
    switch (parseState_) {
        case kOutside:
            if (OpenBlock(name, value)) {
                return true;
            }
            break;
        case kSkipping:
            if (StartsWith(name.CStr(), "end-")) {
                parseState_ = kOutside;
                currentBlock_ = nullptr;
            }
            return true;
        default:
            ProcessBlock(name, value);
            return true;
    }
    if (name == "commondatadir") {
        return false;
    }
    if (name == "userdatadir") {
        // The order matters: SetFolder provides the path LoadTime reads, and elapsed marks count
        // the saved time, so the timers start after both.
        if (session_->SetFolder(value)) {
            session_->LoadTime();
            timersEnabled_ = true;
        }
        return false;
    }
    if (name == "outputfile") {
        if (session_->SetOutputFile(value)) {
            session_->LoadTime();
            timersEnabled_ = true;
        }
        return false;
    }
    // Any other name drives a stopwatch and is also stored as a plain value, so one name can serve
    // both "add-timer" and "add-state".
    session_->UpdateTimer(name, value);
    session_->SetStatus(name, value);
    return false;
}

TString TMetricsGameStateHandler::FilterState(const TString& name, const TString& value) {
    CheckTimers();
    return session_->FilterElapsed(name, value);
}

// The answer is always false; this query and the ones below give the timers another chance to run
// between state changes.
bool TMetricsGameStateHandler::QueryRestartMode() {
    CheckTimers();
    return false;
}

bool TMetricsGameStateHandler::QueryJumpToMenu() {
    CheckTimers();
    return false;
}

bool TMetricsGameStateHandler::QueryMuteGame() {
    CheckTimers();
    return false;
}

bool TMetricsGameStateHandler::QueryPause() {
    CheckTimers();
    return false;
}

void TMetricsGameStateHandler::Shutdown() {
    // Session blocks are handed over only now, so their columns can be read with the values in
    // force at shutdown.
    for (const auto& entry : sessionBlocks_) {
        WriteBlock(*entry.second, *session_);
    }
    TGameStateHandler::Shutdown();
}

}  // namespace KS50
