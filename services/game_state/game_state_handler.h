// TGameStateHandler: one party that is offered every game-state change and may answer the
// portal questions (restart, jump to menu, mute, pause): a module plug-in, the metrics
// handler, a portal bridge. Handlers are owned by the registry, asked in registration order.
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
    virtual bool OnStateChange(const TString& name, const TString& value) = 0;
    // The value to report for a read.
    virtual TString FilterState(const TString& /*name*/, const TString& value) { return value; }
    virtual bool QueryRestartMode() { return false; }
    virtual bool QueryJumpToMenu() { return false; }
    virtual bool QueryMuteGame() { return false; }
    virtual bool QueryPause() { return false; }
    // The last call before deletion.
    virtual void Shutdown() { closed_ = true; }

    bool IsClosed() const { return closed_; }

private:
    bool closed_ = false;
};

}  // namespace KS50
