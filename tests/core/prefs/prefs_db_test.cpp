#include "core/prefs/prefs_db.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/crypto/cipher.h"
#include "core/debug/log.h"
#include "core/files/file_index.h"
#include "core/files/storage_faults.h"
#include "core/prefs/prefs_db_data.h"
#include "core/settings/settings.h"
#include "tests/core/files/file_roots.h"
#include "tests/core/prefs/integrity_check.h"
#include "tests/core/prefs/killed_writer.h"
#include "tests/core/prefs/temp_folder.h"

namespace KS50 {
namespace {

using test::IntegrityCheck;
using test::TTempFolder;

const char kGameKey[] = "Qm9vT2tleTEy";
const int kCurrent = TPrefsDB::kCurrentUser;
const int kGlobals = TPrefsDB::kGlobals;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The database in "user:" of a fresh folder, under the game's key.
class PrefsDBTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearFileIndex();
        testing_files::RootFilesIn(folder_.Path());
        TSettings::Set("encryptionkey", kGameKey);
        TSettings::Set("installkey", "");
    }
    void TearDown() override {
        ClearFileIndex();
        SetFileSystemRoots(TFileSystemRoots());
        TSettings::Set("encryptionkey", "");
        TSettings::Set("installkey", "");
    }

    std::string DatabasePath() const { return folder_.File("prefsdb.dat"); }
    std::unique_ptr<TPrefsDB> Open() { return std::make_unique<TPrefsDB>(true); }
    // The store as the next run finds it, the disk's faults gone: `db` is closed first.
    std::unique_ptr<TPrefsDB> OpenAgainWithoutFaults(std::unique_ptr<TPrefsDB>& db) {
        db.reset();
        SetStorageFaultChooser(nullptr);
        SetStorageFault("");
        return Open();
    }

    // The installation id as the database recorded it last.
    std::string LastKey() const {
        TPrefsDBData data(DatabasePath(), false);
        std::string id;
        return data.ReadLastKey(id) ? id : "<none>";
    }
    static std::string Enciphered(const char* id) {
        TCipher cipher(kGameKey);
        return cipher.EncryptString(id).CStr();
    }

    TTempFolder folder_;
};

TEST_F(PrefsDBTest, InstallationIdComesFromInstallFileOrSetting) {
    Open().reset();
    EXPECT_EQ(Enciphered("unknown"), LastKey());

    TSettings::Set("installkey", "Store-EDITION");
    Open().reset();
    EXPECT_EQ(Enciphered("store-edition"), LastKey());

    const std::string content = "Portal-Build 7";
    RegisterMemoryFile("install.txt", content.data(), content.size());
    Open().reset();
    EXPECT_EQ(Enciphered("portal-build 7"), LastKey());

    // An empty file means the installation used last, taken as stored.
    const char nothing = 0;
    RegisterMemoryFile("install.txt", &nothing, 0);
    Open().reset();
    EXPECT_EQ(Enciphered("portal-build 7"), LastKey());
}

TEST_F(PrefsDBTest, EmptyInstallFileOnANewDatabaseNamesTheUnknownInstallation) {
    const char nothing = 0;
    RegisterMemoryFile("install.txt", &nothing, 0);
    Open()->SetString("k", "v", kGlobals, true);
    EXPECT_EQ("unknown", LastKey());
}

TEST_F(PrefsDBTest, InstallationsSeeOnlyTheirOwnValues) {
    TSettings::Set("installkey", "first");
    {
        auto db = Open();
        db->SetString("volume", "80", kGlobals, true);
        db->SetString("name", "Ann", 0, true);
    }
    TSettings::Set("installkey", "second");
    {
        auto db = Open();
        EXPECT_EQ(0, db->GetNumUsers());
        EXPECT_EQ(TString("none"), db->GetString("volume", "none", kGlobals));
        db->SetString("volume", "10", kGlobals, true);
    }
    TSettings::Set("installkey", "FIRST");  // ids are compared lower-cased
    auto db = Open();
    EXPECT_EQ(TString("80"), db->GetString("volume", "", kGlobals));
    EXPECT_EQ(TString("Ann"), db->GetString("name", "", 0));
}

