#include "core/prefs/prefs_db.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "core/debug/log.h"
#include "core/files/disk_file_data.h"
#include "core/files/file.h"
#include "core/files/file_index.h"
#include "core/prefs/prefs_db_data.h"
#include "core/settings/settings.h"
#include "core/text/format.h"

namespace KS50 {

namespace {

const char kDatabaseName[] = "user:prefsdb.dat";
// An installation names itself in this file of its assets; without it, by the setting.
const char kInstallFile[] = "install.txt";
const char kInstallKeySetting[] = "installkey";
const char kUnknownInstall[] = "unknown";
const char kEncryptionKeySetting[] = "encryptionkey";
const char kCurrentUserKey[] = "curuser";

const char kNoKeyMessage[] = "ERROR: No encryption key set before TPrefsDB construction!";
const char kOpenFailedMessage[] = "ERROR: the preferences database could not be opened: %s";
const char kCreationRefusedMessage[] = "ERROR: the preferences database could not be made: %s (%s)";
const char kCommitFailedMessage[] = "ERROR: the preferences database could not be saved";
const char kFileWritesStoredMessage[] =
    "What waited unstored in the preferences database before it went on in memory was stored";
const char kDamagedMessage[] = "ERROR: the preferences database is damaged: %s";
const char kDamagedKeptMessage[] = "The damaged preferences database is kept as %s";
const char kRecoveredMessage[] = "Players read back from the damaged database: %d; lost: %d";
const char kNotAFileMessage[] =
    "%s is %s, not a file: it was set aside as %s and a new players' file was started";
const char kNotAFileStaysMessage[] = "%s is %s, not a file: nothing the players do can be saved";
const char kCompanionSetAsideMessage[] =
    "%s is %s, not a file: it was set aside as %s, and the players' file was opened without it";
const char kCompanionStaysMessage[] =
    "%s is %s, not a file, and could not be set aside: the players' file beside it was not "
    "opened, and nothing the players do can be saved";
const char kReadOnlyMessage[] =
    "ERROR: the preferences database can only be read: nothing will be saved (%s)";

std::string Bytes(const TString& text) {
    return std::string(text.CStr(), size_t(text.ByteLength()));
}

// A text ends at its first zero byte, in storage as in the cache.
TString TextOf(const std::vector<uint8_t>& plain) {
    size_t length = 0;
    while (length < plain.size() && plain[length] != 0) {
        ++length;
    }
    if (length == 0) {
        return TString();
    }
    return TString(reinterpret_cast<const char*>(plain.data()), int(length));
}

// The whole file, or nothing when it does not open.
bool ReadVirtualFile(const TString& name, std::string& content) {
    TFile file;
    if (!file.Open(name, kFileRead)) {
        return false;
    }
    const int size = file.GetSize();
    content.assign(size_t(size > 0 ? size : 0), '\0');
    if (size > 0) {
        content.resize(size_t(std::max(file.Read(&content[0], size), 0)));
    }
    return true;
}

// One file can serve several installations; each finds its own record by this id. The
// enciphered forms keep the plain id out of the file.
std::string ChooseInstallId(TCipher& cipher, TPrefsDBData& data) {
    std::string content;
    if (ReadVirtualFile(kInstallFile, content)) {
        if (!content.empty()) {
            TString id(content.data(), int(content.size()));
            return Bytes(cipher.EncryptString(id.MakeLower()));
        }
        // An empty file means "the installation used last", already in its stored form.
        std::string last;
        return data.ReadLastKey(last) ? last : std::string(kUnknownInstall);
    }
    TString id = TSettings::Get(kInstallKeySetting, TString());
    id.MakeLower();
    if (id.IsEmpty()) {
        id = kUnknownInstall;
    }
    return Bytes(cipher.EncryptString(id));
}

// A user removed after a write for it takes the write along.
constexpr int kRemovedUser = -3;

// The number that user `user`, written at `order`, has after the removals among `removals` made
// after it and before `until`; kRemovedUser when one of them removed that user. `removals` are
// in their order; the installation's own values (kGlobals) have no number to change.
int Renumbered(int user, uint64_t order, const std::vector<TPendingWrite>& removals,
               uint64_t until = UINT64_MAX) {
    for (const TPendingWrite& removal : removals) {
        if (user < 0) {
            break;
        }
        if (!removal.removesUser || removal.order <= order || removal.order >= until) {
            continue;
        }
        if (removal.user == user) {
            return kRemovedUser;
        }
        user -= removal.user < user ? 1 : 0;
    }
    return user;
}

}  // namespace

TPrefsDB::TPrefsDB(bool autoCommit)
    : keyText_(TSettings::Get(kEncryptionKeySetting, TString())),
      cipher_(keyText_),
      autoCommit_(autoCommit) {
    if (keyText_.IsEmpty()) {
        Log(kNoKeyMessage);
    }
    Open();
}

void TPrefsDB::Open() {
    const std::string path = Bytes(ResolvePath(kDatabaseName, false));
    data_ = std::make_unique<TPrefsDBData>(path, autoCommit_);
    // Nobody else learns why: SQLite's own files beside the players' file were no files.
    for (const TPrefsDBData::TSetAside& odd : data_->CompanionsSetAside()) {
        TellStorageProblem(odd.keptAs.empty()
                               ? Printf(kCompanionStaysMessage, odd.path.c_str(), odd.kind)
                               : Printf(kCompanionSetAsideMessage, odd.path.c_str(), odd.kind,
                                        odd.keptAs.c_str()));
    }
    if (data_->FoundDamaged()) {
        // The player's progress seems gone: the log says why and where the old file is.
        Log(Printf(kDamagedMessage, path.c_str()));
        if (!data_->DamagedFileKeptAs().empty()) {
            Log(Printf(kDamagedKeptMessage, data_->DamagedFileKeptAs().c_str()));
        }
        // Nobody else learns why the players are gone: no file was damaged, somebody put
        // something else in its place.
        if (data_->NotAFile() != nullptr) {
            const std::string& kept = data_->DamagedFileKeptAs();
            TellStorageProblem(
                kept.empty()
                    ? Printf(kNotAFileStaysMessage, path.c_str(), data_->NotAFile())
                    : Printf(kNotAFileMessage, path.c_str(), data_->NotAFile(), kept.c_str()));
        }
    }
    if (data_->CreationRefused()) {
        Log(Printf(kCreationRefusedMessage, path.c_str(), data_->LastError().c_str()));
    } else if (!data_->IsOpen()) {
        // Nothing the player does will be kept: worth a line, though play goes on.
        Log(Printf(kOpenFailedMessage, path.empty() ? kDatabaseName : path.c_str()));
    } else if (data_->IsReadOnly()) {
        Log(Printf(kReadOnlyMessage, path.c_str()));
    }
    data_->SelectInstall(ChooseInstallId(cipher_, *data_));
    if (data_->FoundDamaged()) {
        Log(Printf(kRecoveredMessage, data_->RecoveredUsers(), data_->LostUsers()));
        FollowRecoveredCurrentUser();
    }
}

void TPrefsDB::FollowRecoveredCurrentUser() {
    // The players read back are numbered anew without the lost ones: the current player's
    // number follows its player, or nobody is current when that player was lost.
    const int stored = GetInt(kCurrentUserKey, kNoUser, kGlobals);
    if (stored < 0) {
        return;
    }
    SetInt(kCurrentUserKey, data_->RecoveredIndex(stored), kGlobals, false);
    Commit();
}

// The storage side commits (with auto-commit on) before the cipher goes.
TPrefsDB::~TPrefsDB() = default;

int TPrefsDB::GetCurrentUser() {
    if (currentUser_ == kCurrentUserUnknown) {
        const int stored = GetInt(kCurrentUserKey, kNoUser, kGlobals);
        // Any negative number (a stored -2 among them) means nobody.
        currentUser_ = stored < 0 ? kNoUser : stored;
        currentUserCache_.clear();
    }
    return currentUser_;
}

int TPrefsDB::GetNumUsers() const {
    return data_->UserCount();
}

bool TPrefsDB::IsCurrentUser(int user) {
    if (user == kGlobals || user < kCurrentUser) {
        return false;
    }
    const int current = GetCurrentUser();
    return user == kCurrentUser || user == current;
}

bool TPrefsDB::ReadPair(int user, const TString& key, std::vector<uint8_t>& plain) {
    std::vector<uint8_t> stored;
    if (!data_->Read(user, Bytes(key), stored)) {
        return false;
    }
    plain = cipher_.DecryptBinary(stored.data(), int(stored.size()));
    return true;
}

void TPrefsDB::WritePair(int user, const TString& key, const void* data, int length) {
    const uint8_t none = 0;
    if (data == nullptr || length < 0) {
        data = &none;
        length = 0;
    }
    TPendingWrite write;
    write.user = user;
    write.key = Bytes(key);
    write.enciphered = cipher_.EncryptBinary(data, length);
    std::vector<uint8_t> stored;
    // As it reads already (stored, or waiting), it changes nothing now; but a write of the value
    // taken back before it must not come back over it.
    write.unchanged = data_->Read(user, write.key, stored) && stored == write.enciphered;
    if (!write.unchanged) {
        data_->Write(user, write.key, write.enciphered.data(), int(write.enciphered.size()));
    }
    Remember(std::move(write));
}

bool TPrefsDB::HasPending() const {
    return std::any_of(pending_.begin(), pending_.end(),
                       [](const TPendingWrite& write) { return !write.unchanged; });
}

bool TPrefsDB::HasNewWrites() const {
    return std::any_of(pending_.begin(), pending_.end(), [](const TPendingWrite& write) {
        return !write.refused && !write.unchanged;
    });
}

void TPrefsDB::Remember(TPendingWrite write) {
    // A newer value of the same user and key replaces the pending one, so that a long run on a
    // full disk keeps one write per value; a removal of a user in between renumbers the users,
    // and the search stops there.
    if (!write.removesUser) {
        for (size_t i = pending_.size(); i-- > replaceableFrom_;) {
            if (pending_[i].removesUser) {
                break;
            }
            if (pending_[i].user == write.user && pending_[i].key == write.key) {
                if (write.unchanged) {
                    // It reads as that write made it: what that one still had to store (and
                    // whether a refusal of it was told), this one has.
                    write.unchanged = pending_[i].unchanged;
                    write.refused = pending_[i].refused;
                }
                pending_.erase(pending_.begin() + std::ptrdiff_t(i));
                break;
            }
        }
    }
    write.order = ++nextOrder_;
    pending_.push_back(std::move(write));
}

void TPrefsDB::WriteAgain() {
    WriteAgain(*data_, pending_);
}

void TPrefsDB::WriteAgain(TPrefsDBData& data, const std::vector<TPendingWrite>& writes) {
    data.Rollback();
    for (const TPendingWrite& write : writes) {
        if (write.removesUser) {
            data.RemoveUser(write.user);
        } else {
            data.Write(write.user, write.key, write.enciphered.data(),
                       int(write.enciphered.size()));
        }
    }
}

void TPrefsDB::ForgetCurrentUser() {
    // The cache may hold what was just dropped, and "curuser" may have changed with it.
    currentUserCache_.clear();
    currentUser_ = kCurrentUserUnknown;
}

TString TPrefsDB::GetString(const TString& key, const TString& defaultValue, int user) {
    if (user < kCurrentUser) {
        return defaultValue;
    }
    bool cached = false;
    if (IsCurrentUser(user)) {
        if (currentUser_ == kNoUser) {
            user = kGlobals;
        } else {
            cached = key != kCurrentUserKey;
            user = currentUser_;
            if (cached) {
                auto found = currentUserCache_.find(key);
                if (found != currentUserCache_.end() && found->second.IsNotEmpty()) {
                    return found->second;
                }
            }
        }
    }
    std::vector<uint8_t> plain;
    if (!ReadPair(user, key, plain)) {
        // The default is the caller's, not the stored value: it never enters the cache.
        return defaultValue;
    }
    TString text = TextOf(plain);
    if (cached) {
        currentUserCache_[key] = text;
    }
    return text;
}

int TPrefsDB::GetInt(const TString& key, int defaultValue, int user) {
    return GetString(key, Printf("%d", defaultValue), user).ToInt();
}

void TPrefsDB::SetString(const TString& key, const TString& value, int user, bool commit) {
    if (user < kCurrentUser) {
        return;
    }
    if (user == kGlobals || (IsCurrentUser(user) && currentUser_ == kNoUser)) {
        // A globals write may change "curuser": read it anew next time.
        currentUser_ = kCurrentUserUnknown;
        WritePair(kGlobals, key, value.CStr(), value.ByteLength());
    } else if (IsCurrentUser(user)) {
        WritePair(currentUser_, key, value.CStr(), value.ByteLength());
        currentUserCache_[key] = TString(value.CStr());
    } else {
        WritePair(user, key, value.CStr(), value.ByteLength());
    }
    CommitIfAsked(commit);
}

void TPrefsDB::SetInt(const TString& key, int value, int user, bool commit) {
    SetString(key, Printf("%d", value), user, commit);
}

int TPrefsDB::GetBinary(const TString& key, void* buffer, int size, int user) {
    if (user < kCurrentUser) {
        return -1;
    }
    if (user == kCurrentUser) {
        user = GetCurrentUser();
        if (user == kNoUser) {
            return -1;  // no fall-back to the globals for raw values
        }
    }
    std::vector<uint8_t> stored;
    if (!data_->Read(user, Bytes(key), stored)) {
        return -1;
    }
    return cipher_.Decrypt(stored.data(), int(stored.size()), buffer, size, false);
}

void TPrefsDB::SetBinary(const TString& key, const void* data, int length, int user, bool commit) {
    if (user < kCurrentUser) {
        return;
    }
    if (user == kGlobals) {
        currentUser_ = kCurrentUserUnknown;
        WritePair(kGlobals, key, data, length);
    } else if (IsCurrentUser(user)) {
        WritePair(currentUser_ == kNoUser ? kGlobals : currentUser_, key, data, length);
        // A text cached under this key is no longer what is stored.
        currentUserCache_.erase(key);
    } else {
        WritePair(user, key, data, length);
    }
    CommitIfAsked(commit);
}

void TPrefsDB::DeleteUser(int index) {
    if (!data_->RemoveUser(index)) {
        return;
    }
    TPendingWrite removal;
    removal.user = index;
    removal.removesUser = true;
    Remember(std::move(removal));
    // The current index may now name another player (or nobody): what was cached for it is
    // not theirs.
    currentUserCache_.clear();
    if (autoCommit_) {
        Commit();
    }
}

bool TPrefsDB::Commit() {
    if (!data_->IsOpen()) {
        return false;
    }
    if (data_->Commit()) {
        RememberStored();
        pending_.clear();
        replaceableFrom_ = 0;
        if (fileData_) {
            CommitFileWrites();
        }
        return true;
    }
    Log(kCommitFailedMessage);
    // Whatever the storage undid of its transaction, the pending writes are all there again:
    // the player goes on with what was written, and the next commit carries it.
    for (TPendingWrite& write : pending_) {
        write.refused = true;
    }
    WriteAgain();
    return false;
}

void TPrefsDB::Rollback() {
    data_->Rollback();
    pending_.clear();
    replaceableFrom_ = 0;
    ForgetCurrentUser();
}

int TPrefsDB::PendingMark() {
    replaceableFrom_ = pending_.size();
    return int(pending_.size());
}

void TPrefsDB::DropSince(int mark) {
    TakeSince(mark);
}

TPendingWrites TPrefsDB::TakeSince(int mark) {
    if (mark < 0 || size_t(mark) >= pending_.size()) {
        return {};
    }
    TPendingWrites taken(std::make_move_iterator(pending_.begin() + std::ptrdiff_t(mark)),
                         std::make_move_iterator(pending_.end()));
    pending_.resize(size_t(mark));
    replaceableFrom_ = std::min(replaceableFrom_, pending_.size());
    WriteAgain();
    ForgetCurrentUser();
    return taken;
}

void TPrefsDB::PutBack(TPendingWrites writes) {
    if (writes.empty() || !data_->IsOpen()) {
        return;
    }
    for (TPendingWrite& write : writes) {
        // Numbered as the users are since the removals stored after it: a write that kept its
        // old number would land on whoever took it, or past the last user on a new nameless one.
        write.user = Renumbered(write.user, write.order, storedRemovals_);
        if (write.user == kRemovedUser || HasLaterWrite(write)) {
            continue;
        }
        // Refused once and told: alone they are no reason for a commit of their own.
        write.refused = true;
        pending_.push_back(std::move(write));
    }
    // Made again in their order, the put back ones over what waited before them.
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const auto& a, const auto& b) { return a.order < b.order; });
    replaceableFrom_ = pending_.size();
    WriteAgain();
    ForgetCurrentUser();
}

