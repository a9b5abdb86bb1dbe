#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace KS50 {

// The storage side of the preferences database: one SQLite file holding the views of the
// stored format as tables. "metaglobals" keeps database-wide pairs; "install" one row per
// installation; "globals" and "user" the pairs of an installation and of each of its users
// (a user is a row of "users", numbered from 0 in order). Values are stored as given: the
// caller enciphers them.
//
// Changes collect in one transaction that only Commit ends, so a crash or a power cut leaves
// the file as of the last commit (write-ahead log, synced on every commit).
class TPrefsDBData {
public:
    static constexpr int kGlobals = -1;

    // Opens or creates the file. A file that cannot be read as our database (damaged pages,
    // cut to nothing, not a database at all, or another program's) is kept aside under a new
    // name, never overwritten, and a fresh one takes its place (FoundDamaged); every player
    // whose values can still be read from the kept file is copied into the fresh one. So is
    // something other than a file in its place (NotAFile), which is never opened or read: a
    // named pipe would hold the open until somebody writes into it, and a symbolic link to
    // nothing would be followed to make the file wherever it points. A file
    // that can be read but not written (a read-only folder or file, a disk too full to open it
    // for writing) is opened read-only, and SQLite leaves nothing beside it that was not there
    // (no log, no index of one): reads work, writes are dropped and commits fail (IsReadOnly). A
    // file that cannot be opened at all leaves the object closed: reads find nothing and writes are
    // dropped. A new file whose making the storage refused (a write of it failed: a disk full for a
    // moment) leaves it closed too, and nothing of the file behind (CreationRefused): another
    // object over the same path may make it yet.
    TPrefsDBData(const std::string& path, bool autoCommit);
    // Commits first when auto-commit is on; otherwise what was not committed is dropped.
    ~TPrefsDBData();
    TPrefsDBData(const TPrefsDBData&) = delete;
    TPrefsDBData& operator=(const TPrefsDBData&) = delete;

    bool IsOpen() const { return db_ != nullptr; }
    bool IsReadOnly() const { return readOnly_; }
    bool CreationRefused() const { return creationRefused_; }
    // From here on nothing reaches the file, and nothing is refused: the database goes on in
    // memory with what the file held (one that can only be read) or empty (none could be
    // opened or made), and every write and commit works there until the object ends. Writes
    // not yet committed are dropped. False when the memory could not be had: the object goes
    // on as it was.
    bool KeepInMemory();
    bool IsInMemory() const { return inMemory_; }
    // The same in a new object, this one left over the file as it was last committed (what
    // was not committed is dropped here too): null for a file that is not open to be written,
    // or when the memory could not be had.
    std::unique_ptr<TPrefsDBData> MemoryCopy();
    // Whether the file found at opening was damaged, and the name it was kept under (empty
    // when it could not be moved: the object then stays closed, so nothing overwrites it).
    bool FoundDamaged() const { return damaged_; }
    const std::string& DamagedFileKeptAs() const { return keptAs_; }
    // What stood in the file's place when it was no file ("a named pipe", "a link to
    // nothing"...); null otherwise.
    const char* NotAFile() const { return notAFile_; }
    // Something other than a file where SQLite keeps the file's companions (the journal, the
    // write-ahead log and its index) would hold SQLite's open of the file, or fail it, as the
    // file's own place would; so would a symbolic link to nothing, whose open makes a file
    // wherever it points or fails as an unwritable folder: each is set aside before the file is
    // opened, and the file with its players is kept. `keptAs` is empty for one that could not be
    // moved: the file is then not opened at all.
    struct TSetAside {
        std::string path;
        const char* kind;
        std::string keptAs;
    };
    const std::vector<TSetAside>& CompanionsSetAside() const { return companionsSetAside_; }
    // After a damaged file: the players copied from it into the fresh file, and those whose
    // values could not be read whole (left out), over every installation.
    int RecoveredUsers() const { return recoveredUsers_; }
    int LostUsers() const { return lostUsers_; }
    // The current installation's index in the fresh file of a user who had `oldIndex` in the
    // damaged one; -1 when that user was lost (or nothing was recovered).
    int RecoveredIndex(int oldIndex) const;
    bool AutoCommit() const { return autoCommit_; }

