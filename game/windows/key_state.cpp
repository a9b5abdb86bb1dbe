#include "game/windows/key_state.h"

#include <algorithm>

namespace {
constexpr std::size_t kMaxPendingHits = 64;
}

bool key_state::capture_ = false;

key_state& key_state::get() {
    static key_state state;
    return state;
}

void key_state::level_push(int new_level) {
    saved_levels_.push_back(level_);
    level_ = new_level;
}

void key_state::level_pop() {
    if (saved_levels_.empty()) {
        return;
    }
    level_ = saved_levels_.back();
    saved_levels_.pop_back();
}

void key_state::key_event(int key, bool down) {
    if (down) {
        down_.insert(key);
        // Presses nobody takes must not pile up for the length of the run.
        if (hits_.size() >= kMaxPendingHits) {
            hits_.erase(hits_.begin());
        }
        hits_.push_back(key);
    } else {
        down_.erase(key);
    }
}

bool key_state::key_down(int key, int test_level) const {
    return test_level >= level_ && down_.count(key) != 0;
}

bool key_state::key_hit_take(int key, int test_level) {
    if (test_level < level_) {
        return false;
    }
    auto hit = std::find(hits_.begin(), hits_.end(), key);
    if (hit == hits_.end()) {
        return false;
    }
    hits_.erase(hit);
    return true;
}

void key_state::text_capture_set(bool on) {
    capture_ = on;
}

void key_state::text_add(const KS50::TString& text) {
    if (capture_) {
        typed_ += text;
    }
}

KS50::TString key_state::text_take() {
    KS50::TString text = typed_;
    typed_ = KS50::TString();
    return text;
}

void key_state::reset() {
    level_ = 0;
    saved_levels_.clear();
    down_.clear();
    hits_.clear();
    typed_ = KS50::TString();
    capture_ = false;
}