TEST_F(PrefsDBTest, ValuesSurviveReopening) {
    const uint8_t blob[] = {0, 1, 2, 0, 255, 7, 0};
    {
        auto db = Open();
        db->SetString("title", "Quennary", kGlobals, true);
        db->SetInt("score", -1234, 1, true);
        db->SetBinary("save", blob, sizeof blob, 0, true);
        db->SetString("unsaved", "x", kGlobals, false);  // auto-commit still saves it on close
    }
    auto db = Open();
    EXPECT_EQ(TString("Quennary"), db->GetString("title", "", kGlobals));
    EXPECT_EQ(-1234, db->GetInt("score", 0, 1));
    EXPECT_EQ(TString("x"), db->GetString("unsaved", "", kGlobals));
    uint8_t back[sizeof blob] = {};
    ASSERT_EQ(0, db->GetBinary("save", back, sizeof back, 0));
    EXPECT_EQ(0, std::memcmp(blob, back, sizeof blob));
    EXPECT_EQ(2, db->GetNumUsers());
}

TEST_F(PrefsDBTest, WithoutAutoCommitOnlyCommitSaves) {
    {
        TPrefsDB db(false);
        db.SetString("committed", "yes", kGlobals, true);
        EXPECT_TRUE(db.Commit());
        db.SetString("dropped", "yes", kGlobals, true);
        EXPECT_EQ(TString("yes"), db.GetString("dropped", "", kGlobals));
    }
    auto db = Open();
    EXPECT_EQ(TString("yes"), db->GetString("committed", "no", kGlobals));
    EXPECT_EQ(TString("no"), db->GetString("dropped", "no", kGlobals));
}

TEST_F(PrefsDBTest, ValuesAndInstallationIdAreEncipheredOnDisk) {
    TSettings::Set("installkey", "plaininstallid");
    const std::string secret = "PlayerSecretProgress";
    {
        auto db = Open();
        db->SetString("progress", secret.c_str(), 0, true);
        db->SetString("global", secret.c_str(), kGlobals, true);
        db->SetBinary("blob", secret.data(), int(secret.size()), 1, true);
    }
    std::string raw;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
        raw += ReadFile(entry.path().string());
    }
    ASSERT_NE(std::string::npos, raw.find("progress"));  // keys are plain: the file was read
    EXPECT_EQ(std::string::npos, raw.find(secret));
    EXPECT_EQ(std::string::npos, raw.find("plaininstallid"));
    EXPECT_EQ("ok", IntegrityCheck(DatabasePath()));
}

TEST_F(PrefsDBTest, ValuesWrittenUnderAnotherKeyDoNotReadBack) {
    Open()->SetString("name", "Ann", kGlobals, true);
    TSettings::Set("encryptionkey", "T3RoZXJLZXk5");
    EXPECT_NE(TString("Ann"), Open()->GetString("name", "", kGlobals));
}

TEST_F(PrefsDBTest, MissingKeyIsLoggedWithoutTheKeyEverBeingLogged) {
    SetLogFolder(folder_.Path().c_str());
    Open().reset();
    TSettings::Set("encryptionkey", "");
    Open()->SetString("k", "v", kGlobals, true);
    const std::string log = ReadFile(GetLogPath().CStr());
    SetLogFolder(nullptr);
    EXPECT_NE(std::string::npos,
              log.find("ERROR: No encryption key set before TPrefsDB construction!"));
    EXPECT_EQ(log.find("ERROR: No encryption key"), log.rfind("ERROR: No encryption key"));
    EXPECT_EQ(std::string::npos, log.find(kGameKey));
    EXPECT_EQ(std::string::npos, log.find(kCipherKeyFiller));
}

TEST_F(PrefsDBTest, UnopenableDatabaseIsLoggedAndReadsDefaults) {
    SetLogFolder(folder_.Path().c_str());
    TFileSystemRoots roots = GetFileSystemRoots();
    roots.user = (folder_.Path() + "/missing/deeper").c_str();
    SetFileSystemRoots(roots);
    {
        auto db = Open();
        db->SetString("k", "v", kGlobals, true);
        EXPECT_EQ(TString("d"), db->GetString("k", "d", kGlobals));
        EXPECT_FALSE(db->Commit());
    }
    const std::string log = ReadFile(GetLogPath().CStr());
    SetLogFolder(nullptr);
    EXPECT_NE(std::string::npos, log.find("preferences database could not be opened"));
}

