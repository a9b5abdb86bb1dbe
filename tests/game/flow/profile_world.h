// A world for the profile and saved-game tests: a fresh folder as "user:" and the working
// folder, the game's own assets (for "misc/utils.lua"), the encryption key set, a script, and
// the real profiles over the real preferences database, installed for the process. Log lines
// of the game's channels are collected.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/files/file_index.h"
#include "core/script/script.h"
#include "core/settings/settings.h"
#include "game/flow/game_profiles.h"
#include "game/model/game_log.h"
#include "tests/core/prefs/temp_folder.h"

namespace test_flow {

inline constexpr const char* kGameKey = "UXVlbm5hcnlLZXkx";

inline std::string assets_folder() {
    // KS50_TEST_DATA names tests/data in the source tree.
    return (std::filesystem::path(KS50_TEST_DATA).parent_path().parent_path() / "assets").string();
}

// The byte length of a key's value as committed to the database file (another connection sees
// only that), or -1 when no committed value has the key.
inline int committed_length(const std::string& database, const char* key) {
    sqlite3* db = nullptr;
    int length = -1;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT length(value) FROM user WHERE key = ?", -1, &statement,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_text(statement, 1, key, -1, SQLITE_STATIC);
            if (sqlite3_step(statement) == SQLITE_ROW) {
                length = sqlite3_column_int(statement, 0);
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return length;
}

class profile_world {
public:
    profile_world() {
        KS50::ClearFileIndex();
        KS50::TFileSystemRoots roots;
        roots.working = folder.Path().c_str();
        roots.user = folder.Path().c_str();
        roots.assets = assets_folder().c_str();
        KS50::SetFileSystemRoots(roots);
        KS50::IndexFolder(assets_folder().c_str(), "");
        KS50::TSettings::Set("encryptionkey", kGameKey);
        game_log_console_set(
            [this](const KS50::TString& line, int) { lines.emplace_back(line.CStr()); });
        open();
    }
    ~profile_world() {
        close();
        game_log_console_set(nullptr);
        KS50::ClearFileIndex();
        KS50::SetFileSystemRoots(KS50::TFileSystemRoots());
        KS50::TSettings::Clear();
    }

    // The profiles as a restarted program finds them.
    void reopen() {
        close();
        open();
    }
    void open() {
        players = std::make_unique<game_profiles>();
        players->init(1, script.get());
        profiles::install(players.get());
    }
    void close() {
        profiles::install(nullptr);
        players.reset();
    }

    bool logged(const std::string& part) const {
        for (const std::string& line : lines) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    std::string path(const std::string& name) const { return folder.File(name); }
    int committed(const char* key) const { return committed_length(path("prefsdb.dat"), key); }

    KS50::test::TTempFolder folder;
    std::unique_ptr<KS50::TScript> script = std::make_unique<KS50::TScript>();
    std::unique_ptr<game_profiles> players;
    std::vector<std::string> lines;
};

}  // namespace test_flow
