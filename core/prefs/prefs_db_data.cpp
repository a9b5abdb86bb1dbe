#include "core/prefs/prefs_db_data.h"

#include <cstdlib>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <set>

#include "core/files/disk_file_data.h"
#include "core/files/storage_faults.h"
#include "core/prefs/fault_vfs.h"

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
// The rollback journal of a new database's first write, which switches it to the log.
const char kJournalSuffix[] = "-journal";
// What a symbolic link whose target is gone is told as, in the file's place or a companion's.
const char kLinkToNothing[] = "a link to nothing";
// The bytes of the file SQLite's locks lie on (its pending, reserved and shared bytes, past the
// first gigabyte): every connection holds a shared lock there for as long as it reads the file
// in write-ahead-log mode, and SQLite removes its log only while it alone locks them all.
constexpr off_t kLockBytesStart = 0x40000000;
constexpr off_t kLockBytesLength = 512;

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
    "INSERT OR IGNORE INTO install(id, key) VALUES(?1, ?2)",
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

// An error from reading the file that means it cannot be our database: damaged pages, or no
// database at all (random bytes, a text file). A file that is locked, unreadable or on a full
// disk is none of these: it is left alone.
bool IsDamage(int code) {
    return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB;
}

// A write the storage refused: a disk full for a moment, or the device's error. Tried again,
// it may well be taken.
bool IsRefusedWrite(int code) {
    return (code & 0xff) == SQLITE_FULL || (code & 0xff) == SQLITE_IOERR;
}

// An error that means the file can be read but not written here.
bool IsUnwritable(int code) {
    switch (code & 0xff) {
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_IOERR:
        case SQLITE_FULL:
            return true;
        default:
            return false;
    }
}

// A file that is there but that this process may not write (its permissions, an immutable
// file, a read-only file system). Opened for writing, SQLite would fall back to reading it and
// make its log and the log's index beside it all the same.
bool CannotBeWritten(const std::string& path) {
    return access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS);
}

bool IsRegularFile(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A path as an SQLite file URI: the characters that mean something there are escaped.
std::string FileUri(const std::string& path, const char* query) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (c == '?' || c == '#' || c == '%' || c < 0x20) {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        } else {
            uri += char(c);
        }
    }
    return uri + query;
}

bool CopyWholeFile(const std::string& from, const std::string& to) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (in == nullptr) {
        return false;
    }
    std::FILE* out = std::fopen(to.c_str(), "wb");
    bool ok = out != nullptr;
    char buffer[1 << 16];
    while (ok) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, in);
        if (got == 0) {
            ok = !std::ferror(in);
            break;
        }
        ok = std::fwrite(buffer, 1, got, out) == got;
    }
    std::fclose(in);
    if (out != nullptr && std::fclose(out) != 0) {
        ok = false;
    }
    return ok;
}

// A query on the damaged file's copy. Rows come one by one; Done tells whether the walk
// reached its end without an error.
class TOldQuery {
public:
    TOldQuery(sqlite3* db, const char* sql) {
        if (db != nullptr) {
            sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
        }
    }
    ~TOldQuery() { sqlite3_finalize(statement_); }
    TOldQuery(const TOldQuery&) = delete;
    TOldQuery& operator=(const TOldQuery&) = delete;

    sqlite3_stmt* get() const { return statement_; }
    bool Next() {
        if (statement_ == nullptr) {
            return false;
        }
        last_ = sqlite3_step(statement_);
        return last_ == SQLITE_ROW;
    }
    bool Done() const { return last_ == SQLITE_DONE; }

private:
    sqlite3_stmt* statement_ = nullptr;
    int last_ = SQLITE_ERROR;
};

std::string ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = static_cast<const char*>(sqlite3_column_blob(statement, column));
    const int length = sqlite3_column_bytes(statement, column);
    return text != nullptr && length > 0 ? std::string(text, size_t(length)) : std::string();
}

