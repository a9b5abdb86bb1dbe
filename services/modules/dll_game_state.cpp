/*
 * Loads a module library from disk, has it create a handler object, and passes game-state changes
 * and queries on to that object's table of C functions. Load checks where the file lies before
 * opening it, because opening a library can already run its code. The object and both function
 * pointers belong to the library, so they are usable only while library_ is held. LoadModulePlugin
 * joins the steps and hands over the handler only after a complete load.
 */
#include "services/modules/dll_game_state.h"

#include <limits.h>
#include <stdlib.h>

#include <string>

#include "core/files/file_index.h"
#include "port/dynlib/dynamic_library.h"
#include "services/game_state/game_state.h"

namespace KS50 {

namespace {

// Resolves links and relative parts to an absolute path. An empty result means failure, for
// instance when the file does not exist.
std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// Code is loaded only from the top of the program's assets folder: never from the user's or
// the common data folder (any user can write those), never from a pack or memory, never
// through a link that points elsewhere.
bool LiesAtTopOfAssets(const std::string& path) {
    const std::string assets = RealPath(GetFileSystemRoots().assets.CStr());
    const std::string real = RealPath(path);
    if (assets.empty() || real.empty()) {
        return false;
    }
    // The folder part of the path must equal the assets path exactly. With assets "/app/assets",
    // "/app/assets/a.lhmod" has its last slash at 11 and passes; "/app/assets/sub/a.lhmod" has it
    // at 15 and is refused.
    const size_t slash = real.rfind('/');
    return slash != std::string::npos && real.compare(0, slash, assets) == 0 &&
           slash == assets.size();
}

}  // namespace

TDllGameState::TDllGameState() = default;

TDllGameState::~TDllGameState() {
    if (object_ != nullptr && destroy_ != nullptr) {
        destroy_(object_);
    }
    object_ = nullptr;
    create_ = nullptr;
    destroy_ = nullptr;
    // Last, because destroy_ points into the library's code and must run while that is still
    // mapped.
    library_.reset();
}

bool TDllGameState::Load(const TString& name) {
    // Only names of the assets namespace: a prefix names a user-writable or working folder.
    if (name.Find(":") >= 0) {
        return false;
    }
    const TResolvedName resolved = ResolveName(name, true);
    if (resolved.kind != TResolvedName::kDisk || !LiesAtTopOfAssets(resolved.path.CStr())) {
        return false;
    }
    library_ = port::DynamicLibrary::Open(resolved.path.CStr());
    if (!library_) {
        return false;
    }
    create_ = reinterpret_cast<KS50CreateHandlerFunction>(library_->FindSymbol("CreateHandler"));
    if (create_ == nullptr) {
        return false;
    }
    destroy_ = reinterpret_cast<KS50DestroyHandlerFunction>(library_->FindSymbol("DestroyHandler"));
    if (destroy_ == nullptr) {
        return false;
    }
    object_ = create_();
    return object_ != nullptr;
}

// Null when no object was created or the module left its table pointer null, so callers test the
// table first and then the single operation.
const KS50ModuleOps* TDllGameState::Ops() const {
    return object_ != nullptr ? object_->ops : nullptr;
}

bool TDllGameState::OnStateChange(const TString& name, const TString& value) {
    const KS50ModuleOps* ops = Ops();
    return ops != nullptr && ops->OnStateChange != nullptr &&
           ops->OnStateChange(object_, name.CStr(), value.CStr()) != 0;
}

TString TDllGameState::FilterState(const TString& name, const TString& value) {
    const KS50ModuleOps* ops = Ops();
    if (ops == nullptr || ops->FilterState == nullptr) {
        return value;
    }
    const char* filtered = ops->FilterState(object_, name.CStr(), value.CStr());
    return filtered != nullptr ? TString(filtered) : value;
}

bool TDllGameState::QueryRestartMode() {
    const KS50ModuleOps* ops = Ops();
    return ops != nullptr && ops->QueryRestartMode != nullptr && ops->QueryRestartMode(object_);
}

bool TDllGameState::QueryJumpToMenu() {
    const KS50ModuleOps* ops = Ops();
    return ops != nullptr && ops->QueryJumpToMenu != nullptr && ops->QueryJumpToMenu(object_);
}

bool TDllGameState::QueryMuteGame() {
    const KS50ModuleOps* ops = Ops();
    return ops != nullptr && ops->QueryMuteGame != nullptr && ops->QueryMuteGame(object_);
}

bool TDllGameState::QueryPause() {
    const KS50ModuleOps* ops = Ops();
    return ops != nullptr && ops->QueryPause != nullptr && ops->QueryPause(object_);
}

bool LoadModulePlugin(const TString& name) {
    auto module = std::make_unique<TDllGameState>();
    // On failure the unique_ptr runs the destructor, which closes a library that was already
    // opened.
    if (!module->Load(name)) {
        return false;
    }
    TGameState::Get();  // the registry (and its Lua functions) before its first handler
    AddGameStateHandler(std::move(module));
    return true;
}

}  // namespace KS50