void TPrefsDB::RememberStored() {
    for (const TPendingWrite& write : pending_) {
        if (!write.removesUser) {
            uint64_t& order = storedOrders_[{write.user, write.key}];
            order = std::max(order, write.order);
            continue;
        }
        std::map<std::pair<int, std::string>, uint64_t> renumbered;
        for (auto& [value, order] : storedOrders_) {
            const int user = Renumbered(value.first, 0, {write});
            if (user != kRemovedUser) {
                renumbered[{user, value.second}] = order;
            }
        }
        storedOrders_ = std::move(renumbered);
        storedRemovals_.push_back(write);
    }
}

bool TPrefsDB::HasLaterWrite(const TPendingWrite& write) const {
    if (write.removesUser) {
        return false;
    }
    const auto stored = storedOrders_.find({write.user, write.key});
    if (stored != storedOrders_.end() && stored->second > write.order) {
        return true;
    }
    // A waiting write is numbered as the users were when it was made: the removals waiting
    // between the two writes renumber this one first.
    return std::any_of(pending_.begin(), pending_.end(), [&](const TPendingWrite& other) {
        return !other.removesUser && other.key == write.key && other.order > write.order &&
               Renumbered(write.user, write.order, pending_, other.order) == other.user;
    });
}

void TPrefsDB::CommitFileWrites() {
    if (fileData_->Commit()) {
        Log(kFileWritesStoredMessage);
        fileData_.reset();
        fileWrites_.clear();
        return;
    }
    WriteAgain(*fileData_, fileWrites_);
}