// A database cut short makes SQLite refuse every page, also those that are there: the copy
// gets back the length its header names, the missing pages reading as zeros (damaged, like
// any other damaged page, and only those).
void PadToItsPageCount(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return;
    }
    unsigned char header[100];
    const bool read = std::fread(header, 1, sizeof header, file) == sizeof header;
    std::fclose(file);
    if (!read) {
        return;
    }
    long long pageSize = (header[16] << 8) | header[17];
    if (pageSize == 1) {
        pageSize = 65536;
    }
    const long long pages = (static_cast<long long>(header[28]) << 24) | (header[29] << 16) |
                            (header[30] << 8) | header[31];
    const long long wanted = pageSize * pages;
    if (pageSize >= 512 && pages > 0 && wanted < (1LL << 32) && FileSize(path) < wanted) {
        if (truncate(path.c_str(), off_t(wanted)) != 0) {
            return;  // read as it is
        }
    }
}

struct TPair {
    std::string key;
    std::vector<uint8_t> value;
};

}  // namespace

static_assert(sizeof(kStatementSql) / sizeof(kStatementSql[0]) == 17,
              "one text per statement of the storage side");

void TPrefsDBData::TStatementDeleter::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

TPrefsDBData::TPrefsDBData(const std::string& path, bool autoCommit)
    : autoCommit_(autoCommit), path_(path) {
    if (path.empty()) {
        return;
    }
    if (!SetOddCompanionsAside()) {
        return;
    }
    notAFile_ = NotAFileKind(path.c_str());
    // SQLite follows a link to its target: through one that leads to nothing it would make the
    // players' file wherever the link points, or fail as a folder that cannot be written does.
    if (notAFile_ == nullptr && IsLinkToNothing(path)) {
        notAFile_ = kLinkToNothing;
    }
    const EOpening opening = notAFile_ != nullptr ? EOpening::kDamaged : OpenFile();
    if (opening == EOpening::kRefused) {
        creationRefused_ = true;
        return;
    }
    if (opening == EOpening::kReadOnly) {
        if (!OpenReadOnly()) {
            Close();
        }
        return;
    }
    if (opening != EOpening::kDamaged) {
        return;
    }
    damaged_ = true;
    // Nothing may write to the damaged file from here, not even the checkpoint of closing.
    if (db_ != nullptr) {
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    Close();
    if (!KeepDamagedFileAside()) {
        return;
    }
    if (OpenFile() != EOpening::kOpen) {
        Close();
        return;
    }
    if (notAFile_ == nullptr) {
        RecoverFrom(keptAs_);
    }
}

TPrefsDBData::EOpening TPrefsDBData::OpenFile() {
    std::vector<std::string> absent;
    for (const char* suffix : {kJournalSuffix, kWalSuffix, kShmSuffix}) {
        const std::string companion = CompanionBase() + suffix;
        struct stat info;
        if (lstat(companion.c_str(), &info) != 0 && errno == ENOENT) {
            absent.push_back(companion);
        }
    }
    const EOpening opening = OpenWritable();
    if (opening == EOpening::kReadOnly || opening == EOpening::kFailed) {
        RemoveCompanionsMade(absent);
    }
    return opening;
}

TPrefsDBData::EOpening TPrefsDBData::OpenWritable() {
    // SQLite takes an empty file for a new database. Where a database stood (nothing in a
    // write-ahead log beside it holds its pages) it means the file was cut to nothing; with
    // the journal of a new database's first write beside it, it means that first write never
    // ended (a first start killed): nothing was lost, and the database is made again.
    if (FileSize(path_) == 0 && FileSize(path_ + kWalSuffix) <= 0) {
        if (FileSize(path_ + kJournalSuffix) < 0) {
            return EOpening::kDamaged;
        }
        std::remove((path_ + kJournalSuffix).c_str());
    }
    const bool existed = FileSize(path_) > 0;
    // Past any failure below: a file that is there may still be read; one that is not has
    // nothing to show.
    const EOpening unwritable = existed ? EOpening::kReadOnly : EOpening::kFailed;
    // One that this process may not write is checked as it stands, and nothing is made beside
    // it: SQLite would make the log and its index to read it, and they would stay.
    int code = existed && CannotBeWritten(path_)
                   ? sqlite3_open_v2(ReadOnlyUri(true).c_str(), &db_,
                                     SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, FaultVfsName())
                   : sqlite3_open_v2(path_.c_str(), &db_,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, FaultVfsName());
    if (code != SQLITE_OK) {
        NoteError("open");
        Close();
        return unwritable;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // Damaged pages would otherwise go unnoticed until a commit fails, while every read finds
    // only defaults. The quick check reads each page once: a few milliseconds here.
    sqlite3_stmt* check = nullptr;
    code = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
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
        NoteError("check");
        Close();
        return IsUnwritable(code) ? unwritable : EOpening::kFailed;
    }
    // The write-ahead log makes each commit atomic; syncing it on every commit makes it
    // durable, so a power cut never takes back progress that was reported saved.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        Close();
        return unwritable;
    }
    for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"}) {
        if (!Execute(sql)) {
            return Unopened(existed, IsDamage(lastCode_) ? EOpening::kDamaged : unwritable);
        }
    }
    if (!BeginWrite()) {
        return Unopened(existed, IsDamage(lastCode_) ? EOpening::kDamaged : unwritable);
    }
    for (const char* sql : kSchema) {
        if (!Execute(sql)) {
            const int failed = lastCode_;
            return Unopened(existed,
                            IsDamage(failed) || (existed && (failed & 0xff) == SQLITE_ERROR)
                                ? EOpening::kDamaged
                                : unwritable);
        }
    }
    if (!Commit()) {
        return Unopened(existed, unwritable);
    }
    // A database with tables of these names but other columns is another program's.
    if (!Prepare()) {
        Close();
        return existed ? EOpening::kDamaged : EOpening::kFailed;
    }
    return EOpening::kOpen;
}