TEST_F(PrefsDBTest, ADamagedDatabaseIsLoggedAndKeptAside) {
    SetLogFolder(folder_.Path().c_str());
    std::ofstream(DatabasePath(), std::ios::binary);  // cut to nothing
    {
        auto db = Open();
        db->SetString("k", "v", kGlobals, true);
        EXPECT_TRUE(db->Commit());
    }
    const std::string log = ReadFile(GetLogPath().CStr());
    SetLogFolder(nullptr);
    EXPECT_NE(log.find("ERROR: the preferences database is damaged: " + DatabasePath() + "\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(DatabasePath() + ".damaged"), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::exists(DatabasePath() + ".damaged"));
    EXPECT_EQ(Open()->GetString("k", "d", kGlobals), TString("v"));
}

TEST_F(PrefsDBTest, CurrentUserFollowsTheStoredCurUser) {
    auto db = Open();
    EXPECT_EQ(TPrefsDB::kNoUser, db->GetCurrentUser());

    // Without a current user the current user's values are the globals.
    db->SetString("k", "global", kCurrent, true);
    EXPECT_EQ(TString("global"), db->GetString("k", "", kGlobals));
    EXPECT_EQ(TString("global"), db->GetString("k", "", kCurrent));

    db->SetString("curuser", "2", kGlobals, true);
    EXPECT_EQ(2, db->GetCurrentUser());
    db->SetString("k", "mine", kCurrent, true);
    EXPECT_EQ(3, db->GetNumUsers());  // users 0 to 2 now exist
    EXPECT_EQ(TString("mine"), db->GetString("k", "", 2));
    EXPECT_EQ(TString("mine"), db->GetString("k", "", kCurrent));
    EXPECT_EQ(TString("global"), db->GetString("k", "", kGlobals));
    EXPECT_EQ(TString(""), db->GetString("k", "", 1));

    const struct {
        const char* stored;
        int current;
    } cases[] = {{"-2", -1}, {"-7", -1}, {"0", 0}, {"junk", 0}, {"5", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        db->SetString("curuser", c.stored, kGlobals, true);
        EXPECT_EQ(c.current, db->GetCurrentUser());
    }
}

TEST_F(PrefsDBTest, WritingBeyondTheLastUserCreatesTheUsersBetween) {
    auto db = Open();
    db->SetString("name", "u0", 0, true);
    db->SetString("name", "u1", 1, true);
    db->SetString("name", "u5", 5, true);
    EXPECT_EQ(6, db->GetNumUsers());
    EXPECT_EQ(TString("none"), db->GetString("name", "none", 3));
    EXPECT_EQ(TString("none"), db->GetString("name", "none", 6));
    EXPECT_EQ(TString("none"), db->GetString("name", "none", -3));
    EXPECT_EQ(6, db->GetNumUsers());  // reads create nobody
}

TEST_F(PrefsDBTest, IntegersReadTheLeadingDigits) {
    auto db = Open();
    const struct {
        const char* stored;
        int value;
    } cases[] = {{"42", 42}, {"-17", -17}, {"12abc", 12}, {"abc", 0}, {"", 0}, {" 9", 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        db->SetString("n", c.stored, 0, true);
        EXPECT_EQ(c.value, db->GetInt("n", 99, 0));
    }
    EXPECT_EQ(-8, db->GetInt("absent", -8, 0));
    db->SetInt("n", 31337, 0, true);
    EXPECT_EQ(TString("31337"), db->GetString("n", "", 0));
}

TEST_F(PrefsDBTest, BinaryValuesFollowTheSizeProtocol) {
    auto db = Open();
    const uint8_t value[] = {'a', 0, 'b', 0, 0xFF};
    db->SetBinary("raw", value, sizeof value, 0, true);

    EXPECT_EQ(5, db->GetBinary("raw", nullptr, 0, 0));
    uint8_t small[4] = {9, 9, 9, 9};
    EXPECT_EQ(5, db->GetBinary("raw", small, sizeof small, 0));
    EXPECT_EQ(9, small[0]);  // nothing copied
    uint8_t large[16] = {};
    EXPECT_EQ(0, db->GetBinary("raw", large, sizeof large, 0));
    EXPECT_EQ(0, std::memcmp(value, large, sizeof value));
    EXPECT_EQ(TString("a"), db->GetString("raw", "", 0));  // a text ends at the zero byte

    EXPECT_EQ(-1, db->GetBinary("absent", large, sizeof large, 0));
    EXPECT_EQ(-1, db->GetBinary("raw", large, sizeof large, 1));  // no such user
    EXPECT_EQ(-1, db->GetBinary("raw", large, sizeof large, -3));

    db->SetBinary("empty", nullptr, 3, 0, true);  // no bytes to read: stored empty
    EXPECT_EQ(0, db->GetBinary("empty", nullptr, 0, 0));
    EXPECT_EQ(0, db->GetBinary("empty", large, 0, 0));
}

TEST_F(PrefsDBTest, BinaryForTheCurrentUserNeverFallsBackToTheGlobals) {
    auto db = Open();
    const uint8_t value[] = {1, 2, 3};
    db->SetBinary("raw", value, sizeof value, kCurrent, true);  // no current user: globals
    EXPECT_EQ(3, db->GetBinary("raw", nullptr, 0, kGlobals));
    EXPECT_EQ(-1, db->GetBinary("raw", nullptr, 0, kCurrent));
    db->SetInt("curuser", 0, kGlobals, true);
    db->SetBinary("raw", value, 2, kCurrent, true);
    EXPECT_EQ(2, db->GetBinary("raw", nullptr, 0, kCurrent));
    EXPECT_EQ(3, db->GetBinary("raw", nullptr, 0, kGlobals));
}

TEST_F(PrefsDBTest, CachedTextsAreTheCurrentUsersOwn) {
    auto db = Open();
    for (int i = 0; i < 3; ++i) {
        db->SetString("name", ("user" + std::to_string(i)).c_str(), i, true);
    }
    db->SetInt("curuser", 1, kGlobals, true);
    EXPECT_EQ(TString("user1"), db->GetString("name", "", kCurrent));

    // A default is the caller's, not a stored text.
    EXPECT_EQ(TString("first"), db->GetString("absent", "first", kCurrent));
    EXPECT_EQ(TString("second"), db->GetString("absent", "second", kCurrent));

    // Raw bytes over a cached text: the text read next is the stored one.
    const char bytes[] = "raw\0tail";
    db->SetString("note", "cached", kCurrent, true);
    db->SetBinary("note", bytes, sizeof bytes, kCurrent, true);
    EXPECT_EQ(TString("raw"), db->GetString("note", "", kCurrent));

    // Removing user 0 moves "user2" into index 1, which is still the current index.
    db->DeleteUser(0);
    EXPECT_EQ(1, db->GetCurrentUser());
    EXPECT_EQ(TString("user2"), db->GetString("name", "", kCurrent));

    // A new "curuser" starts with nothing cached.
    db->SetString("name", "changed", kCurrent, true);
    db->SetInt("curuser", 0, kGlobals, true);
    EXPECT_EQ(TString("user1"), db->GetString("name", "", kCurrent));
}

TEST_F(PrefsDBTest, EmptyTextsAreReadFromStorageEveryTime) {
    auto first = Open();
    first->SetInt("curuser", 0, kGlobals, true);
    first->SetString("empty", "", kCurrent, true);
    EXPECT_EQ(TString(""), first->GetString("empty", "default", kCurrent));
    {
        auto second = Open();
        second->SetString("empty", "filled", 0, true);
    }
    EXPECT_EQ(TString("filled"), first->GetString("empty", "", kCurrent));
}

TEST_F(PrefsDBTest, DeletingAUserMovesTheLaterOnesDown) {
    {
        auto db = Open();
        for (int i = 0; i < 3; ++i) {
            db->SetString("name", ("user" + std::to_string(i)).c_str(), i, true);
        }
        db->SetInt("curuser", 2, kGlobals, true);
        db->DeleteUser(3);   // not a user: nothing happens
        db->DeleteUser(-1);  // nor this
        EXPECT_EQ(3, db->GetNumUsers());
        db->DeleteUser(0);
        EXPECT_EQ(2, db->GetNumUsers());
        EXPECT_EQ(TString("user1"), db->GetString("name", "", 0));
        EXPECT_EQ(TString("user2"), db->GetString("name", "", 1));
    }
    auto db = Open();  // the removal was committed
    EXPECT_EQ(2, db->GetNumUsers());
    EXPECT_EQ(TString("user1"), db->GetString("name", "", 0));
    EXPECT_EQ(2, db->GetInt("curuser", -1, kGlobals));  // left for the caller to choose
}

// A commit the disk refuses leaves its writes pending, read as written (a removal of a user
// among them), until a commit stores them all; a drop back to a mark takes back only what came
// after it; a value written as it reads is no new write.
TEST_F(PrefsDBTest, RefusedWritesStayPendingUntilACommitStoresThem) {
    SetStorageFault("full:1000000000");  // the hook's file layer is chosen as the file opens
    auto db = Open();
    db->SetString("name", "Ann", 0, true);
    ASSERT_FALSE(db->HasPending());
    SetStorageFaultChooser([](long long, const char*) { return true; });
    db->SetInt("hints", 1, 0, false);
    db->SetString("name", "Bob", 1, false);
    db->SetInt("skips", 2, 1, false);
    EXPECT_FALSE(db->Commit());
    EXPECT_EQ(1, db->GetInt("hints", 0, 0));
    EXPECT_EQ(2, db->GetNumUsers());
    EXPECT_TRUE(db->HasPending());
    EXPECT_FALSE(db->HasNewWrites());

    const int mark = db->PendingMark();
    db->SetInt("time", 3, 0, false);
    EXPECT_TRUE(db->HasNewWrites());
    db->DropSince(mark);
    EXPECT_EQ(-1, db->GetInt("time", -1, 0));
    EXPECT_EQ(1, db->GetInt("hints", 0, 0));
    db->SetInt("hints", 1, 0, false);
    EXPECT_FALSE(db->HasNewWrites()) << "a value written as it reads is a new write";

    db->DeleteUser(0);  // its own commit refused too
    EXPECT_EQ(1, db->GetNumUsers());
    EXPECT_EQ(TString("Bob"), db->GetString("name", "", 0));
    SetStorageFaultChooser(nullptr);
    EXPECT_TRUE(db->Commit());
    EXPECT_FALSE(db->HasPending());
    db.reset();
    SetStorageFault("");
    db = Open();
    EXPECT_EQ(1, db->GetNumUsers());
    EXPECT_EQ(TString("Bob"), db->GetString("name", "", 0));
    EXPECT_EQ(2, db->GetInt("skips", 0, 0));
}

// Writes taken back from a mark and put back later wait again as written, in their order: an
// older value of the same key waiting from before the mark reads as the put-back one, a newer
// one written meanwhile stays, and a commit with room stores them all.
TEST_F(PrefsDBTest, WritesTakenBackAndPutBackWaitAgainUnderNewerOnes) {
    SetStorageFault("full:1000000000");
    auto db = Open();
    db->SetString("name", "Ann", 0, true);
    SetStorageFaultChooser([](long long, const char*) { return true; });
    db->SetInt("level", 1, 0, false);
    EXPECT_FALSE(db->Commit());
    const int mark = db->PendingMark();
    db->SetInt("level", 2, 0, false);
    db->SetInt("scene", 7, 0, false);
    db->SetInt("hints", 1, 0, false);
    EXPECT_FALSE(db->Commit());
    TPendingWrites taken = db->TakeSince(mark);
    EXPECT_EQ(3u, taken.size());
    EXPECT_EQ(1, db->GetInt("level", 0, 0));
    EXPECT_EQ(-1, db->GetInt("scene", -1, 0));
    db->SetInt("hints", 4, 0, false);  // newer than the one taken back
    db->PutBack(std::move(taken));
    EXPECT_EQ(2, db->GetInt("level", 0, 0));
    EXPECT_EQ(7, db->GetInt("scene", -1, 0));
    EXPECT_EQ(4, db->GetInt("hints", 0, 0));
    SetStorageFaultChooser(nullptr);
    EXPECT_TRUE(db->Commit());
    db.reset();
    SetStorageFault("");
    db = Open();
    EXPECT_EQ(2, db->GetInt("level", 0, 0));
    EXPECT_EQ(7, db->GetInt("scene", -1, 0));
    EXPECT_EQ(4, db->GetInt("hints", 0, 0));
}

// The newest write of a value wins, whether or not it changes what is stored: a value written
// back to what is stored while a refused save of it was taken back keeps that save from coming
// back over it, yet waits for no commit of its own; a write of what a waiting write made reads
// as that one does, refused and told.
TEST_F(PrefsDBTest, AWriteEqualToTheStoredValueIsNewerThanAWriteTakenBack) {
    SetStorageFault("full:1000000000");
    auto db = Open();
    db->SetString("name", "Ann", 0, false);
    db->SetInt("level", 1, 0, false);
    ASSERT_TRUE(db->Commit());
    bool refuse = true;
    SetStorageFaultChooser([&refuse](long long, const char*) { return refuse; });
    const int mark = db->PendingMark();
    db->SetInt("level", 2, 0, false);
    EXPECT_FALSE(db->Commit());
    TPendingWrites save = db->TakeSince(mark);
    EXPECT_FALSE(db->HasPending());
    db->SetInt("level", 1, 0, false);  // what is stored, written after the save
    EXPECT_FALSE(db->HasPending()) << "a write that changes nothing waits for a commit";
    db->PutBack(std::move(save));
    EXPECT_EQ(1, db->GetInt("level", 0, 0));

    db->SetInt("hints", 3, 0, false);
    EXPECT_FALSE(db->Commit());
    db->SetInt("hints", 3, 0, false);
    EXPECT_TRUE(db->HasPending());
    EXPECT_FALSE(db->HasNewWrites()) << "the refused write was told";
    refuse = false;
    EXPECT_TRUE(db->Commit());
    db = OpenAgainWithoutFaults(db);
    EXPECT_EQ(1, db->GetInt("level", 0, 0));
    EXPECT_EQ(3, db->GetInt("hints", 0, 0));
}

// A database kept in memory once writes wait refused keeps them the file's: the memory reads
// them and goes on with its own writes, every commit tries them over the file, and the one the
// disk takes stores them and nothing the memory wrote after them.
TEST_F(PrefsDBTest, WritesWaitingWhenTheDatabaseGoesToMemoryAreStillTheFiles) {
    SetStorageFault("full:1000000000");
    auto db = Open();
    db->SetString("name", "Ann", 0, false);
    db->SetInt("curuser", 0, kGlobals, false);
    ASSERT_TRUE(db->Commit());
    bool refuse = true;
    SetStorageFaultChooser([&refuse](long long, const char*) { return refuse; });
    db->SetInt("finished", 1, 0, false);
    EXPECT_FALSE(db->Commit());
    ASSERT_TRUE(db->KeepInMemory());
    EXPECT_TRUE(db->IsInMemory());
    EXPECT_TRUE(db->FileWritesWait());
    EXPECT_EQ(1, db->GetInt("finished", 0, 0));
    db->SetString("name", "Dan", 1, false);
    db->SetInt("curuser", 1, kGlobals, false);
    db->SetInt("finished", 0, 0, false);
    EXPECT_TRUE(db->Commit()) << "the memory's own commit";
    EXPECT_TRUE(db->FileWritesWait()) << "the file's writes were stored on a full disk";
    EXPECT_EQ(2, db->GetNumUsers());
    refuse = false;
    db->SetInt("mute", 1, 1, false);
    EXPECT_TRUE(db->Commit());
    EXPECT_FALSE(db->FileWritesWait());
    db = OpenAgainWithoutFaults(db);
    ASSERT_EQ(1, db->GetNumUsers());
    EXPECT_EQ(TString("Ann"), db->GetString("name", "", 0));
    EXPECT_EQ(1, db->GetInt("finished", 0, 0));
    EXPECT_EQ(0, db->GetInt("curuser", -1, kGlobals));
}

// A refused save taken back and put back once the players have changed: its writes follow their
// player to the number a delete gave it, whether the delete was stored or still waits, and a
// deleted player's writes go with that player: none lands on another player or past the last
// one on a new nameless player. A value stored after the save was made stays over it.
TEST_F(PrefsDBTest, WritesPutBackFollowTheirPlayerAndNeverLandOverALaterStoredValue) {
    const struct {
        const char* what;
        bool delete_stored;
    } cases[] = {{"the delete stored", true}, {"the delete waiting", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(DatabasePath().c_str());
        std::remove((DatabasePath() + "-wal").c_str());
        std::remove((DatabasePath() + "-shm").c_str());
        SetStorageFault("full:1000000000");
        auto db = Open();
        const char* const names[] = {"Ann", "Bob", "Cara"};
        for (int user = 0; user < 3; ++user) {
            db->SetString("name", names[user], user, false);
            db->SetInt("level", 1, user, false);
        }
        ASSERT_TRUE(db->Commit());
        bool refuse = true;
        SetStorageFaultChooser([&refuse](long long, const char*) { return refuse; });
        const int mark = db->PendingMark();
        db->SetInt("level", 4, 0, false);  // Ann's, who goes
        db->SetInt("level", 5, 2, false);  // Cara's, who moves down
        db->SetInt("scene", 8, 2, false);
        EXPECT_FALSE(db->Commit());
        TPendingWrites save = db->TakeSince(mark);
        ASSERT_EQ(3u, save.size());
        db->SetInt("scene", 9, 2, false);  // Cara's scene, stored after the save was made
        refuse = false;
        ASSERT_TRUE(db->Commit());
        refuse = !c.delete_stored;
        db->DeleteUser(0);
        ASSERT_EQ(2, db->GetNumUsers());
        db->PutBack(std::move(save));
        EXPECT_EQ(2, db->GetNumUsers());
        EXPECT_EQ(1, db->GetInt("level", 0, 0)) << "Bob's";
        EXPECT_EQ(5, db->GetInt("level", 0, 1)) << "Cara's";
        EXPECT_EQ(9, db->GetInt("scene", 0, 1)) << "Cara's";
        refuse = false;
        EXPECT_TRUE(db->Commit());
        db = OpenAgainWithoutFaults(db);
        ASSERT_EQ(2, db->GetNumUsers());
        EXPECT_EQ(TString("Bob"), db->GetString("name", "", 0));
        EXPECT_EQ(1, db->GetInt("level", 0, 0));
        EXPECT_EQ(TString("Cara"), db->GetString("name", "", 1));
        EXPECT_EQ(5, db->GetInt("level", 0, 1));
        EXPECT_EQ(9, db->GetInt("scene", 0, 1));
    }
}

// SQLite opens its companions beside the players' file to write them: a symbolic link to nothing
// there made the open fail (the data folder taken for one that cannot be written, a fresh
// file without its tables) or would make a file where the link points. It is set aside like
// any other odd companion, the players' file opens, and what is written is stored.
TEST_F(PrefsDBTest, ALinkToNothingBesideThePlayersFileIsSetAsideAndTheFileStoresItsPlayers) {
    // Where the link points: into a folder that is not there, or back at itself.
    const std::string gone = folder_.File("gone/nowhere");
    for (const char* companion : {"-journal", "-wal", "-shm"}) {
        for (const bool fresh : {true, false}) {
            for (const bool loop : {false, true}) {
                SCOPED_TRACE(std::string(companion) +
                             (fresh ? " in a fresh home" : " beside a file") +
                             (loop ? ", a loop" : ""));
                for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
                    std::remove((DatabasePath() + suffix).c_str());
                    std::remove((DatabasePath() + suffix + ".damaged").c_str());
                }
                if (!fresh) {
                    auto made = Open();
                    made->SetString("name", "Ann", 0, true);
                    ASSERT_TRUE(made->Commit());
                }
                const std::string link = DatabasePath() + companion;
                ASSERT_EQ(0, symlink((loop ? link : gone).c_str(), link.c_str()));
                auto db = Open();
                EXPECT_TRUE(db->IsOpen());
                EXPECT_FALSE(db->IsReadOnly());
                EXPECT_EQ(fresh ? 0 : 1, db->GetNumUsers());
                db->SetString("name", "Bob", fresh ? 0 : 1, true);
                EXPECT_TRUE(db->Commit()) << db->LastError().CStr();
                db.reset();
                EXPECT_TRUE(std::filesystem::is_symlink(link + ".damaged"));
                EXPECT_FALSE(std::filesystem::is_symlink(link));
                EXPECT_FALSE(std::filesystem::exists(gone));
                db = Open();
                ASSERT_EQ(fresh ? 1 : 2, db->GetNumUsers());
                EXPECT_EQ(TString("Bob"), db->GetString("name", "", fresh ? 0 : 1));
            }
        }
    }
}

// A symbolic link to nothing at the players' file itself: SQLite followed it, making the file
// wherever the link pointed, or failed as in a folder that cannot be written, and nothing of the
// run was stored. The link is set aside as a damaged file is, told by its cause, and a new file
// beside it stores the players.
TEST_F(PrefsDBTest, ALinkToNothingAtThePlayersFileIsSetAsideToldAndANewFileStoresThePlayers) {
    SetLogFolder(folder_.Path().c_str());
    const std::string elsewhere = folder_.File("elsewhere.dat");
    const struct {
        const char* what;
        std::string target;
    } cases[] = {
        {"a file not there", elsewhere},
        {"into a folder not there", folder_.File("gone/nowhere")},
        {"back at itself", DatabasePath()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"prefsdb.dat", "prefsdb.dat.damaged"}) {
            std::remove(folder_.File(name).c_str());
        }
        const size_t logged = ReadFile(GetLogPath().CStr()).size();
        if (symlink(c.target.c_str(), DatabasePath().c_str()) != 0) {
            ADD_FAILURE() << "no link made";
            continue;
        }
        auto db = Open();
        EXPECT_TRUE(db->IsOpen());
        EXPECT_TRUE(db->FoundDamaged());
        EXPECT_EQ(db->DamagedFileKeptAs(), TString((DatabasePath() + ".damaged").c_str()));
        EXPECT_EQ(0, db->GetNumUsers());
        db->SetString("name", "Ann", 0, true);
        EXPECT_TRUE(db->Commit()) << db->LastError().CStr();
        db.reset();
        const std::string log = ReadFile(GetLogPath().CStr()).substr(logged);
        EXPECT_NE(
            log.find(DatabasePath() + " is a link to nothing, not a file: it was set aside as " +
                     DatabasePath() + ".damaged and a new players' file was started\n"),
            std::string::npos)
            << log;
        EXPECT_TRUE(std::filesystem::is_symlink(DatabasePath() + ".damaged"));
        EXPECT_FALSE(std::filesystem::is_symlink(DatabasePath()));
        EXPECT_FALSE(std::filesystem::exists(elsewhere));
        db = Open();
        EXPECT_FALSE(db->FoundDamaged());
        EXPECT_EQ(1, db->GetNumUsers());
        EXPECT_EQ(TString("Ann"), db->GetString("name", "", 0));
    }
    SetLogFolder(nullptr);
}

TEST(FloatToStringTest, SixDecimals) {
    EXPECT_EQ(TString("1.500000"), FloatToString(1.5));
    EXPECT_EQ(TString("-0.333333"), FloatToString(-1.0 / 3.0));
    EXPECT_EQ(TString("0.000000"), FloatToString(0.0));
}

// The game's own path, killed mid-way: every value it committed reads back through the
// database, and the file is whole.
TEST_F(PrefsDBTest, KilledGameLosesNothingCommitted) {
    const int committed = test::KillWriterAfter(200, [](const test::TReportCommit& report) {
        TPrefsDB db(true);
        for (int i = 0;; ++i) {
            const std::string text(200 + i % 500, char('a' + i % 26));
            db.SetString(("blob" + std::to_string(i % 40)).c_str(), text.c_str(), i % 3, true);
            db.SetInt("counter", i, kGlobals, true);
            report(i);
        }
    });
    ASSERT_GE(committed, 200);

    EXPECT_EQ("ok", IntegrityCheck(DatabasePath()));
    auto db = Open();
    const int counter = db->GetInt("counter", -1, kGlobals);
    EXPECT_GE(counter, committed);
    EXPECT_LE(counter, committed + 1);
    for (int i = counter - 39; i <= counter; ++i) {
        EXPECT_EQ(TString(std::string(200 + i % 500, char('a' + i % 26)).c_str()),
                  db->GetString(("blob" + std::to_string(i % 40)).c_str(), "", i % 3));
    }
}

}  // namespace
}  // namespace KS50
