// Names from scripts that become one folder or file name inside a sound path (a patch, an
// ambient place or group): each must stay one name, so no path can lead out of its folder.
#pragma once

#include "core/text/string.h"

// False, with a line on `channel` naming `what`, when the name holds "..", "/", "\" or a ":"
// (a drive letter or a folder prefix).
bool sound_folder_name_ok(const KS50::TString& name, const char* what, const char* channel);

// The script of the game's windows (where the board's tables live), or null.
namespace KS50 {
class TScript;
}  // namespace KS50
KS50::TScript* window_script();