TPrefsDBData::EOpening TPrefsDBData::Unopened(bool existed, EOpening verdict) {
    // A file made here whose making the storage refused: what is left of it (an empty file, a
    // header without tables, a log) would be taken for a damaged database by the next try.
    const bool refused = !existed && verdict != EOpening::kDamaged && IsRefusedWrite(lastCode_);
    if (refused && db_ != nullptr) {
        lastError_ = sqlite3_errmsg(db_);
    }
    Close();
    if (!refused) {
        return verdict;
    }
    for (const char* suffix : {kWalSuffix, kShmSuffix, kJournalSuffix, ""}) {
        std::remove((path_ + suffix).c_str());
    }
    return EOpening::kRefused;
}

std::string TPrefsDBData::ReadOnlyUri(bool beside) const {
    // A reader beside possible writers reads a log of committed pages too, and makes the log's
    // index to read it when there is none. Without a log that holds pages, the file alone holds
    // everything: it is read as it stands, and nothing is made beside it.
    const bool log = FileSize(CompanionBase() + kWalSuffix) > 0;
    return FileUri(path_, beside && log ? "?mode=ro" : "?mode=ro&immutable=1");
}

bool TPrefsDBData::OpenReadOnly() {
    Close();
    // First as a reader beside possible writers; when the folder does not even allow that, the
    // file alone as it stands.
    for (const bool beside : {true, false}) {
        const std::string uri = ReadOnlyUri(beside);
        if (sqlite3_open_v2(uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                            FaultVfsName()) == SQLITE_OK) {
            sqlite3_extended_result_codes(db_, 1);
            sqlite3_busy_timeout(db_, kBusyTimeoutMs);
            if (Execute("SELECT count(*) FROM sqlite_master") && Prepare()) {
                readOnly_ = true;
                lastError_ = "the data folder cannot be written";
                return true;
            }
        }
        Close();
    }
    return false;
}

bool TPrefsDBData::KeepInMemory() {
    if (inMemory_) {
        return true;
    }
    Rollback();
    return OpenMemoryCopyOf(db_);
}

std::unique_ptr<TPrefsDBData> TPrefsDBData::MemoryCopy() {
    if (db_ == nullptr || readOnly_ || inMemory_) {
        return nullptr;
    }
    Rollback();
    // Made over no path, the copy opens nothing of its own before it takes the pages.
    auto copy = std::make_unique<TPrefsDBData>(std::string(), autoCommit_);
    copy->path_ = path_;
    copy->installId_ = installId_;
    if (!copy->OpenMemoryCopyOf(db_)) {
        return nullptr;
    }
    return copy;
}

