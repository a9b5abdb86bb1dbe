#include "core/assets/asset_loader.h"

#include <lua.hpp>

#include <map>
#include <set>
#include <string>

#include "core/assets/asset_manager.h"
#include "core/assets/asset_names.h"
#include "core/debug/log.h"
#include "core/files/file_index.h"
#include "core/render/texture_atlas.h"
#include "core/script/builtin_chunks.h"
#include "core/script/lua_bind.h"
#include "core/script/script.h"
#include "core/text/format.h"

namespace KS50 {

namespace {

constexpr const char* kSupportChunk = "assetloadersupport.lua";
constexpr const char* kDescriptionSuffix = ".xml";

bool BeginsWith(const TString& text, const TString& prefix) {
    return text.ByteLength() >= prefix.ByteLength() &&
           std::char_traits<char>::compare(text.CStr(), prefix.CStr(),
                                           static_cast<size_t>(prefix.ByteLength())) == 0;
}

bool EndsWith(const TString& text, const char* suffix) {
    const size_t length = std::char_traits<char>::length(suffix);
    const size_t textLength = static_cast<size_t>(text.ByteLength());
    return textLength >= length &&
           std::char_traits<char>::compare(text.CStr() + textLength - length, suffix, length) == 0;
}

// The set a listed file lands in holds it with its options ("a.png?alpha"): the bare name
// and every optioned form are all the same file.
void EraseFile(std::set<TString>& files, const TString& name) {
    files.erase(name);
    const TString optioned = name + "?";
    for (auto it = files.lower_bound(optioned); it != files.end() && BeginsWith(*it, optioned);) {
        it = files.erase(it);
    }
}

// Leaves an animation description and drops the images and masks that share its base name:
// the animated texture loads those itself. Names are judged without their options, so a
// flagged folder prunes like any other.
void PruneDescribedFiles(std::set<TString>& files) {
    for (auto it = files.begin(); it != files.end(); ++it) {
        const TString file = StripAssetOptions(*it);
        if (!EndsWith(file, kDescriptionSuffix)) {
            continue;
        }
        const TString base(file.CStr(), file.ByteLength() - 4);
        for (auto other = files.lower_bound(base);
             other != files.end() && BeginsWith(*other, base);) {
            other = other == it ? std::next(other) : files.erase(other);
        }
    }
}

// "_AddFiles" answers a number, which the lists never read.
int AddFilesFromLua(lua_State* state) {
    TAssetLoader* loader = lua_bind::BoundObject<TAssetLoader>(state);
    loader->AddFiles(lua_get_tstring(state, 1), lua_get_bool(state, 2), lua_get_bool(state, 3));
    lua_pushinteger(state, 0);
    return 1;
}

}  // namespace

struct TAssetLoaderData {
    std::map<TString, TString> flags;  // name prefix -> option text
    std::set<TString> loadSet;
    std::set<TString> atlasSet;
    std::vector<std::shared_ptr<TTextureAtlas>> atlases;
    std::vector<TAssetPtr> loadedAssets;
    int atlasNesting = 0;
    TString atlasName;
};

TAssetLoader::TAssetLoader() : data_(std::make_unique<TAssetLoaderData>()) {}

TAssetLoader::~TAssetLoader() = default;

const std::vector<TAssetPtr>& TAssetLoader::GetLoadedAssets() const {
    return data_->loadedAssets;
}

const std::vector<std::shared_ptr<TTextureAtlas>>& TAssetLoader::GetAtlases() const {
    return data_->atlases;
}

bool TAssetLoader::RunListScript(const TString& listName, const TString& tableName) {
    TScript script;
    lua_State* state = script.GetMainState();
    const int top = lua_gettop(state);

    auto bind = [state](const char* name) { SetGlobalRaw(state, name); };
    PushBoundFunction(state, this, &AddFilesFromLua);
    bind("_AddFiles");
    PushMemberClosure(state, this, &TAssetLoader::SetFlags);
    bind("SetFlags");
    PushMemberClosure(state, this, &TAssetLoader::Start);
    bind("Start");
    PushMemberClosure(state, this, &TAssetLoader::GetNextFile);
    bind("GetNextFile");
    PushMemberClosure(state, this, &TAssetLoader::StartAtlas);
    bind("_StartAtlas");
    PushMemberClosure(state, this, &TAssetLoader::EndAtlas);
    bind("_EndAtlas");

    if (LoadBuiltinChunk(state, kSupportChunk) != 0 || lua_pcall(state, 0, 0, 0) != 0) {
        Log(Format("TAssetLoader: the list support failed: %s", lua_tostring(state, -1)));
    }
    lua_settop(state, top);

    if (!FileExists(listName)) {
        Log(Format("TAssetLoader: no asset list %s", listName));
        return false;
    }
    if (!script.DoFile(listName)) {
        return false;  // the script reported why
    }
    if (tableName.IsEmpty()) {
        return true;
    }
    // Read raw: the list has run, and a guard it set on its globals would raise here, outside
    // any protected call (the caller's own pcall is on another state).
    PushAlertHandler(state);
    const int handler = lua_gettop(state);
    GetGlobalRaw(state, "Load");
    GetGlobalRaw(state, tableName.CStr());
    if (!lua_istable(state, -1)) {
        Log(Format("TAssetLoader: %s names no table in %s", tableName, listName));
        lua_settop(state, top);
        return false;
    }
    // The loader and its list's table are held across the call.
    TNativeReadScope read;
    lua_pcall(state, 1, 0, handler);  // "_ALERT" logs an error; what was listed stays
    lua_settop(state, top);
    return true;
}

void TAssetLoader::Start() {
    if (data_->atlasNesting > 0) {
        EndAtlas();
    }
    LoadListedFiles();
}

void TAssetLoader::SetFlags(const TString& prefix, const TString& options) {
    // Listed names come from the file index, which keys them in lower case.
    data_->flags[NormalizeVirtualName(prefix)] = options;
}

TString TAssetLoader::GetNextFile(const TString& prefix, const TString& previous, bool subfolders) {
    TString current = previous;
    return FindNextIndexedFile(prefix, current, subfolders) ? current : TString();
}

void TAssetLoader::AddFiles(const TString& mask, bool exclude, bool subfolders) {
    std::set<TString>& files = data_->atlasNesting > 0 ? data_->atlasSet : data_->loadSet;
    for (TString file = GetNextFile(mask, TString(), subfolders); !file.IsEmpty();
         file = GetNextFile(mask, file, subfolders)) {
        if (exclude) {
            EraseFile(files, file);
        } else if (files.count(file) == 0) {
            files.insert(ApplyFlags(file));
        }
    }
}

// Every prefix that begins the name adds its options, the longest (nearest in order) first.
// A prefix that does not begin the name is passed over, not taken as the end of the walk:
// "images/" must flag "images/b.png" also when "images/a" has flags of its own.
TString TAssetLoader::ApplyFlags(const TString& name) const {
    std::string result = name.CStr();
    bool hasOptions = result.find('?') != std::string::npos;
    const std::map<TString, TString>& flags = data_->flags;
    for (auto it = flags.upper_bound(name); it != flags.begin();) {
        --it;
        if (!BeginsWith(name, it->first)) {
            continue;
        }
        result += hasOptions ? ',' : '?';
        result += it->second.CStr();
        hasOptions = true;
    }
    return TString(result.c_str(), static_cast<int>(result.size()));
}

void TAssetLoader::StartAtlas(const TString& name) {
    ++data_->atlasNesting;
    if (!name.IsEmpty() && data_->atlasName.IsEmpty()) {
        data_->atlasName = name;
    }
}

void TAssetLoader::EndAtlas() {
    if (data_->atlasNesting == 0) {
        return;  // a list closing a group it never opened
    }
    if (--data_->atlasNesting != 0) {
        return;  // inner groups merge into the outermost
    }
    PruneDescribedFiles(data_->atlasSet);
    if (data_->atlasSet.empty()) {
        return;
    }
    std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create(data_->atlasName);
    data_->atlases.push_back(atlas);
    for (const TString& image : data_->atlasSet) {
        atlas->AddImage(image);
    }
    data_->atlasSet.clear();
    atlas->LoadAll(false);
    data_->atlasName = TString();
}

void TAssetLoader::LoadListedFiles() {
    PruneDescribedFiles(data_->loadSet);
    TAssetManager* manager = TAssetManager::Get();
    for (const TString& name : data_->loadSet) {
        TAssetPtr asset = manager != nullptr ? manager->LoadAsset(name, false, false) : nullptr;
        if (asset) {
            data_->loadedAssets.push_back(std::move(asset));
        } else {
            Log(Format("TAssetLoader Failed to load %s", name));
        }
    }
    data_->loadSet.clear();
}

}  // namespace KS50
