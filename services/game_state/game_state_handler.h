// TGameStateHandler: one listener on the game-state values. Handlers are offered every value
// the game sets, in registration order, and answer the portal questions (restart, jump to the
// menu, mute, pause). Names and values are NUL-terminated UTF-8 texts.
#pragma once

#include "core/text/string.h"

namespace KS50 {

class TGameStateHandler {
public:
    TGameStateHandler() = default;
    virtual ~TGameStateHandler() = default;
    TGameStateHandler(const TGameStateHandler&) = delete;
    TGameStateHandler& operator=(const TGameStateHandler&) = delete;

    // A value was set; true takes it, and no later handler sees it.
    virtual bool OnStateChange(const char* name, const char* value) = 0;
    // The value to report for a read of name.
    virtual TString FilterState(const char* name, const char* value) { return TString(value); }
    virtual bool QueryRestartMode() { return false; }
    virtual bool QueryJumpToMenu() { return false; }
    virtual bool QueryMuteGame() { return false; }
    virtual bool QueryPause() { return false; }
    // The last call before the handler is deleted.
    virtual void Shutdown() { closed_ = true; }

    bool IsClosed() const { return closed_; }

protected:
    bool closed_ = false;
};

}  // namespace KS50