    // The installation id last used, as stored text; false when there is none.
    bool ReadLastKey(std::string& id);
    // Records the id as the last used and makes its installation the current one, adding its
    // row when new (and committing that with auto-commit on).
    void SelectInstall(const std::string& id);

    // `user` is kGlobals or a user index. False when the user or the key does not exist.
    bool Read(int user, const std::string& key, std::vector<uint8_t>& value);
    // Writing for a user beyond the last adds users up to it.
    void Write(int user, const std::string& key, const uint8_t* value, int length);

    int UserCount() const { return userCount_; }
    // Later users move down by one. False for an index that is not a user.
    bool RemoveUser(int index);

    // Ends the pending transaction, if any. False when the storage refused it; the changes
    // then stay pending for the next commit (Rollback drops them).
    bool Commit();
    // Drops the pending transaction: the file stays as last committed.
    void Rollback();
    // Why the storage last refused something, in its own words (empty when it did not).
    const std::string& LastError() const { return lastError_; }

private:
    struct TStatementDeleter {
        void operator()(sqlite3_stmt* statement) const;
    };
    using TStatement = std::unique_ptr<sqlite3_stmt, TStatementDeleter>;
    enum EStatement {
        kGetMeta,
        kPutMeta,
        kFindInstall,
        kAddInstall,
        kPutInstall,
        kGetGlobal,
        kPutGlobal,
        kGetUserValue,
        kPutUserValue,
        kCountUsers,
        kAddUser,
        kDeleteUserRow,
        kDeleteUserValues,
        kParkUserRows,
        kParkUserValues,
        kUnparkUserRows,
        kUnparkUserValues,
        kStatementCount
    };

    // kRefused: a new file whose making the storage refused, removed again.
    enum class EOpening { kOpen, kFailed, kDamaged, kReadOnly, kRefused };
    // Opens the file for writing, or for reading alone when it can only be read. A failed
    // opening takes back what SQLite made beside the file for it.
    EOpening OpenFile();
    EOpening OpenWritable();
    // Closes after a failure of the opening that calls for `verdict`; a new file whose making
    // the storage refused is removed, and the answer is kRefused.
    EOpening Unopened(bool existed, EOpening verdict);
    bool OpenReadOnly();
    // This object on a database in SQLite's memory holding what `source` holds (null: nothing),
    // the installation selected again in it; the source closed when it was this object's own.
    bool OpenMemoryCopyOf(sqlite3* source);
    // The file's URI for reading only: `beside` other connections that may write, or as it
    // stands. Either makes nothing beside a file whose log holds no pages.
    std::string ReadOnlyUri(bool beside) const;
    // Where SQLite keeps the file's companions: beside the file a link leads to.
    std::string CompanionBase() const;
    // Of the companions `absent` before an opening that failed, removes those SQLite made for
    // it that hold nothing (no page of a log, no journal), unless another connection reads
    // the file meanwhile.
    void RemoveCompanionsMade(const std::vector<std::string>& absent);
    // False when a companion that is no file could not be moved.
    bool SetOddCompanionsAside();
    bool KeepDamagedFileAside();
    void RecoverFrom(const std::string& keptPath);
    void NoteError(const char* what);
    bool Prepare();
    bool Execute(const char* sql);
    bool BeginWrite();
    // The installation's record: the last key, and its row under its number once it has one.
    void PutInstallRecord();
    int CountStoredUsers();
    sqlite3_stmt* Statement(EStatement which);
    void Close();

    sqlite3* db_ = nullptr;
    bool autoCommit_;
    std::string path_;
    bool damaged_ = false;
    const char* notAFile_ = nullptr;
    std::vector<TSetAside> companionsSetAside_;
    bool readOnly_ = false;
    bool creationRefused_ = false;
    bool inMemory_ = false;
    int lastCode_ = 0;
    std::string keptAs_;
    std::string lastError_;
    int recoveredUsers_ = 0;
    int lostUsers_ = 0;
    // Per installation id of the recovered file: old user index -> new index (-1: lost).
    std::map<std::string, std::vector<int>> recoveredIndexes_;
    std::string installId_;
    long long install_ = -1;
    // The installation's record is written but not yet stored by a commit.
    bool installUnstored_ = false;
    int userCount_ = 0;
    TStatement statements_[kStatementCount];
};

}  // namespace KS50
