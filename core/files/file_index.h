#pragma once

#include <cstddef>
#include <functional>

#include "core/files/resolved_name.h"
#include "core/text/string.h"

namespace KS50 {

class TMutex;

// The virtual file system's names.
//
// Code names files by virtual names: a path inside the assets namespace (a file below the assets
// folder or a member of a mounted pack), "user:", "common:" or "desktop:" and a path inside that
// data folder, "::" and a path relative to the working folder (files that exist), or "buffer:".
// Names are compared in lower case (ASCII letters only) with "\" read as "/"; the index keeps each
// file's real path with the case it has on disk, so a case-sensitive disk behaves like the
// case-insensitive one the game data was made on.

// Folder roots. The application shell sets them at start-up; tests point them at temporary
// folders. An empty working folder is the process's current folder; an empty assets folder is
// "assets" inside the working folder. An empty data folder makes its prefix resolve nothing.
struct TFileSystemRoots {
    TString user;     // "user:"
    TString common;   // "common:"
    TString desktop;  // "desktop:"
    TString working;  // "::", and where the hidden-names file lies
    TString assets;   // the assets namespace
};
void SetFileSystemRoots(const TFileSystemRoots& roots);
// The roots as set, with the assets folder filled in when it was left empty.
TFileSystemRoots GetFileSystemRoots();

// Pre-release feedback mode reads "dawnsight.txt" in place of "final.txt" as hidden names.
void SetPreReleaseFeedback(bool on);
// Hosted mode (the setting activex is "1"): start-up indexes the assets folder only.
void SetHostedFileSystem(bool hosted);
// Called by InitFileSystem before the walk, so the platform can register its built-in files.
void SetFileSystemStartupHook(std::function<void()> hook);

void InitFileSystemLocks();
TMutex& GetFileIndexLock();

void InitFileSystem();
void IndexFolder(const TString& realFolder, const TString& prefix);
bool ReadFileList(const TString& text, bool add);
bool IsNameVisible(const TString& name);
TString ResolvePath(const TString& name, bool forReading);
// ResolvePath with the kind kept as a tag. For writing nothing is cached: the caller adds the
// name with AddResolvedName once the file really opened.
TResolvedName ResolveName(const TString& name, bool forReading);
bool FileExists(const TString& name);
bool FileExists(const char* name);
bool FileDelete(const TString& name);
void RegisterMemoryFile(const TString& name, const void* data, size_t length);
bool FindNextIndexedFile(const TString& folder, TString& current, bool recursive);
void ClearFileIndex();
// Empties the hidden-names set (ReadFileList with "-*" does the same).
void ClearHiddenNames();

// Stores an entry under a virtual name (lower-cased here), replacing any earlier one.
void AddResolvedName(const TString& name, const TResolvedName& resolved);
// The lower-cased form of a name with "\" read as "/".
TString NormalizeVirtualName(const TString& name);

}  // namespace KS50
