// TGameState: the process-wide store of named game-state values (short texts such as the
// level, the score or the mute switch) that the game sets and reads from Lua, offered to the
// registered handlers. Main thread only.
#pragma once

#include <map>
#include <memory>

#include "core/script/lua_bindable.h"
#include "core/text/string.h"

namespace KS50 {

class TGameStateHandler;

class TGameState : public TLuaBindable {
public:
    // The one registry, made on first use; null while no application object exists and after
    // ReleaseGameState, so that shutdown never builds a new one. A later application object
    // starts a fresh registry.
    static TGameState* Get();

    virtual ~TGameState();

    TGameState(const TGameState&) = delete;
    TGameState& operator=(const TGameState&) = delete;

    // The stored text (a missing name is stored as empty from now on), passed through every
    // handler's filter in order.
    TString GetValue(const TString& name);
    // Stores the value and offers it to the handlers; a name beginning with "++" increments
    // the value under the rest of the name instead. "mute" untaken by a handler silences and
    // restores the sound manager's master volume.
    void SetValue(const TString& name, const TString& value);
    void SetIntValue(const TString& name, int number);

    bool QueryMuteGame();
    bool QueryRestartMode();
    bool QueryJumpToMenu();

private:
    explicit TGameState(unsigned runNumber);
    void RegisterLuaFunctions();
    void UnregisterLuaFunctions();

    std::map<TString, TString> values_;
    float savedVolume_ = 0.0f;
    unsigned runNumber_;  // the application object's run that made the registry
};

// Destroys the registry at shutdown: every handler gets Shutdown and is deleted.
void ReleaseGameState();
// Appends a handler; the registry owns it from now on.
void AddGameStateHandler(std::unique_ptr<TGameStateHandler> handler);
// Shuts down and deletes every handler, in registration order.
void ClearGameStateHandlers();
// How many handlers are registered.
int GetGameStateHandlerCount();
// The handler at a position in registration order, or null.
TGameStateHandler* GetGameStateHandler(int index);

}  // namespace KS50
