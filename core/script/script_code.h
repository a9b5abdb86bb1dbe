// TScriptCode: a script file compiled once and held as an asset, so that every run of the file
// while some owner keeps the code only loads the stored chunk. The chunk keeps its line
// information: an error raised while it runs names the file and the line.
#pragma once

#include <memory>
#include <string>

#include "core/assets/asset.h"
#include "core/text/string.h"

namespace KS50 {

class TScriptCode : public TAsset {
public:
    static TAssetClassId ClassId() {
        return reinterpret_cast<TAssetClassId>(&TScriptCode::ClassId);
    }
    const char* GetClassName() const override { return "TScriptCode"; }
    bool IsKindOf(TAssetClassId id) const override {
        return id == ClassId() || TAsset::IsKindOf(id);
    }

    // Never loaded by the loader thread: it is made loaded.
    void Release() override {}
    void Restore() override {}

    // The compiled chunk's bytes (they may hold zero bytes).
    const std::string& GetCode() const { return code_; }
    int GetLength() const { return static_cast<int>(code_.size()); }

private:
    // Only LoadScriptCode makes code: the one way bytes become a chunk that Lua loads without
    // checking is our own compiler's output, never bytes read from a file or given as text.
    explicit TScriptCode(std::string code);
    friend std::shared_ptr<TScriptCode> LoadScriptCode(const TString&, const TString&, TString*);

    std::string code_;
};

// The compiled code of a script file: the live one from the asset registry, else compiled from
// the file named by the text before the first "?" and registered under that name. Empty when
// the file is missing or does not compile; the message then goes to `error` when given. An
// empty path means the program's default module search path.
std::shared_ptr<TScriptCode> LoadScriptCode(const TString& name, const TString& packagePath,
                                            TString* error);

// The same object as compiled code, or empty when it is none.
std::shared_ptr<TScriptCode> CastToScriptCode(const std::shared_ptr<TAsset>& asset);

}  // namespace KS50
