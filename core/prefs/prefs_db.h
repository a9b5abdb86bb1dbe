#pragma once

#include <map>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/crypto/cipher.h"
#include "core/prefs/pending_write.h"
#include "core/text/string.h"

namespace KS50 {

class TPrefsDBData;

// What must survive between runs, for the installation and for each player: enciphered
// key/value pairs in "user:prefsdb.dat". Users are numbered from 0; the install-wide value
// "curuser" names the current one. Main thread only.
//
// User arguments: kCurrentUser, kGlobals (this installation's own pairs) or a user index.
class TPrefsDB {
public:
    static constexpr int kCurrentUser = -2;
    static constexpr int kGlobals = -1;
    static constexpr int kNoUser = -1;

    // Opens (or creates) the database with the cipher of the setting `encryptionkey`, which
    // must be set before. With auto-commit off only Commit writes to the disk.
    explicit TPrefsDB(bool autoCommit);
    // Commits first when auto-commit is on.
    ~TPrefsDB();
    TPrefsDB(const TPrefsDB&) = delete;
    TPrefsDB& operator=(const TPrefsDB&) = delete;

    // The stored text up to its first zero byte, or the default when the user or key is absent.
    TString GetString(const TString& key, const TString& defaultValue, int user = kCurrentUser);
    int GetInt(const TString& key, int defaultValue, int user = kCurrentUser);
    // Writing for an index beyond the last user adds users up to it. `commit` takes effect only
    // with auto-commit on. A value written as it already reads writes nothing, and waits for no
    // commit; it is still the newest write of the value (see PutBack).
    void SetString(const TString& key, const TString& value, int user = kCurrentUser,
                   bool commit = true);
    void SetInt(const TString& key, int value, int user = kCurrentUser, bool commit = true);

    // 0 when the value was copied into the buffer; the value's length when the buffer is null
    // or smaller; -1 when the user or the key does not exist. The current user never falls
    // back to the globals here.
    int GetBinary(const TString& key, void* buffer, int size, int user = kCurrentUser);
    void SetBinary(const TString& key, const void* data, int length, int user = kCurrentUser,
                   bool commit = true);

    // The current user's index, or kNoUser.
    int GetCurrentUser();
    int GetNumUsers() const;
    // Later users move down by one; "curuser" is left as it is (the caller chooses anew).
    void DeleteUser(int index);
    // Writes the pending values to disk, whatever the auto-commit flag; false when the
    // database is not open or the disk refused them. Refused, they stay pending: read as
    // written, and carried by every later commit until one stores them (or a drop below
    // takes them back). The storage may have undone its transaction on the way, so the pending
    // writes are made again over what the file holds.
    bool Commit();
    // Drops every pending value: what is read afterwards is what was last committed.
    void Rollback();
    // A mark of the pending writes: DropSince(mark) takes back those made after it and keeps
    // the ones before, still pending (an operation that must not outlive its own refusal, kept
    // apart from what earlier refusals left waiting).
    int PendingMark();
    void DropSince(int mark);
    // The writes after the mark, taken back as DropSince takes them but handed to the caller,
    // who may make them pending again with PutBack (a refused save the player plays on from:
    // the next commit carries it). A write of the same value made meanwhile, waiting or stored,
    // is newer and stays, whether or not it changed what was stored. Users removed meanwhile
    // renumber the writes put back as they renumber the users, and a removed user's writes go
    // with the user.
    TPendingWrites TakeSince(int mark);
    void PutBack(TPendingWrites writes);
    // Whether writes wait for a commit to store them (in a database kept in memory, for one
    // in memory; the file's own, below, apart).
    bool HasPending() const;
    // Whether any of them was written since the last commit was refused: a commit of nothing
    // else could only be refused again for what was told already.
    bool HasNewWrites() const;
    // Why the storage last refused a commit, in its own words (the file's, while its writes
    // wait in a database kept in memory).
    TString LastError() const;

