// The host's per-user and shared folders, found the XDG way, and the small path services the
// framework needs around them. Paths are UTF-8 byte strings without a trailing slash.
#pragma once

#include <string>

namespace port {
namespace shell {

enum class SpecialFolder {
    Desktop,     // $XDG_DESKTOP_DIR, else user-dirs.dirs, else ~/Desktop
    UserData,    // $XDG_DATA_HOME, else ~/.local/share
    CommonData,  // the shared games folder when this process may write it, else a folder in
                 // the user's data home
};

// The folder as an absolute path, created (with its missing parents) when `create` is set and
// it does not exist yet. Empty when the host has no answer (no home folder) or it could not be
// created.
std::string GetSpecialFolder(SpecialFolder which, bool create);

// The shared system folder tried for CommonData (normally "/var/games", the folder for
// variable game data every user's games share). Tests point it at a folder of their own; an
// empty path means there is none.
void SetSharedDataCandidate(const std::string& path);

// Creates one folder; false when it could not be made (for example because it exists).
bool MakeFolder(const std::string& path);

// `name` made absolute against the current folder, with "." and ".." steps and doubled
// slashes resolved by name (the file need not exist). Empty on failure.
std::string FullPath(const std::string& name);

}  // namespace shell
}  // namespace port
