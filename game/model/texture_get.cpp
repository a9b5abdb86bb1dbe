/*
 * Turns a file name and flags into a texture in steps: find the file, append its options, ask for
 * the texture by the resulting name. An empty name carries the failure from the lookup to the end.
 */
#include "game/model/texture_get.h"

#include "core/render/texture.h"
#include "game/model/game_log.h"
#include "game/model/path_helper.h"

using KS50::TString;

namespace {
constexpr const char* kChannel = "texture_get";
}

TString texture_asset_name(const TString& found_name, int flags) {
    TString name = found_name;
    // The first option follows "?", later ones a comma: "a.png" with both flags becomes
    // "a.png?alpha,mapmap".
    const char* separator = "?";
    if ((flags & kTextureAlpha) != 0) {
        name += separator;
        name += "alpha";
        separator = ",";
    }
    if ((flags & kTextureMapmap) != 0) {
        name += separator;
        name += "mapmap";
    }
    return name;
}

TString texture_get_name(const TString& file_name, int flags) {
    const TString found = path_helper::find(file_name);
    const TString& checked = found.IsEmpty() ? file_name : found;
    // A missing extension is only logged; the name is used regardless.
    if (checked.Find(".") < 0) {
        game_log(kChannel, "Trying to load texture without extension: %s", checked.CStr());
    }
    if (found.IsEmpty()) {
        // One missing picture leaves its entity drawing nothing; ending the run for it would
        // cost the player the game.
        game_log(kChannel, "File doesn't exists: %s", file_name.CStr());
        return TString();
    }
    return texture_asset_name(found, flags);
}

std::shared_ptr<KS50::TTexture> texture_get(const TString& file_name, int flags) {
    const TString name = texture_get_name(file_name, flags);
    // An empty name gives null without asking for a texture.
    return name.IsEmpty() ? nullptr : KS50::TTexture::Get(name);
}