bool TPrefsDBData::OpenMemoryCopyOf(sqlite3* source) {
    sqlite3* memory = nullptr;
    // SQLite's own memory, never the storage's file layer: nothing of it can be refused.
    if (sqlite3_open_v2(":memory:", &memory, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(memory);
        return false;
    }
    if (source != nullptr) {
        sqlite3_backup* copy = sqlite3_backup_init(memory, "main", source, "main");
        const bool copied = copy != nullptr && sqlite3_backup_step(copy, -1) == SQLITE_DONE;
        if (sqlite3_backup_finish(copy) != SQLITE_OK || !copied) {
            sqlite3_close(memory);
            return false;
        }
    }
    if (source == db_) {
        Close();
    }
    db_ = memory;
    sqlite3_extended_result_codes(db_, 1);
    readOnly_ = false;
    inMemory_ = true;
    for (const char* sql : kSchema) {
        Execute(sql);
    }
    if (!Prepare()) {
        Close();
        inMemory_ = false;
        return false;
    }
    // The installation is found again in the copy, or made afresh in memory.
    install_ = -1;
    SelectInstall(installId_);
    return true;
}

std::string TPrefsDBData::CompanionBase() const {
    // SQLite keeps the companions of a file reached through a symbolic link beside the file
    // itself, not beside the link.
    struct stat link;
    if (lstat(path_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* resolved = realpath(path_.c_str(), nullptr)) {
            std::string base = resolved;
            std::free(resolved);
            return base;
        }
    }
    return path_;
}

void TPrefsDBData::RemoveCompanionsMade(const std::vector<std::string>& absent) {
    std::vector<std::string> made;
    for (const std::string& companion : absent) {
        if (IsRegularFile(companion)) {
            made.push_back(companion);
        }
    }
    // A log with pages in it is the file's own, whoever wrote it: it stays, with its index.
    if (made.empty() || FileSize(CompanionBase() + kWalSuffix) > 0) {
        return;
    }
    // Under the lock SQLite takes to remove its log: a connection that opened the file
    // meanwhile (another copy of the game) holds it shared, and keeps what it reads by.
    const int fd = open(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kLockBytesStart;
    lock.l_len = kLockBytesLength;
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0) {
        const std::string index = CompanionBase() + kShmSuffix;
        for (const std::string& companion : made) {
            // A journal that holds anything may be needed to roll the file back; the log's
            // index holds nothing a log without pages needs.
            if (companion == index || FileSize(companion) == 0) {
                std::remove(companion.c_str());
            }
        }
    }
    close(fd);
}

bool TPrefsDBData::SetOddCompanionsAside() {
    const std::string base = CompanionBase();
    bool moved = true;
    for (const char* suffix : {kJournalSuffix, kWalSuffix, kShmSuffix}) {
        const std::string companion = base + suffix;
        const char* kind = NotAFileKind(companion.c_str());
        if (kind == nullptr && IsLinkToNothing(companion)) {
            kind = kLinkToNothing;
        }
        if (kind != nullptr) {
            std::string keptAs = SetAside(companion);
            moved = moved && !keptAs.empty();
            companionsSetAside_.push_back({companion, kind, std::move(keptAs)});
        }
    }
    return moved;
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
        lastCode_ = SQLITE_MISUSE;
        return false;
    }
    lastCode_ = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (lastCode_ != SQLITE_OK) {
        lastCode_ = sqlite3_extended_errcode(db_);
        return false;
    }
    return true;
}

void TPrefsDBData::NoteError(const char* what) {
    lastError_ = std::string(what) + ": " +
                 (db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(lastCode_));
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
    if (db_ == nullptr || readOnly_) {
        return false;
    }
    if (!sqlite3_get_autocommit(db_)) {
        return true;  // already inside the pending transaction
    }
    if (!Execute("BEGIN IMMEDIATE")) {
        return false;
    }
    if (installUnstored_) {
        PutInstallRecord();
    }
    return true;
}

void TPrefsDBData::PutInstallRecord() {
    {
        // Stored with its zero byte, as the stored file format keeps a text.
        TStatementUse use(Statement(kPutMeta));
        BindText(use.get(), 1, kLastKey);
        BindBlob(use.get(), 2, reinterpret_cast<const uint8_t*>(installId_.c_str()),
                 int(installId_.size()) + 1);
        use.Step();
    }
    if (install_ >= 0) {
        TStatementUse use(Statement(kPutInstall));
        sqlite3_bind_int64(use.get(), 1, install_);
        BindText(use.get(), 2, installId_);
        use.Step();
    }
}

