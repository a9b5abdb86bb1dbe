/*
 * Holds one process-wide record of pressed keys and queued text. Readers pass their level and
 * consume what they take; a reader below the current level gets nothing.
 */
#include "game/windows/key_state.h"

namespace {
// Text nobody takes (capture left on with no reader) must not pile up for the length of the
// run.
constexpr std::size_t kMaxQueuedTexts = 256;
}  // namespace

key_state& key_state::get() {
    static key_state state;
    return state;
}

void key_state::key_down(int key, int flags) {
    pressed_.insert(key);
    last_flags_ = flags;
}

void key_state::key_up(int key) {
    pressed_.erase(key);
}

void key_state::text_add(const KS50::TString& text) {
    if (!capture_ || text.IsEmpty()) {
        return;
    }
    // At 256 entries the oldest goes, so the newest text is kept.
    if (typed_.size() >= kMaxQueuedTexts) {
        typed_.pop_front();
    }
    typed_.push_back(text);
}

// From level 0, pushing 5 shuts out a reader at 3 but not one at 5, until the pop restores 0.
void key_state::level_push(int new_level) {
    saved_levels_.push_back(level_);
    level_ = new_level;
}

// True means nothing was saved and the level stayed unchanged; a successful pop returns false.
bool key_state::level_pop() {
    if (saved_levels_.empty()) {
        return true;
    }
    level_ = saved_levels_.back();
    saved_levels_.pop_back();
    return false;
}

bool key_state::key_take(int key, int level) {
    if (level < level_) {
        return false;
    }
    return pressed_.erase(key) != 0;
}

KS50::TString key_state::text_take(int level) {
    if (level < level_ || typed_.empty()) {
        return KS50::TString();
    }
    KS50::TString text = typed_.front();
    typed_.pop_front();
    return text;
}

void key_state::reset() {
    pressed_.clear();
    last_flags_ = 0;
    level_ = 0;
    saved_levels_.clear();
    typed_.clear();
    capture_ = false;
}
