// What the saved-data benchmarks stand on: a scratch folder as "user:" and the working folder
// with the game's assets indexed (for "misc/utils.lua") and the encryption key set, and raw
// SQLite opened on the preferences database's own storage settings to compare against.
#pragma once

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/files/file_index.h"
#include "core/settings/settings.h"

namespace bench_saves {

// The source tree's assets folder, found upwards from the program.
inline std::string find_assets() {
    std::error_code error;
    for (std::filesystem::path at = std::filesystem::canonical("/proc/self/exe", error);
         !at.empty() && at != at.root_path(); at = at.parent_path()) {
        if (std::filesystem::exists(at / "assets" / "misc" / "utils.lua")) {
            return (at / "assets").string();
        }
    }
    return std::string();
}

// Made under the temporary folder with the given name pattern; removed with the object.
class player_folder {
public:
    player_folder(const char* pattern_name, const char* key) {
        std::string pattern = (std::filesystem::temp_directory_path() / pattern_name).string();
        assets_ = find_assets();
        if (mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        folder_ = pattern;
        KS50::TFileSystemRoots roots;
        roots.user = roots.working = folder_.c_str();
        roots.assets = assets_.c_str();
        KS50::SetFileSystemRoots(roots);
        KS50::IndexFolder(assets_.c_str(), "");
        KS50::TSettings::Set("encryptionkey", key);
    }
    ~player_folder() {
        KS50::SetFileSystemRoots(KS50::TFileSystemRoots());
        KS50::ClearFileIndex();
        if (!folder_.empty()) {
            std::filesystem::remove_all(folder_);
        }
    }
    player_folder(const player_folder&) = delete;
    player_folder& operator=(const player_folder&) = delete;

    bool made() const { return !folder_.empty(); }
    bool has_assets() const { return !assets_.empty(); }
    const std::string& path() const { return folder_; }

private:
    std::string folder_;
    std::string assets_;
};

// A database at the path with the preferences' journal, sync and table; null when it cannot
// be opened.
inline sqlite3* open_raw_prefs(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                 "CREATE TABLE user(install INTEGER NOT NULL, idx INTEGER NOT NULL,"
                 " key TEXT NOT NULL, value BLOB NOT NULL,"
                 " PRIMARY KEY(install, idx, key)) WITHOUT ROWID",
                 nullptr, nullptr, nullptr);
    return db;
}

}  // namespace bench_saves
