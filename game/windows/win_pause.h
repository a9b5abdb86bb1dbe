// Windows that stop play while they are open (window types "win_pause" and
// "win_req_tutorial"): the pause screen the game window opens when the program loses the
// focus, and the board's requesters. While one exists the board is paused (pauses are counted,
// so nested windows resume play only when the last closes) and the plain pointer is shown.
// The tutorial requester also darkens the screen around the point its hint is about, with a
// sparkle there.
//
// The pause window does not hold the game window itself: it finds "game_window" when it opens
// and again when it closes, and resumes that board only when the same game window still
// exists. Opened without a game window (from the menu) it pauses nothing.
#pragma once

#include "game/flow/screen_fader.h"
#include "game/model/ent_part.h"
#include "game/windows/win_base_fx.h"

class game_board;
class win_game;

class win_pause : public win_class<win_pause, win_base_fx> {
public:
    static constexpr const char* kTypeName = "win_pause";
    static constexpr const char* kClassName = "win_pause";

    // Resumes the board of the game window found at opening, when it still exists.
    ~win_pause() override;

    // Finds the game window, shows the plain pointer and pauses its board (ending a running
    // break or drag); shows the system pointer in any case.
    void after_post_children_init() override;

    // The game window found at opening while it still exists, else null.
    win_game* game_window() const;

private:
    // What identifies the game window found at opening: its board (never dereferenced
    // unless the game window found again holds the same one).
    const game_board* paused_board_ = nullptr;
};

class win_req_tutorial : public win_class<win_req_tutorial, win_pause> {
public:
    static constexpr const char* kTypeName = "win_req_tutorial";
    static constexpr const char* kClassName = "win_req_tutorial";
    static constexpr const char* kParticles = "misc/particles/tutorial_parts.lua";

    ~win_req_tutorial() override;

    // The pause, then the curtain faded in around the hint's point and the sparkle there.
    void after_post_children_init() override;
    // Under the children: the curtain and the sparkle.
    void Draw() override;
    bool OnTaskAnimate() override;

    float target_x = 0;
    float target_y = 0;
    const screen_fader& curtain() const { return curtain_; }
    const ent_part& sparkle() const { return sparkle_; }

private:
    screen_fader curtain_;
    ent_part sparkle_;
};
