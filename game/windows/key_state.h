// The game's one keyboard state: which keys are down, the input level that decides which key
// tests may see them, and the typed text collected while capture is on. A modal tool (the
// debug console) raises the level so the game's own key tests below it read every key as up.
#pragma once

#include <set>
#include <vector>

#include "core/text/string.h"

class key_state {
public:
    static key_state& get();

    // Saves the present level and sets a new one; `level_pop` restores the last saved one
    // (nothing when none is saved).
    void level_push(int new_level);
    void level_pop();
    int level_get() const { return level_; }

    // Fed by the game windows' key handlers with the framework's key codes.
    void key_event(int key, bool down);
    // Whether the key is down for a test made at `test_level`; a test below the present level
    // reads every key as up.
    bool key_down(int key, int test_level = 0) const;
    // True once per press of the key since the last take, for a test at `test_level`.
    bool key_hit_take(int key, int test_level = 0);

    static void text_capture_set(bool on);
    static bool text_capture() { return capture_; }
    // Collects typed text (UTF-8) only while capture is on.
    void text_add(const KS50::TString& text);
    // The text typed since the last take, emptied.
    KS50::TString text_take();

    // Back to the start-up state (tests, and a new game window).
    void reset();

private:
    int level_ = 0;
    std::vector<int> saved_levels_;
    std::set<int> down_;
    std::vector<int> hits_;
    KS50::TString typed_;
    static bool capture_;
};
