#include "core/prefs/prefs_db_data.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace KS50 {

namespace {

const char kLastKey[] = "lastkey";
// A second copy of the game holding the write lock gets this long before a write gives up.
constexpr int kBusyTimeoutMs = 2000;
// A damaged file is kept as "<name>.damaged", or "<name>.damaged2" and on when that is taken.
const char kDamagedSuffix[] = ".damaged";
constexpr int kMaxDamagedCopies = 1000;
// SQLite's companions of a database in write-ahead-log mode.
const char kWalSuffix[] = "-wal";
const char kShmSuffix[] = "-shm";

// One table per view of the stored format; the nested pair views carry the installation
// (and the user's position) they belong to. The primary keys keep every pair view sorted on
// its key, so finding a key is an index search.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS metaglobals(key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL)",
    "CREATE TABLE IF NOT EXISTS install(id INTEGER PRIMARY KEY, key TEXT UNIQUE NOT NULL)",
    "CREATE TABLE IF NOT EXISTS globals(install INTEGER NOT NULL, key TEXT NOT NULL,"
    " value BLOB NOT NULL, PRIMARY KEY(install, key)) WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS users(install INTEGER NOT NULL, idx INTEGER NOT NULL,"
    " PRIMARY KEY(install, idx)) WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS user(install INTEGER NOT NULL, idx INTEGER NOT NULL,"
    " key TEXT NOT NULL, value BLOB NOT NULL, PRIMARY KEY(install, idx, key)) WITHOUT ROWID",
};

// Indexed by TPrefsDBData's statement enumeration. Every outside value is a bound parameter.
const char* const kStatementSql[] = {
    "SELECT value FROM metaglobals WHERE key = ?1",
    "INSERT INTO metaglobals(key, value) VALUES(?1, ?2)"
    " ON CONFLICT(key) DO UPDATE SET value = excluded.value",
    "SELECT id FROM install WHERE key = ?1",
    "INSERT INTO install(key) VALUES(?1)",
    "SELECT value FROM globals WHERE install = ?1 AND key = ?2",
    "INSERT INTO globals(install, key, value) VALUES(?1, ?2, ?3)"
    " ON CONFLICT(install, key) DO UPDATE SET value = excluded.value",
    "SELECT value FROM user WHERE install = ?1 AND idx = ?2 AND key = ?3",
    "INSERT INTO user(install, idx, key, value) VALUES(?1, ?2, ?3, ?4)"
    " ON CONFLICT(install, idx, key) DO UPDATE SET value = excluded.value",
    "SELECT count(*) FROM users WHERE install = ?1",
    "INSERT INTO users(install, idx) VALUES(?1, ?2)",
    "DELETE FROM users WHERE install = ?1 AND idx = ?2",
    "DELETE FROM user WHERE install = ?1 AND idx = ?2",
    // Moving the later users down in one UPDATE could collide with a row not yet moved, so
    // they are first parked at negative positions, then brought back one lower.
    "UPDATE users SET idx = -idx WHERE install = ?1 AND idx > ?2",
    "UPDATE user SET idx = -idx WHERE install = ?1 AND idx > ?2",
    "UPDATE users SET idx = -idx - 1 WHERE install = ?1 AND idx < 0",
    "UPDATE user SET idx = -idx - 1 WHERE install = ?1 AND idx < 0",
};

void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text(statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

void BindBlob(sqlite3_stmt* statement, int index, const uint8_t* data, int length) {
    if (length <= 0) {
        sqlite3_bind_zeroblob(statement, index, 0);
        return;
    }
    sqlite3_bind_blob(statement, index, data, length, SQLITE_TRANSIENT);
}

std::vector<uint8_t> ColumnBlob(sqlite3_stmt* statement, int column) {
    const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(statement, column));
    const int length = sqlite3_column_bytes(statement, column);
    if (data == nullptr || length <= 0) {
        return {};
    }
    return std::vector<uint8_t>(data, data + length);
}

// Resets the statement and clears its bindings however the caller leaves it.
class TStatementUse {
public:
    explicit TStatementUse(sqlite3_stmt* statement) : statement_(statement) {}
    ~TStatementUse() {
        if (statement_ != nullptr) {
            sqlite3_reset(statement_);
            sqlite3_clear_bindings(statement_);
        }
    }
    TStatementUse(const TStatementUse&) = delete;
    TStatementUse& operator=(const TStatementUse&) = delete;

    sqlite3_stmt* get() const { return statement_; }
    // SQLITE_ROW, SQLITE_DONE or an error code; an error for a statement that is missing.
    int Step() { return statement_ != nullptr ? sqlite3_step(statement_) : SQLITE_MISUSE; }

private:
    sqlite3_stmt* statement_;
};

// -1 when the file does not exist or cannot be examined, else its size.
long long FileSize(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// A rename that never replaces what is at the target; false with errno EEXIST when it would.
bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system without that rename: a second link, then the old name goes.
    if (link(from.c_str(), to.c_str()) != 0) {
        return false;
    }
    unlink(from.c_str());
    return true;
}

