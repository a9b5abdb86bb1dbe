#include "services/game_state/game_state.h"

#include <lua.hpp>

#include <vector>

#include "core/script/lua_bind.h"
#include "core/script/script.h"
#include "core/sound/sound_manager.h"
#include "core/text/format.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "platform/platform.h"
#include "services/game_state/game_state_handler.h"

namespace KS50 {

namespace {

constexpr const char* kIncrementPrefix = "++";
constexpr const char* kMuteName = "mute";
const char* const kLuaNames[] = {"GetState", "_SetState", "QueryMuteGame", "QueryRestartMode",
                                 "QueryJumpToMenu"};

TGameState* registry = nullptr;
// The application object's run in which the registry was released (0: none).
unsigned releasedInRun = 0;

std::vector<std::unique_ptr<TGameStateHandler>>& Handlers() {
    static std::vector<std::unique_ptr<TGameStateHandler>> handlers;
    return handlers;
}

lua_State* WindowScriptState() {
    TWindowManager* windows = TWindowManager::Get();
    TWindowScript* script = windows != nullptr ? windows->GetScript() : nullptr;
    return script != nullptr ? script->GetState() : nullptr;
}

void SetStateFromLua(TString name, TString value) {
    if (TGameState* state = TGameState::Get()) {
        state->SetValue(name, value);
    }
}

}  // namespace

TGameState* TGameState::Get() {
    TPlatform* platform = TPlatform::Get();
    if (platform == nullptr) {
        return nullptr;
    }
    const unsigned run = platform->GetRunNumber();
    if (registry != nullptr && registry->runNumber_ != run) {
        // Left over by an earlier application object that was never shut down properly.
        delete registry;
        registry = nullptr;
    }
    if (registry == nullptr && releasedInRun != run) {
        registry = new TGameState(run);
    }
    return registry;
}

TGameState::TGameState(unsigned runNumber) : runNumber_(runNumber) {
    RegisterLuaFunctions();
}

TGameState::~TGameState() {
    UnregisterLuaFunctions();
    ClearGameStateHandlers();
}

void TGameState::RegisterLuaFunctions() {
    lua_State* state = WindowScriptState();
    if (state == nullptr) {
        return;
    }
    // Written raw, here and in UnregisterLuaFunctions: the registry is made on first use and
    // released at exit, both outside any protected call, where a script's guard on its
    // globals would raise with nothing to catch it.
    PushMemberClosure(state, this, &TGameState::GetValue);
    SetGlobalRaw(state, kLuaNames[0]);
    PushFunctionClosure(state, &SetStateFromLua);
    SetGlobalRaw(state, kLuaNames[1]);
    PushMemberClosure(state, this, &TGameState::QueryMuteGame);
    SetGlobalRaw(state, kLuaNames[2]);
    PushMemberClosure(state, this, &TGameState::QueryRestartMode);
    SetGlobalRaw(state, kLuaNames[3]);
    PushMemberClosure(state, this, &TGameState::QueryJumpToMenu);
    SetGlobalRaw(state, kLuaNames[4]);
}

void TGameState::UnregisterLuaFunctions() {
    // The member closures point at this object: a script that outlives it must not reach
    // them. A registry of an earlier run leaves the present script alone.
    TPlatform* platform = TPlatform::Get();
    lua_State* state = WindowScriptState();
    if (state == nullptr || platform == nullptr || platform->GetRunNumber() != runNumber_) {
        return;
    }
    for (const char* name : kLuaNames) {
        lua_pushnil(state);
        SetGlobalRaw(state, name);
    }
}

TString TGameState::GetValue(const TString& name) {
    TString text = values_[name];
    for (const auto& handler : Handlers()) {
        text = handler->FilterState(name, text);
    }
    return text;
}

void TGameState::SetValue(const TString& name, const TString& value) {
    TString key = name;
    TString text = value;
    if (name.Find(kIncrementPrefix) == 0) {
        key = name.Substring(2);
        // Wider than int, so that incrementing the largest number cannot overflow.
        const long long next = static_cast<long long>(GetValue(key).ToInt()) + 1;
        text = Format("%d", next);
    }

    auto found = values_.find(key);
    const TString previous = found != values_.end() ? found->second : TString();
    values_[key] = text;

    for (const auto& handler : Handlers()) {
        if (handler->OnStateChange(key, text)) {
            return;
        }
    }

    if (key != kMuteName) {
        return;
    }
    TSoundManager* sound = TSoundManager::Get();
    if (sound == nullptr) {
        return;
    }
    const bool mute = text.ToInt() != 0;
    const bool wasMuted = previous.ToInt() != 0;
    if (mute && !wasMuted) {
        savedVolume_ = sound->GetVolume(TSoundManager::kAllGroups);
        sound->SetVolume(0.0f);
    } else if (!mute && wasMuted) {
        sound->SetVolume(savedVolume_);
        savedVolume_ = 0.0f;
    }
}

void TGameState::SetIntValue(const TString& name, int number) {
    SetValue(name, Format("%d", number));
}

bool TGameState::QueryMuteGame() {
    for (const auto& handler : Handlers()) {
        if (handler->QueryMuteGame()) {
            return true;
        }
    }
    return GetValue(kMuteName).ToInt() != 0;
}

bool TGameState::QueryRestartMode() {
    for (const auto& handler : Handlers()) {
        if (handler->QueryRestartMode()) {
            return true;
        }
    }
    return false;
}

bool TGameState::QueryJumpToMenu() {
    for (const auto& handler : Handlers()) {
        if (handler->QueryJumpToMenu()) {
            return true;
        }
    }
    return false;
}

void ReleaseGameState() {
    delete registry;
    registry = nullptr;
    TPlatform* platform = TPlatform::Get();
    releasedInRun = platform != nullptr ? platform->GetRunNumber() : 0;
}

void AddGameStateHandler(std::unique_ptr<TGameStateHandler> handler) {
    if (handler) {
        Handlers().push_back(std::move(handler));
    }
}

void ClearGameStateHandlers() {
    // Taken out of the list first: a handler's Shutdown must not find the list half-emptied.
    std::vector<std::unique_ptr<TGameStateHandler>> handlers = std::move(Handlers());
    Handlers().clear();
    for (auto& handler : handlers) {
        handler->Shutdown();
        handler.reset();
    }
}

int GetGameStateHandlerCount() {
    return static_cast<int>(Handlers().size());
}

TGameStateHandler* GetGameStateHandler(int index) {
    if (index < 0 || index >= GetGameStateHandlerCount()) {
        return nullptr;
    }
    return Handlers()[static_cast<size_t>(index)].get();
}

}  // namespace KS50
