// TAssetLoader: preloads what an asset list names. A list is a Lua script that says, with file
// masks over the indexed files, which files to load, which to leave out, which options to give
// them and which to pack into texture atlases; it runs in a scratch script beside the built-in
// "assetloadersupport.lua". The loader keeps every asset it asked for (and every atlas it
// built) alive until it is deleted, which is how a window script's `_Unload` lets them go.
// Most of the reading happens on the background loader, as the textures queue themselves.
#pragma once

#include <memory>
#include <vector>

#include "core/assets/asset.h"
#include "core/script/lua_bindable.h"
#include "core/text/string.h"

namespace KS50 {

class TTextureAtlas;
struct TAssetLoaderData;

class TAssetLoader : public TLuaBindable {
public:
    TAssetLoader();
    // Drops the assets and atlases. Loads or an atlas build still under way keep their own
    // references on the loader, which hands them back to the main thread.
    virtual ~TAssetLoader();

    TAssetLoader(const TAssetLoader&) = delete;
    TAssetLoader& operator=(const TAssetLoader&) = delete;

    // Runs the list script and, with a table name, hands the global table of that name to the
    // support chunk's `Load`. False (and a log line) when the script is missing or fails, or
    // the name names no table; what was listed before a failure stays listed.
    bool RunListScript(const TString& listName, const TString& tableName);

    // Closes an open atlas group, then loads what is listed.
    void Start();
    // Options appended to every file listed from now on whose name begins with the prefix.
    void SetFlags(const TString& prefix, const TString& options);
    // The indexed name after `previous` that begins with the prefix (below it only when
    // `subfolders`), or the empty text at the end.
    virtual TString GetNextFile(const TString& prefix, const TString& previous, bool subfolders);
    // Lists (or, with `exclude`, leaves out) every indexed file the mask gives.
    void AddFiles(const TString& mask, bool exclude, bool subfolders);
    // Files listed between these go into one atlas; nested groups merge into the outermost,
    // which takes the first name given.
    void StartAtlas(const TString& name);
    void EndAtlas();

    // What the loader holds, in the order it was asked for.
    const std::vector<TAssetPtr>& GetLoadedAssets() const;
    const std::vector<std::shared_ptr<TTextureAtlas>>& GetAtlases() const;

private:
    TString ApplyFlags(const TString& name) const;
    void LoadListedFiles();

    std::unique_ptr<TAssetLoaderData> data_;
};

}  // namespace KS50