// An error from reading the file that means its pages are damaged, as opposed to a file that
// is no database at all, or one that is locked or unreadable.
bool IsDamage(int code) {
    return (code & 0xff) == SQLITE_CORRUPT;
}

}  // namespace

static_assert(sizeof(kStatementSql) / sizeof(kStatementSql[0]) == 16,
              "one text per statement of the storage side");

void TPrefsDBData::TStatementDeleter::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

TPrefsDBData::TPrefsDBData(const std::string& path, bool autoCommit)
    : autoCommit_(autoCommit), path_(path) {
    if (path.empty()) {
        return;
    }
    if (OpenFile() != EOpening::kDamaged) {
        return;
    }
    damaged_ = true;
    // Nothing may write to the damaged file from here, not even the checkpoint of closing.
    if (db_ != nullptr) {
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    Close();
    if (KeepDamagedFileAside() && OpenFile() != EOpening::kOpen) {
        Close();
    }
}

TPrefsDBData::EOpening TPrefsDBData::OpenFile() {
    // SQLite takes an empty file for a new database. Where a database stood (nothing in a
    // write-ahead log beside it holds its pages) it means the file was cut to nothing.
    if (FileSize(path_) == 0 && FileSize(path_ + kWalSuffix) <= 0) {
        return EOpening::kDamaged;
    }
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        Close();
        return EOpening::kFailed;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // Damaged pages would otherwise go unnoticed until a commit fails, while every read finds
    // only defaults. The quick check reads each page once: a few milliseconds here.
    sqlite3_stmt* check = nullptr;
    int code = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
    if (code == SQLITE_OK) {
        code = sqlite3_step(check);
        if (code == SQLITE_ROW) {
            const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
            code = verdict != nullptr && std::string(verdict) == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
        }
    }
    sqlite3_finalize(check);
    if (IsDamage(code)) {
        return EOpening::kDamaged;
    }
    if (code != SQLITE_OK && code != SQLITE_DONE) {
        Close();
        return EOpening::kFailed;
    }
    // The write-ahead log makes each commit atomic; syncing it on every commit makes it
    // durable, so a power cut never takes back progress that was reported saved. These are
    // also the first reads of the file: a file that is not a database fails here.
    if (!Execute("PRAGMA journal_mode=WAL") || !Execute("PRAGMA synchronous=FULL") ||
        !BeginWrite()) {
        Close();
        return EOpening::kFailed;
    }
    for (const char* sql : kSchema) {
        if (!Execute(sql)) {
            Close();
            return EOpening::kFailed;
        }
    }
    if (!Commit() || !Prepare()) {
        Close();
        return EOpening::kFailed;
    }
    return EOpening::kOpen;
}

bool TPrefsDBData::KeepDamagedFileAside() {
    for (int copy = 1; copy <= kMaxDamagedCopies; ++copy) {
        const std::string kept =
            path_ + kDamagedSuffix + (copy == 1 ? std::string() : std::to_string(copy));
        // The log goes first: a database never lacks its log, and a log left behind would be
        // read into the fresh database.
        const std::string wal = path_ + kWalSuffix;
        const bool hasWal = FileSize(wal) >= 0;
        if (hasWal && !RenameWithoutReplacing(wal, kept + kWalSuffix)) {
            if (errno == EEXIST) {
                continue;
            }
            return false;
        }
        if (RenameWithoutReplacing(path_, kept)) {
            // Only an index into the log, rebuilt from it whenever needed.
            std::remove((path_ + kShmSuffix).c_str());
            keptAs_ = kept;
            return true;
        }
        const int error = errno;
        if (hasWal) {
            RenameWithoutReplacing(kept + kWalSuffix, wal);  // back with its database
        }
        if (error != EEXIST) {
            return false;
        }
    }
    return false;
}

TPrefsDBData::~TPrefsDBData() {
    if (autoCommit_) {
        Commit();
    }
    Close();
}

void TPrefsDBData::Close() {
    for (TStatement& statement : statements_) {
        statement.reset();
    }
    if (db_ != nullptr) {
        // Closing with a transaction open rolls it back: uncommitted changes are dropped.
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

bool TPrefsDBData::Execute(const char* sql) {
    if (db_ == nullptr) {
        return false;
    }
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool TPrefsDBData::Prepare() {
    for (int i = 0; i < kStatementCount; ++i) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(db_, kStatementSql[i], -1, SQLITE_PREPARE_PERSISTENT, &statement,
                               nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            return false;
        }
        statements_[i].reset(statement);
    }
    return true;
}

sqlite3_stmt* TPrefsDBData::Statement(EStatement which) {
    return statements_[which].get();
}

bool TPrefsDBData::BeginWrite() {
    if (db_ == nullptr) {
        return false;
    }
    if (!sqlite3_get_autocommit(db_)) {
        return true;  // already inside the pending transaction
    }
    return Execute("BEGIN IMMEDIATE");
}

bool TPrefsDBData::Commit() {
    if (db_ == nullptr) {
        return false;
    }
    if (sqlite3_get_autocommit(db_)) {
        return true;  // nothing pending
    }
    if (Execute("COMMIT")) {
        return true;
    }
    // Some failures roll the transaction back on the way; the cached user count must then
    // follow the file again.
    if (sqlite3_get_autocommit(db_) && install_ >= 0) {
        userCount_ = CountStoredUsers();
    }
    return false;
}

bool TPrefsDBData::ReadLastKey(std::string& id) {
    TStatementUse use(Statement(kGetMeta));
    if (use.get() == nullptr) {
        return false;
    }
    BindText(use.get(), 1, kLastKey);
    if (use.Step() != SQLITE_ROW) {
        return false;
    }
    std::vector<uint8_t> value = ColumnBlob(use.get(), 0);
    const auto end = std::find(value.begin(), value.end(), uint8_t(0));
    id.assign(value.begin(), end);
    return true;
}

void TPrefsDBData::SelectInstall(const std::string& id) {
    if (!BeginWrite()) {
        return;
    }
    {
        // Stored with its zero byte, as the stored file format keeps a text.
        TStatementUse use(Statement(kPutMeta));
        BindText(use.get(), 1, kLastKey);
        BindBlob(use.get(), 2, reinterpret_cast<const uint8_t*>(id.c_str()), int(id.size()) + 1);
        use.Step();
    }
    bool added = false;
    {
        TStatementUse use(Statement(kFindInstall));
        BindText(use.get(), 1, id);
        if (use.Step() == SQLITE_ROW) {
            install_ = sqlite3_column_int64(use.get(), 0);
        }
    }
    if (install_ < 0) {
        TStatementUse use(Statement(kAddInstall));
        BindText(use.get(), 1, id);
        if (use.Step() == SQLITE_DONE) {
            install_ = sqlite3_last_insert_rowid(db_);
            added = true;
        }
    }
    if (added && autoCommit_) {
        Commit();
    }
    userCount_ = CountStoredUsers();
}

int TPrefsDBData::CountStoredUsers() {
    TStatementUse use(Statement(kCountUsers));
    if (use.get() == nullptr || install_ < 0) {
        return 0;
    }
    sqlite3_bind_int64(use.get(), 1, install_);
    if (use.Step() != SQLITE_ROW) {
        return 0;
    }
    return sqlite3_column_int(use.get(), 0);
}

bool TPrefsDBData::Read(int user, const std::string& key, std::vector<uint8_t>& value) {
    if (db_ == nullptr || install_ < 0 || user < kGlobals || user >= userCount_) {
        return false;
    }
    const bool globals = user == kGlobals;
    TStatementUse use(Statement(globals ? kGetGlobal : kGetUserValue));
    sqlite3_bind_int64(use.get(), 1, install_);
    if (globals) {
        BindText(use.get(), 2, key);
    } else {
        sqlite3_bind_int(use.get(), 2, user);
        BindText(use.get(), 3, key);
    }
    if (use.Step() != SQLITE_ROW) {
        return false;
    }
    value = ColumnBlob(use.get(), 0);
    return true;
}

void TPrefsDBData::Write(int user, const std::string& key, const uint8_t* value, int length) {
    if (install_ < 0 || user < kGlobals || !BeginWrite()) {
        return;
    }
    while (user >= userCount_) {
        TStatementUse use(Statement(kAddUser));
        sqlite3_bind_int64(use.get(), 1, install_);
        sqlite3_bind_int(use.get(), 2, userCount_);
        if (use.Step() != SQLITE_DONE) {
            return;
        }
        ++userCount_;
    }
    const bool globals = user == kGlobals;
    TStatementUse use(Statement(globals ? kPutGlobal : kPutUserValue));
    sqlite3_bind_int64(use.get(), 1, install_);
    int next = 2;
    if (!globals) {
        sqlite3_bind_int(use.get(), next++, user);
    }
    BindText(use.get(), next++, key);
    BindBlob(use.get(), next, value, length);
    use.Step();
}

bool TPrefsDBData::RemoveUser(int index) {
    if (install_ < 0 || index < 0 || index >= userCount_ || !BeginWrite()) {
        return false;
    }
    // The removal and the renumbering stand or fall together, without touching the other
    // pending changes.
    if (!Execute("SAVEPOINT remove_user")) {
        return false;
    }
    const EStatement steps[] = {kDeleteUserValues, kDeleteUserRow,  kParkUserRows,
                                kParkUserValues,   kUnparkUserRows, kUnparkUserValues};
    for (EStatement step : steps) {
        TStatementUse use(Statement(step));
        sqlite3_bind_int64(use.get(), 1, install_);
        if (step != kUnparkUserRows && step != kUnparkUserValues) {
            sqlite3_bind_int(use.get(), 2, index);
        }
        if (use.Step() != SQLITE_DONE) {
            Execute("ROLLBACK TO remove_user");
            Execute("RELEASE remove_user");
            return false;
        }
    }
    Execute("RELEASE remove_user");
    --userCount_;
    return true;
}

}  // namespace KS50
