// The game's one keyboard state: a flag per key code (set by a key-down, cleared by its key-up
// or by the one test that sees it), the modifier flags of the last key-down, the input level
// that decides which key tests may see the keys, and the typed text queued while capture is
// on. A modal tool (the debug console) raises the level so the game's own key tests below it
// read every key as up.
#pragma once

#include <deque>
#include <unordered_set>
#include <vector>

#include "core/text/string.h"

class key_state {
public:
    static key_state& get();

    // Fed by the game windows' key handlers with the framework's key codes (`TKeyCode`). A
    // flag is kept per whole code: the low bytes of the negative codes of function and arrow
    // keys are characters of national layouts the input layer passes on (F12 is -89, '§'
    // 167), so the two must not share a flag.
    void key_down(int key, int flags);
    void key_up(int key);
    // Queues typed text (UTF-8) only while capture is on.
    void text_add(const KS50::TString& text);

    // Saves the present level and makes `new_level` current.
    void level_push(int new_level);
    // Makes the last saved level current again; true when none was saved (nothing changes).
    bool level_pop();
    int level_get() const { return level_; }

    // Whether the key went down since the last test that saw it; the test clears the flag, so
    // each press is seen once. A test below the present level sees nothing and leaves the flag.
    bool key_take(int key, int level);
    // The oldest queued text, removed; empty when none is queued or `level` is below the
    // present level.
    KS50::TString text_take(int level);

    // The modifier flags of the last key-down (0 before any), what the Lua global `keyb_flags`
    // answers.
    int last_flags() const { return last_flags_; }

    void text_capture_set(bool on) { capture_ = on; }
    bool text_capture() const { return capture_; }

    // Back to the start-up state (tests).
    void reset();

private:
    std::unordered_set<int> pressed_;
    int last_flags_ = 0;
    int level_ = 0;
    std::vector<int> saved_levels_;
    std::deque<KS50::TString> typed_;
    bool capture_ = false;
};
