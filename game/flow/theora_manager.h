// The pending movie of the board: a script asks for a movie, and the game window's next
// animation step starts it, outside the script that asked. It holds one name; a second request
// before the start replaces the first.
#pragma once

#include "core/text/string.h"
#include "game/model/game_manager.h"

class theora_manager : public game_manager {
public:
    void request(const KS50::TString& name);
    // Starts the requested movie (once) with the game's video player.
    void start_pending();

    KS50::TString video_name;
    bool video_pending = false;
};
