// The end-of-game screen (window type "win_summary"): the final score, the somnar pieces
// found, the hints and skips used and the rank reached, taken from the score system when the
// window's children exist. Opening it hands the score and the story medal its script's
// "medals_idx" names to the score system, which records them in the player's local high
// scores once the end of the story is stored, and starts the end music.
//
// The credits window of the same screen ("credits", anywhere under the root) stays hidden
// while the summary is open and shows when the summary's close message arrives. Closing (and,
// again, the window's end) marks the game finished for the player and resets their progress,
// so the next playthrough starts afresh.
#pragma once

#include "game/windows/win_base_fx.h"

namespace KS50 {
class TMessage;
}

class win_summary : public win_class<win_summary, win_base_fx> {
public:
    static constexpr const char* kTypeName = "win_summary";
    static constexpr const char* kClassName = "win_summary";
    static constexpr const char* kCreditsWindow = "credits";

    // Takes the focus of the top modal window (its close message comes here first), shows the
    // system pointer and hides the credits.
    win_summary();
    // Marks the game finished, as the close message does.
    ~win_summary() override;

    // Score, texts, local score, medal, end music.
    void after_post_children_init() override;
    // A close message marks the game finished and shows the credits; every message then goes
    // on as for any window.
    bool OnMessage(KS50::TMessage* message) override;
    // Steps the end music.
    bool OnTaskAnimate() override;

    int music_context_get() const { return music_context_; }

private:
    // The index of the story medal in the script's "medals_idx" (0 when it names none; -1
    // without a script).
    static int medal_index();
    // The game finished for the player, once.
    void finish();
    void music_start();

    int music_context_ = 0;
    bool finished_ = false;
    // The count of refusals told as the window opened: one told since is the end's own (the
    // end commits with the summary up).
    unsigned told_at_open_ = 0;
};
