#include "services/hiscores/local_store.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/debug/log.h"
#include "core/files/disk_file_data.h"
#include "core/files/file.h"
#include "core/files/file_index.h"
#include "core/text/format.h"
#include "port/shell/guid.h"
#include "services/hiscores/hiscore_documents.h"

namespace KS50 {

const char kLocalStoreFile[] = "user:hiscore.dat";

void RenumberRanks(TScoreTable& table) {
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        TScoreRow& row = table.rows[i];
        row.rank =
            (i > 0 && table.rows[i - 1].score == row.score) ? table.rows[i - 1].rank : int(i) + 1;
    }
}

bool InsertLocalScore(THiscoreLocalData& data, const TString& player, const TString& mode,
                      const TString& version, int score, bool keepBest, const TString& gameData,
                      const TString& guid) {
    // Stored as they will read back: valid UTF-8 (the store's keys included).
    TScoreRow row;
    row.score = score;
    row.name = ToValidUtf8(player);
    row.gameData = ToValidUtf8(gameData);
    row.version = ToValidUtf8(version);
    row.anonymous = true;
    row.guid = ToValidUtf8(guid);

    const TString table = ToValidUtf8(mode);
    auto found = data.tables.find(table);
    if (found == data.tables.end()) {
        TScoreTable& made = data.tables[table];
        made.name = table;
        row.rank = 1;
        made.rows.push_back(row);
        return true;
    }
    std::vector<TScoreRow>& rows = found->second.rows;
    // A score written again (its first write was not known to have reached the disk) is the
    // row that holds its guid. An empty guid names no score.
    if (row.guid.IsNotEmpty() &&
        std::any_of(rows.begin(), rows.end(),
                    [&row](const TScoreRow& held) { return held.guid == row.guid; })) {
        return false;
    }
    if (keepBest) {
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            if (it->name == row.name) {
                if (it->score >= score) {
                    return false;
                }
                row.guid = it->guid;
                rows.erase(it);
                break;
            }
        }
    }
    // After every row with an equal or higher score.
    std::size_t place = 0;
    while (place < rows.size() && rows[place].score >= score) {
        ++place;
    }
    if (place >= std::size_t(kMaxLocalRows)) {
        return false;  // a full table whose every row is at least as good
    }
    rows.insert(rows.begin() + std::ptrdiff_t(place), row);
    if (rows.size() > std::size_t(kMaxLocalRows)) {
        rows.pop_back();
    }
    RenumberRanks(found->second);
    return true;
}

bool AddLocalMedal(THiscoreLocalData& data, const TString& player, const TString& mode,
                   const TString& medalName, bool perMode, const TString& gameData) {
    TMedalRecord record;
    record.medalName = ToValidUtf8(medalName);
    record.per = perMode ? "type" : "game";
    record.mode = ToValidUtf8(mode);
    record.gameData = ToValidUtf8(gameData);
    TMedalList& list = data.medals[ToValidUtf8(player)];
    for (const TMedalRecord& medal : list) {
        if (medal.medalName == record.medalName && medal.per == record.per &&
            (!perMode || medal.mode == record.mode)) {
            return false;
        }
    }
    list.push_back(record);
    return true;
}

bool LoadLocalStore(THiscoreLocalData& data, TCipher& cipher) {
    data = THiscoreLocalData();
    TFile file;
    if (!file.Open(kLocalStoreFile, kFileRead)) {
        // The file layer opens nothing but a file, without waiting; whoever put something else
        // here learns why the scores are gone. The next score written takes its place.
        const TString path = ResolvePath(kLocalStoreFile, false);
        if (const char* kind = NotAFileKind(path)) {
            TellStorageProblem(
                Format("%s is %s, not a file: the scores kept there are not read", path, kind));
        }
        return false;
    }
    std::vector<std::uint8_t> bytes(std::size_t(std::max(file.GetSize(), 0)));
    if (!bytes.empty()) {
        bytes.resize(std::size_t(std::max(file.Read(bytes.data(), int(bytes.size())), 0)));
    }
    if (bytes.size() <= 8) {
        return false;
    }
    TString text;
    if (!DecodeLocalStore(bytes, cipher, text)) {
        Log("HiScores: Checksum did not match! Ignoring saved score data.\n");
        return false;
    }
    ParseLocalStoreText(text, data);
    return true;
}

bool SaveLocalStore(const THiscoreLocalData& data, TCipher& cipher, TString* reason) {
    // Every player's scores and medals live in this one file: it is replaced whole, so a
    // kill or a full disk while it is written leaves the old table or the new one.
    const std::vector<std::uint8_t> bytes = EncodeLocalStore(BuildLocalStoreText(data), cipher);
    int error = 0;
    if (!FileRewrite(kLocalStoreFile, bytes.data(), int(bytes.size()), &error)) {
        const TString why = Format("the score table: %s",
                                   error != 0 ? std::strerror(error) : "it could not be written");
        Log(Format("HiScores: %s; the old one stays.\n", why));
        if (reason != nullptr) {
            *reason = why;
        }
        return false;
    }
    return true;
}

TString NewScoreGuid() {
    std::uint8_t bytes[16];
    port::shell::NewGuid(bytes);
    // The four words of the GUID's memory layout, each little-endian, in order.
    TString text;
    for (int word = 0; word < 4; ++word) {
        const std::uint8_t* p = bytes + word * 4;
        const std::uint32_t value = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                    std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
        text += Format("%08x", value);
    }
    return text;
}

}  // namespace KS50