bool TPrefsDBData::Commit() {
    if (db_ == nullptr) {
        return false;
    }
    if (readOnly_) {
        lastError_ = "the data folder cannot be written";
        return false;  // what was written here never reaches the file
    }
    if (sqlite3_get_autocommit(db_)) {
        return true;  // nothing pending
    }
    if (Execute("COMMIT")) {
        lastError_.clear();
        installUnstored_ = false;
        return true;
    }
    lastError_ = sqlite3_errmsg(db_);
    // Some failures roll the transaction back on the way; the cached user count must then
    // follow the file again.
    if (sqlite3_get_autocommit(db_) && install_ >= 0) {
        userCount_ = CountStoredUsers();
    }
    return false;
}

void TPrefsDBData::Rollback() {
    if (db_ == nullptr || sqlite3_get_autocommit(db_)) {
        return;
    }
    Execute("ROLLBACK");
    if (install_ >= 0) {
        userCount_ = CountStoredUsers();
    }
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
    if (db_ == nullptr) {
        installId_ = id;
        return;
    }
    // A read-only file still shows its installation's players; it only cannot note the id. The
    // transaction begun carries the record of the installation selected before, when no commit
    // has stored it yet.
    const bool writable = BeginWrite();
    installId_ = id;
    install_ = -1;
    if (writable) {
        PutInstallRecord();
        // Until a commit stores it, every transaction begun (after a refused one was rolled
        // back) writes it again: the players stored after it would belong to nobody the next
        // start can find.
        installUnstored_ = true;
    }
    bool added = false;
    {
        TStatementUse use(Statement(kFindInstall));
        BindText(use.get(), 1, id);
        if (use.Step() == SQLITE_ROW) {
            install_ = sqlite3_column_int64(use.get(), 0);
        }
    }
    if (install_ < 0 && writable) {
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

int TPrefsDBData::RecoveredIndex(int oldIndex) const {
    auto found = recoveredIndexes_.find(installId_);
    if (found == recoveredIndexes_.end() || oldIndex < 0 || oldIndex >= int(found->second.size())) {
        return -1;
    }
    return found->second[size_t(oldIndex)];
}

void TPrefsDBData::RecoverFrom(const std::string& keptPath) {
    // SQLite may write to a file it reads (it replays a log into it), and the kept file must
    // stay exactly as it was found: the reading goes through a copy.
    const std::string scratch = path_ + ".recovering";
    auto removeScratch = [&scratch] {
        std::remove(scratch.c_str());
        std::remove((scratch + kWalSuffix).c_str());
        std::remove((scratch + kShmSuffix).c_str());
        std::remove((scratch + kJournalSuffix).c_str());
    };
    removeScratch();
    if (!CopyWholeFile(keptPath, scratch) ||
        (FileSize(keptPath + kWalSuffix) > 0 &&
         !CopyWholeFile(keptPath + kWalSuffix, scratch + kWalSuffix))) {
        removeScratch();
        return;
    }
    PadToItsPageCount(scratch);
    sqlite3* old = nullptr;
    if (sqlite3_open_v2(scratch.c_str(), &old, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        !BeginWrite()) {
        sqlite3_close(old);
        removeScratch();
        return;
    }
    auto run = [this](const char* sql, const std::function<void(sqlite3_stmt*)>& bind) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            return false;
        }
        bind(statement);
        const int code = sqlite3_step(statement);
        sqlite3_finalize(statement);
        return code == SQLITE_DONE;
    };
    {
        TOldQuery meta(old, "SELECT key, value FROM metaglobals");
        while (meta.Next()) {
            const std::string key = ColumnText(meta.get(), 0);
            const std::vector<uint8_t> value = ColumnBlob(meta.get(), 1);
            run("INSERT OR REPLACE INTO metaglobals(key, value) VALUES(?1, ?2)",
                [&](sqlite3_stmt* s) {
                    BindText(s, 1, key);
                    BindBlob(s, 2, value.data(), int(value.size()));
                });
        }
    }
    std::vector<std::pair<long long, std::string>> installs;
    {
        TOldQuery rows(old, "SELECT id, key FROM install");
        while (rows.Next()) {
            installs.emplace_back(sqlite3_column_int64(rows.get(), 0), ColumnText(rows.get(), 1));
        }
    }
    for (const auto& install : installs) {
        // A lambda may not capture a structured binding before C++20 (clang refuses it).
        const auto& oldId = install.first;
        const auto& key = install.second;
        run("INSERT OR IGNORE INTO install(key) VALUES(?1)",
            [&](sqlite3_stmt* s) { BindText(s, 1, key); });
        long long newId = -1;
        {
            sqlite3_stmt* find = nullptr;
            sqlite3_prepare_v2(db_, "SELECT id FROM install WHERE key = ?1", -1, &find, nullptr);
            BindText(find, 1, key);
            if (find != nullptr && sqlite3_step(find) == SQLITE_ROW) {
                newId = sqlite3_column_int64(find, 0);
            }
            sqlite3_finalize(find);
        }
        if (newId < 0) {
            continue;
        }
        // Install-wide values: whatever can be read.
        {
            TOldQuery globals(old, "SELECT key, value FROM globals WHERE install = ?1");
            sqlite3_bind_int64(globals.get(), 1, oldId);
            while (globals.Next()) {
                const std::string pairKey = ColumnText(globals.get(), 0);
                const std::vector<uint8_t> value = ColumnBlob(globals.get(), 1);
                run("INSERT OR REPLACE INTO globals(install, key, value) VALUES(?1, ?2, ?3)",
                    [&](sqlite3_stmt* s) {
                        sqlite3_bind_int64(s, 1, newId);
                        BindText(s, 2, pairKey);
                        BindBlob(s, 3, value.data(), int(value.size()));
                    });
            }
        }
        // The players: the list of users and any user whose values are there, so that a
        // damaged list does not hide players whose values can be read.
        std::set<int> indexes;
        for (const char* sql : {"SELECT idx FROM users WHERE install = ?1",
                                "SELECT DISTINCT idx FROM user WHERE install = ?1"}) {
            TOldQuery rows(old, sql);
            sqlite3_bind_int64(rows.get(), 1, oldId);
            while (rows.Next()) {
                const int index = sqlite3_column_int(rows.get(), 0);
                if (index >= 0 && index < 1000000) {
                    indexes.insert(index);
                }
            }
        }
        std::vector<int>& map = recoveredIndexes_[key];
        map.assign(indexes.empty() ? 0 : size_t(*indexes.rbegin()) + 1, -1);
        int next = 0;
        for (int index : indexes) {
            // A player is taken whole or not at all: half of a player's values (a saved game
            // without its level tables) would be worse than none.
            std::vector<TPair> pairs;
            TOldQuery rows(old, "SELECT key, value FROM user WHERE install = ?1 AND idx = ?2");
            sqlite3_bind_int64(rows.get(), 1, oldId);
            sqlite3_bind_int(rows.get(), 2, index);
            while (rows.Next()) {
                pairs.push_back({ColumnText(rows.get(), 0), ColumnBlob(rows.get(), 1)});
            }
            if (!rows.Done() || pairs.empty()) {
                ++lostUsers_;
                continue;
            }
            Execute("SAVEPOINT recover_user");
            bool stored =
                run("INSERT INTO users(install, idx) VALUES(?1, ?2)", [&](sqlite3_stmt* s) {
                    sqlite3_bind_int64(s, 1, newId);
                    sqlite3_bind_int(s, 2, next);
                });
            for (const TPair& pair : pairs) {
                stored =
                    stored && run("INSERT OR REPLACE INTO user(install, idx, key, value)"
                                  " VALUES(?1, ?2, ?3, ?4)",
                                  [&](sqlite3_stmt* s) {
                                      sqlite3_bind_int64(s, 1, newId);
                                      sqlite3_bind_int(s, 2, next);
                                      BindText(s, 3, pair.key);
                                      BindBlob(s, 4, pair.value.data(), int(pair.value.size()));
                                  });
            }
            if (!stored) {
                Execute("ROLLBACK TO recover_user");
                Execute("RELEASE recover_user");
                ++lostUsers_;
                continue;
            }
            Execute("RELEASE recover_user");
            map[size_t(index)] = next++;
            ++recoveredUsers_;
        }
    }
    sqlite3_close(old);
    removeScratch();
    if (!Commit()) {
        Rollback();
        recoveredIndexes_.clear();
        lostUsers_ += recoveredUsers_;
        recoveredUsers_ = 0;
    }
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
