// The diary button as the board sees it: a game manager that the board attaches, switches on
// and off (`set_active`), asks for its attention effect (`effect_start`) and hands the
// messages it leaves for the player (`message_set`). The device itself (the button on the
// game screen, the diary's windows) belongs to the window layer above the flow, which installs
// a maker of its own manager at start-up. Until it does, the board runs this least manager: it
// keeps the pending message and counts the effects, and draws nothing.
#pragma once

#include <memory>

#include "core/text/string.h"
#include "game/model/game_manager.h"

class diary_link : public game_manager {
public:
    using maker = std::unique_ptr<diary_link> (*)();

    // A new manager from the installed maker, or the least one.
    static std::unique_ptr<diary_link> make();
    // Null puts the least manager back.
    static void maker_set(maker made);

    // Draws the player's eye to the button.
    virtual void effect_start() { ++effect_starts; }
    // Leaves the message for the player, unless it is to be skipped on hard and the player
    // plays on hard: the game's pending diary message becomes the text id.
    virtual void message_set(const KS50::TString& text_id, bool skip_on_hard) {
        if (message_store(text_id, skip_on_hard)) {
            ++messages_set;
        }
    }

    int effect_starts = 0;
    int messages_set = 0;

protected:
    // The pending message becomes the text id unless the difficulty skips it; true when it
    // was stored.
    static bool message_store(const KS50::TString& text_id, bool skip_on_hard);
};
