// The pending movie of the board: a script asks for a movie, and the next update of this
// manager plays it, outside the script that asked.
#pragma once

#include "core/text/string.h"
#include "game/model/game_manager.h"

class theora_manager : public game_manager {
public:
    void request(const KS50::TString& movie);
    // Plays a requested movie (once) with the game's video player.
    void update() override;

    KS50::TString movie;
    bool start = false;
};
