// The portal bridge: the game hosted inside a portal's web page (MSN, Zylom or AOL) talks to
// the page through the host channel. Game-state values set by the scripts ("score",
// "gameover", "breaknow", ...) become short text commands, sent eight bytes per host message;
// numbered messages from the page ("windowmessage") become requests the game polls (menu,
// restart, pause, mute) or a wait while the page is busy. A play clock times each game, and
// the time spent waiting for the page is taken out of the framework's clock.
#pragma once

#include <cstdint>
#include <memory>

#include "core/text/string.h"
#include "services/game_state/game_state_handler.h"

namespace port {
class HostChannel;
}

namespace KS50 {

// The host message number that carries the bridge's chunks (both directions).
constexpr std::uint32_t kPortalHostMessage = 0x0400;

// What the bridge uses of the rest of the program. Every member may be left empty: the game
// state, the sound manager's master volume and the platform's cursor are then used directly,
// and the other steps are skipped.
struct TPortalServices {
    // Milliseconds of the system tick; the system's monotonic tick when empty.
    std::uint32_t (*tickCount)() = nullptr;
    // The sound manager's master volume.
    float (*getMasterVolume)() = nullptr;
    void (*setMasterVolume)(float volume) = nullptr;
    // The game's own cursor: shown or hidden, and its current image given back.
    void (*showGameCursor)(bool show) = nullptr;
    void (*restoreGameCursor)() = nullptr;
    // The system's arrow, shown while the page holds the game.
    void (*showArrowCursor)() = nullptr;
    // Lets go of the mouse capture of the game's windows.
    void (*releaseMouseCapture)() = nullptr;
    // The current game-state value of a name ("score", "level", "sublevel").
    TString (*getGameStateValue)(const char* name) = nullptr;
};
void SetPortalServices(const TPortalServices& services);

// The channel to the hosting page. Without one the platform record's "-wnd=" channel is used;
// with neither every command is dropped, as posting to a window that does not exist would.
void SetPortalHost(port::HostChannel* host);

class TMsnZylomHandler : public TGameStateHandler {
public:
    TMsnZylomHandler() = default;

    bool OnStateChange(const TString& name, const TString& value) override;
    TString FilterState(const TString& name, const TString& value) override;
    bool QueryRestartMode() override;
    bool QueryJumpToMenu() override;
    bool QueryMuteGame() override;
    bool QueryPause() override;

    bool IsAol() const { return aol_; }

private:
    bool aol_ = false;
};

// The handlers for the command-line options, to be added to the game-state handlers.
// pageHosted: the command line holds "-pq=" (the page itself hosts the game; nothing is sent).
std::unique_ptr<TMsnZylomHandler> CreateMsnPortalHandler(bool pageHosted);
std::unique_ptr<TMsnZylomHandler> CreateZylomPortalHandler();
std::unique_ptr<TMsnZylomHandler> CreateAolPortalHandler();
// The main entry's bridge hook (TFrameworkServices::createPortalBridge): "-msn" (also for
// "-pq="), "-zylom" or "-aol" adds the matching handler to the game-state handlers.
void CreatePortalBridge(const char* option);

// Milliseconds the game has waited for the page, the wait under way included, so the clock
// stands still during a wait; 0 outside MSN and Zylom modes. TPlatform::GetTime subtracts it.
int GetPortalWaitTime();

// Sends one command text to the page in 8-byte chunks; with wait (outside Zylom mode) the
// game then waits for the page.
void SendPortalMessage(const TString& text, bool wait);

// Back to the state of a fresh process (tests).
void ResetPortalState();

}  // namespace KS50
