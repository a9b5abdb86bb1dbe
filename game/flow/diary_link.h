// The diary button as the board sees it: a game manager that the board attaches, switches on
// and off, asks for its attention effect, and whose new-message signal it restarts when a
// message arrives. The device itself (the button on the game screen, the diary's windows)
// belongs to the window layer above the flow, which installs a maker of its own manager.
// Until it does, the board runs this least manager: it keeps the state of the signal and the
// effect and draws nothing.
#pragma once

#include <memory>

#include "game/model/game_manager.h"

class diary_link : public game_manager {
public:
    using maker = std::unique_ptr<diary_link> (*)();

    // A new manager from the installed maker, or the least one.
    static std::unique_ptr<diary_link> make();
    // Null puts the least manager back.
    static void maker_set(maker made);

    // Draws the player's eye to the button.
    virtual void attention_effect() { ++attention_runs; }
    // Starts the new-message signal again from its beginning.
    virtual void message_signal_restart() {
        message_signal = true;
        ++signal_restarts;
    }

    int attention_runs = 0;
    bool message_signal = false;
    int signal_restarts = 0;
};
