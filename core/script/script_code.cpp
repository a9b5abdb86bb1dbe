#include "core/script/script_code.h"

#include <lua.hpp>

#include <cstring>

#include "core/assets/asset_manager.h"
#include "core/assets/asset_names.h"
#include "core/script/lua_file_loader.h"
#include "core/script/lua_tstring.h"
#include "core/script/script.h"

namespace KS50 {

namespace {

int AppendToCode(lua_State*, const void* bytes, std::size_t size, void* code) {
    static_cast<std::string*>(code)->append(static_cast<const char*>(bytes), size);
    return 0;
}

// A state that compiles one file and is closed again: nothing of the file runs here.
class TScratchState {
public:
    explicit TScratchState(const TString& packagePath) : state_(luaL_newstate()) {
        if (state_ == nullptr) {
            return;
        }
        lua_pushcfunction(state_, luaopen_package);
        lua_pushstring(state_, LUA_LOADLIBNAME);
        lua_call(state_, 1, 0);
        lua_getfield(state_, LUA_GLOBALSINDEX, LUA_LOADLIBNAME);
        if (lua_istable(state_, -1)) {
            lua_push_tstring(state_, packagePath.IsEmpty() ? TString(TScript::kDefaultPackagePath)
                                                           : packagePath);
            lua_setfield(state_, -2, "path");
        }
        lua_pop(state_, 1);
    }
    ~TScratchState() {
        if (state_ != nullptr) {
            lua_close(state_);
        }
    }
    TScratchState(const TScratchState&) = delete;
    TScratchState& operator=(const TScratchState&) = delete;

    lua_State* Get() const { return state_; }

private:
    lua_State* state_;
};

}  // namespace

TScriptCode::TScriptCode(std::string code) : code_(std::move(code)) {
    SetLoadState(kAssetLoaded);
}

std::shared_ptr<TScriptCode> CastToScriptCode(const std::shared_ptr<TAsset>& asset) {
    return AssetCast<TScriptCode>(asset);
}

std::shared_ptr<TScriptCode> LoadScriptCode(const TString& name, const TString& packagePath,
                                            TString* error) {
    if (name.IsEmpty()) {
        return nullptr;
    }
    // The code depends on the file alone, so it is kept under the file's name: a request with
    // options finds the code that the plain name compiled, and the other way round.
    const TString fileName = StripAssetOptions(name);
    TAssetManager* manager = TAssetManager::Get();
    if (manager != nullptr) {
        if (std::shared_ptr<TScriptCode> found = CastToScriptCode(manager->FindAsset(fileName))) {
            return found;
        }
    }
    std::shared_ptr<TScriptCode> code;
    {
        TScratchState scratch(packagePath);
        lua_State* state = scratch.Get();
        if (state == nullptr) {
            return nullptr;
        }
        if (LoadLuaFile(state, fileName.CStr()) != 0) {
            if (error != nullptr) {
                *error = lua_get_tstring(state, -1);
            }
        } else {
            // PUC Lua 5.1 dumps with the line information, which keeps file and line in the
            // messages of errors raised while the code runs.
            std::string bytes;
            if (lua_dump(state, &AppendToCode, &bytes) == 0) {
                code.reset(new TScriptCode(std::move(bytes)));
            }
        }
    }
    if (manager != nullptr) {
        manager->RegisterAsset(fileName, code, false);
    }
    return code;
}

}  // namespace KS50