TString TPrefsDB::LastError() const {
    return TString((fileData_ ? fileData_ : data_)->LastError().c_str());
}

bool TPrefsDB::IsOpen() const {
    return data_->IsOpen();
}

bool TPrefsDB::IsReadOnly() const {
    return data_->IsReadOnly();
}

bool TPrefsDB::CreationRefused() const {
    return data_->CreationRefused();
}

bool TPrefsDB::MakeAgain() {
    if (data_->IsOpen() || !data_->CreationRefused()) {
        return data_->IsOpen();
    }
    // Nothing was kept of the refused file, and nothing read from it: the reads start anew.
    data_.reset();
    ForgetCurrentUser();
    Open();
    if (data_->IsOpen()) {
        WriteAgain();  // what was written while it could not be made
    }
    return data_->IsOpen();
}

bool TPrefsDB::KeepInMemory() {
    if (HasPending() && data_->IsOpen() && !data_->IsReadOnly() && !data_->IsInMemory()) {
        // What waited unstored was written before the run went to memory: the file keeps it
        // waiting on its own connection, and the memory goes on from a copy of the file.
        std::unique_ptr<TPrefsDBData> memory = data_->MemoryCopy();
        if (memory) {
            fileData_ = std::move(data_);
            data_ = std::move(memory);
            fileWrites_ = pending_;
            WriteAgain(*fileData_, fileWrites_);
            WriteAgain();
            ForgetCurrentUser();
            return true;
        }
        WriteAgain();  // the copy's rollback undid them over the file
    }
    if (!data_->KeepInMemory()) {
        return false;
    }
    // The copy holds what the file held: what was written and never stored goes on in it.
    WriteAgain();
    // The current player is read anew from the copy.
    ForgetCurrentUser();
    return true;
}

bool TPrefsDB::IsInMemory() const {
    return data_->IsInMemory();
}

bool TPrefsDB::FoundDamaged() const {
    return data_->FoundDamaged();
}

TString TPrefsDB::DamagedFileKeptAs() const {
    return TString(data_->DamagedFileKeptAs().c_str());
}

int TPrefsDB::RecoveredUsers() const {
    return data_->RecoveredUsers();
}

int TPrefsDB::LostUsers() const {
    return data_->LostUsers();
}

void TPrefsDB::CommitIfAsked(bool commit) {
    if (commit && autoCommit_) {
        Commit();
    }
}

TString FloatToString(double x) {
    return Printf("%lf", x);
}

}  // namespace KS50
