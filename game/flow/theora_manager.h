// The pending movie of the board: a script asks for a movie, and the game window's next
// animation step starts it, outside the script that asked. It holds one name; a second request
// before the start replaces the first.
//
// A request may come with a function to run once the movie is over: at the first board step
// after its window has gone (the board does not step while a movie plays), whether it ran to
// its end or the player skipped it, or at once when it could not play. A request replaced before
// its start drops its function with it: that movie was never shown.
#pragma once

#include <memory>

#include "core/text/string.h"
#include "game/model/game_manager.h"

namespace KS50 {
class TLuaFunction;
}

class theora_manager : public game_manager {
public:
    theora_manager();
    ~theora_manager() override;

    void request(const KS50::TString& name, std::unique_ptr<KS50::TLuaFunction> ended = nullptr);
    // Starts the requested movie (once) with the game's video player.
    void start_pending();
    // Runs the started movie's function once no movie plays any longer.
    void update() override;

    KS50::TString video_name;
    bool video_pending = false;

private:
    std::unique_ptr<KS50::TLuaFunction> pending_ended_;
    std::unique_ptr<KS50::TLuaFunction> started_ended_;
};
