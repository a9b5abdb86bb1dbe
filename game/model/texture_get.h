// Loading a game picture by file name: found in the game folders, with the load options the
// flags ask for.
#pragma once

#include <memory>

#include "core/text/string.h"

namespace KS50 {
class TTexture;
}

enum texture_get_flags {
    kTextureAlpha = 1,   // "alpha"
    kTextureMapmap = 2,  // "mapmap": kept in the name as the game writes it; the loader ignores it
};

// The found file name plus "?" and the options.
KS50::TString texture_asset_name(const KS50::TString& found_name, int flags);
// The asset name `texture_get` asks for: the file found in the game folders, with its options.
// A missing file is logged and gives the empty name.
KS50::TString texture_get_name(const KS50::TString& file_name, int flags);
// The texture of the file. A missing file is logged on "texture_get" and gives no texture: the
// entity that wanted it draws nothing, and the game goes on.
std::shared_ptr<KS50::TTexture> texture_get(const KS50::TString& file_name, int flags);
