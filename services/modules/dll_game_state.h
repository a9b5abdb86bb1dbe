// TDllGameState: the game-state handler that loads one module plug-in (a ".lhmod" shared
// library at the top of the program's assets folder) and forwards every handler operation to
// the object the module creates.
#pragma once

#include <memory>

#include "services/game_state/game_state_handler.h"
#include "services/modules/module_abi.h"

namespace port {
class DynamicLibrary;
}

namespace KS50 {

class TDllGameState : public TGameStateHandler {
public:
    // The extension of module files.
    static constexpr const char* kModuleExtension = ".lhmod";

    TDllGameState();
    ~TDllGameState() override;

    // Loads the module under a virtual name and creates its handler object. False, silently,
    // when the name does not resolve to a file directly in the assets folder, the library does
    // not load, an export is missing or CreateHandler gives null. Whatever was loaded stays
    // until the destructor.
    bool Load(const TString& name);

    bool OnStateChange(const TString& name, const TString& value) override;
    TString FilterState(const TString& name, const TString& value) override;
    bool QueryRestartMode() override;
    bool QueryJumpToMenu() override;
    bool QueryMuteGame() override;
    bool QueryPause() override;

    bool HasModuleObject() const { return object_ != nullptr; }

private:
    const KS50ModuleOps* Ops() const;

    std::unique_ptr<port::DynamicLibrary> library_;
    KS50CreateHandlerFunction create_ = nullptr;
    KS50DestroyHandlerFunction destroy_ = nullptr;
    KS50ModuleHandler* object_ = nullptr;
};

// Loads a module and registers it as a game-state handler; a module that fails to load is
// dropped at once. False when it did not load.
bool LoadModulePlugin(const TString& name);

}  // namespace KS50