    // What opening found, for telling the player: whether anything can be kept at all, a
    // file that can only be read, a damaged file set aside (where it was kept, and how many
    // players were copied from it or lost).
    bool IsOpen() const;
    bool IsReadOnly() const;
    // The file was to be made and the storage refused a write of its making (a disk full for
    // a moment): the database is closed, nothing of the file is left, and MakeAgain may make
    // it yet. LastError says why.
    bool CreationRefused() const;
    // After a refused creation, the opening once more (the same file, the same installation);
    // true once the database is open. Nothing for a database that is open, or that could not
    // be opened for another reason.
    bool MakeAgain();
    // From here on nothing of this database reaches the disk: it goes on in memory with what
    // the file held (one that can only be read) or empty (none could be opened or made), and
    // its writes and commits work there until it ends. False when that could not be.
    //
    // Only what is written from here on is the memory's alone: the writes waiting unstored in
    // a file open to be written go on in memory too, and wait over the file's own connection
    // as well, where every later Commit tries them once more until one stores them (its
    // answer is the memory's). The file then holds them and nothing written after them.
    bool KeepInMemory();
    bool IsInMemory() const;
    // Whether the file's writes kept by KeepInMemory still wait for a commit to store them.
    bool FileWritesWait() const { return fileData_ != nullptr; }
    bool FoundDamaged() const;
    TString DamagedFileKeptAs() const;
    int RecoveredUsers() const;
    int LostUsers() const;

private:
    static constexpr int kCurrentUserUnknown = -2;

    // True when `user` means the current user: kCurrentUser or the current index. Learns the
    // current user first.
    bool IsCurrentUser(int user);
    bool ReadPair(int user, const TString& key, std::vector<uint8_t>& plain);
    void WritePair(int user, const TString& key, const void* data, int length);
    // Builds the storage side over the file and selects this installation's record.
    void Open();
    void CommitIfAsked(bool commit);
    void FollowRecoveredCurrentUser();
    void Remember(TPendingWrite write);
    // The storage's transaction undone and the pending writes made again over the file.
    void WriteAgain();
    static void WriteAgain(TPrefsDBData& data, const std::vector<TPendingWrite>& writes);
    // The file's waiting writes (KeepInMemory) committed there; refused, made again for the
    // next try.
    void CommitFileWrites();
    void ForgetCurrentUser();
    // What a stored commit of the pending writes leaves known: the last write of each value
    // and the removals of users.
    void RememberStored();
    // Whether a write of the same value as `write` (its user numbered as users are now, after
    // the stored removals) was made after it and stands, stored or waiting.
    bool HasLaterWrite(const TPendingWrite& write) const;

    TString keyText_;
    TCipher cipher_;
    bool autoCommit_;
    std::unique_ptr<TPrefsDBData> data_;
    int currentUser_ = kCurrentUserUnknown;
    // The current user's texts as last read or written; empty texts are never served from it.
    std::map<TString, TString> currentUserCache_;
    // Every write since the last stored commit, in order.
    std::vector<TPendingWrite> pending_;
    // Writes from here on may replace one another (the same user and key): none before it, so
    // that a drop back to a mark never loses an earlier write a later one had replaced.
    size_t replaceableFrom_ = 0;
    uint64_t nextOrder_ = 0;
    // Of every value stored since the database was opened, when its stored write was made, by
    // user (numbered as users are now) and key.
    std::map<std::pair<int, std::string>, uint64_t> storedOrders_;
    // The removals of users stored since then, in their order.
    std::vector<TPendingWrite> storedRemovals_;
    // In a database kept in memory: the file's own connection and the writes that waited
    // unstored when the memory took over, until a commit stores them there.
    std::unique_ptr<TPrefsDBData> fileData_;
    std::vector<TPendingWrite> fileWrites_;
};

// x with six decimals ("%lf").
TString FloatToString(double x);

}  // namespace KS50
