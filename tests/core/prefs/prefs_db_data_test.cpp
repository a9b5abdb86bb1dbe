#include "core/prefs/prefs_db_data.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/files/storage_faults.h"
#include "tests/core/prefs/integrity_check.h"
#include "tests/core/prefs/killed_writer.h"
#include "tests/core/prefs/temp_folder.h"
#include "tests/hang_bound.h"

namespace KS50 {
namespace {

using test::IntegrityCheck;
using test::TTempFolder;

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

void Put(TPrefsDBData& data, int user, const std::string& key, const std::string& value) {
    std::vector<uint8_t> bytes = Bytes(value);
    data.Write(user, key, bytes.data(), int(bytes.size()));
}

std::string Get(TPrefsDBData& data, int user, const std::string& key) {
    std::vector<uint8_t> value;
    if (!data.Read(user, key, value)) {
        return "<absent>";
    }
    return std::string(value.begin(), value.end());
}

TEST(PrefsDBDataTest, NewFileHasNoLastKeyThenRemembersTheInstallation) {
    TTempFolder folder;
    const std::string path = folder.File("prefsdb.dat");
    {
        TPrefsDBData data(path, true);
        ASSERT_TRUE(data.IsOpen());
        std::string id;
        EXPECT_FALSE(data.ReadLastKey(id));
        data.SelectInstall("install-a");
        EXPECT_EQ(0, data.UserCount());
        EXPECT_EQ("<absent>", Get(data, TPrefsDBData::kGlobals, "anything"));
    }
    TPrefsDBData data(path, true);
    std::string id;
    ASSERT_TRUE(data.ReadLastKey(id));
    EXPECT_EQ("install-a", id);
}

TEST(PrefsDBDataTest, InstallationsKeepSeparateValues) {
    TTempFolder folder;
    const std::string path = folder.File("prefsdb.dat");
    {
        TPrefsDBData data(path, true);
        data.SelectInstall("a");
        Put(data, TPrefsDBData::kGlobals, "k", "from a");
        Put(data, 0, "name", "Ann");
    }
    {
        TPrefsDBData data(path, true);
        data.SelectInstall("b");
        EXPECT_EQ("<absent>", Get(data, TPrefsDBData::kGlobals, "k"));
        EXPECT_EQ(0, data.UserCount());
        Put(data, TPrefsDBData::kGlobals, "k", "from b");
    }
    TPrefsDBData data(path, true);
    data.SelectInstall("a");
    EXPECT_EQ("from a", Get(data, TPrefsDBData::kGlobals, "k"));
    EXPECT_EQ("Ann", Get(data, 0, "name"));
}

TEST(PrefsDBDataTest, WritingBeyondTheLastUserAddsUsersUpToIt) {
    TTempFolder folder;
    TPrefsDBData data(folder.File("prefsdb.dat"), true);
    data.SelectInstall("a");
    Put(data, 0, "name", "u0");
    Put(data, 1, "name", "u1");
    Put(data, 5, "name", "u5");
    EXPECT_EQ(6, data.UserCount());
    EXPECT_EQ("<absent>", Get(data, 3, "name"));
    EXPECT_EQ("u5", Get(data, 5, "name"));
    EXPECT_EQ("<absent>", Get(data, 6, "name"));
}

TEST(PrefsDBDataTest, RemovingAUserMovesTheLaterOnesDown) {
    TTempFolder folder;
    const std::string path = folder.File("prefsdb.dat");
    {
        TPrefsDBData data(path, true);
        data.SelectInstall("a");
        for (int i = 0; i < 4; ++i) {
            Put(data, i, "name", "user" + std::to_string(i));
        }
        EXPECT_FALSE(data.RemoveUser(4));
        EXPECT_FALSE(data.RemoveUser(-1));
        ASSERT_TRUE(data.RemoveUser(1));
        data.Commit();
    }
    TPrefsDBData data(path, true);
    data.SelectInstall("a");
    ASSERT_EQ(3, data.UserCount());
    EXPECT_EQ("user0", Get(data, 0, "name"));
    EXPECT_EQ("user2", Get(data, 1, "name"));
    EXPECT_EQ("user3", Get(data, 2, "name"));
    ASSERT_TRUE(data.RemoveUser(0));
    EXPECT_EQ("user2", Get(data, 0, "name"));
    EXPECT_EQ("user3", Get(data, 1, "name"));
}

TEST(PrefsDBDataTest, UncommittedChangesAreDroppedWithoutAutoCommit) {
    TTempFolder folder;
    const std::string path = folder.File("prefsdb.dat");
    {
        TPrefsDBData data(path, true);
        data.SelectInstall("a");
        Put(data, TPrefsDBData::kGlobals, "kept", "1");
    }
    {
        TPrefsDBData data(path, false);
        data.SelectInstall("a");
        Put(data, TPrefsDBData::kGlobals, "kept", "2");
        Put(data, TPrefsDBData::kGlobals, "dropped", "x");
        EXPECT_EQ("x", Get(data, TPrefsDBData::kGlobals, "dropped"));  // visible before commit
    }
    TPrefsDBData data(path, true);
    data.SelectInstall("a");
    EXPECT_EQ("1", Get(data, TPrefsDBData::kGlobals, "kept"));
    EXPECT_EQ("<absent>", Get(data, TPrefsDBData::kGlobals, "dropped"));
}

TEST(PrefsDBDataTest, AutoCommitSavesPendingChangesOnClose) {
    TTempFolder folder;
    const std::string path = folder.File("prefsdb.dat");
    {
        TPrefsDBData data(path, true);
        data.SelectInstall("a");
        Put(data, 2, "pending", "yes");
    }
    TPrefsDBData data(path, true);
    data.SelectInstall("a");
    EXPECT_EQ("yes", Get(data, 2, "pending"));
}

// Keys and values reach the storage only as bound parameters: quotes and SQL are plain data.
TEST(PrefsDBDataTest, KeysAndValuesAreStoredVerbatim) {
    TTempFolder folder;
    TPrefsDBData data(folder.File("prefsdb.dat"), true);
    data.SelectInstall("x'); DROP TABLE user; --");
    const std::string key = "k'; DELETE FROM globals; --";
    Put(data, TPrefsDBData::kGlobals, key, std::string("v\0w'\"", 5));
    Put(data, 0, "other", "o");
    EXPECT_EQ(std::string("v\0w'\"", 5), Get(data, TPrefsDBData::kGlobals, key));
    EXPECT_EQ("o", Get(data, 0, "other"));
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A database of several pages whose second and third pages are then overwritten.
void WriteDamagedDatabase(const std::string& path) {
    {
        TPrefsDBData data(path, true);
        data.SelectInstall("a");
        for (int i = 0; i < 200; ++i) {
            Put(data, TPrefsDBData::kGlobals, "key" + std::to_string(i), std::string(100, 'v'));
        }
    }
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(4096);
    const std::string garbage(2 * 4096, '\x55');
    file.write(garbage.data(), std::streamsize(garbage.size()));
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(PrefsDBDataTest, ADamagedDatabaseIsKeptAsideAndAFreshOneStarts) {
    struct Case {
        const char* what;
        void (*damage)(const std::string& path);
    };
    const Case cases[] = {
        {"cut to nothing", [](const std::string& path) { std::ofstream(path, std::ios::binary); }},
        {"damaged pages", &WriteDamagedDatabase},
        // Not a database at all: the file never opens as one, and must not block saving.
        {"random bytes",
         [](const std::string& path) {
             std::string bytes;
             for (int i = 0; i < 8192; ++i) {
                 bytes += char((i * 7919 + 13) % 251);
             }
             WriteBytes(path, bytes);
         }},
        {"UTF-16 text",
         [](const std::string& path) {
             std::string bytes = "\xff\xfe";
             for (char c : std::string("name=Bob\nprogress=hall\n")) {
                 bytes += c;
                 bytes += '\0';
             }
             WriteBytes(path, bytes);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTempFolder folder;
        const std::string path = folder.File("prefsdb.dat");
        // Twice: the second damaged file must not replace the first one kept.
        for (const char* keptAs : {".damaged", ".damaged2"}) {
            c.damage(path);
            const std::string damaged = ReadBytes(path);
            {
                TPrefsDBData data(path, true);
                EXPECT_TRUE(data.FoundDamaged());
                EXPECT_EQ(data.DamagedFileKeptAs(), path + keptAs);
                ASSERT_TRUE(data.IsOpen());
                data.SelectInstall("b");
                Put(data, TPrefsDBData::kGlobals, "fresh", "yes");
                EXPECT_TRUE(data.Commit());
            }
            EXPECT_EQ(ReadBytes(path + keptAs), damaged);
            EXPECT_EQ(IntegrityCheck(path), "ok");
            TPrefsDBData again(path, false);
            EXPECT_FALSE(again.FoundDamaged());
            again.SelectInstall("b");
            EXPECT_EQ(Get(again, TPrefsDBData::kGlobals, "fresh"), "yes");
        }
        EXPECT_NE(ReadBytes(path + ".damaged"), ReadBytes(path));
    }
}

// Something other than a file in the database's place (a named pipe, a folder, a symbolic link
// to nothing) is never opened: a pipe would hold the open until somebody writes into it, and
// SQLite follows a link, making the file wherever it points. It is kept aside as a damaged file
// is, named, nothing is read back from it, and a fresh file starts and stores. In a child
// process, which a wait would hold.
TEST(PrefsDBDataTest, SomethingOtherThanAFileInItsPlaceIsKeptAsideUnopened) {
    // Where the links point, beside the database: a file that is not there is made there by
    // whatever writes through the link.
    static const char kTarget[] = "elsewhere.dat";
    const struct {
        const char* what;
        const char* kind;
        int (*make)(const char* path);
        std::filesystem::file_type kept;
    } cases[] = {
        {"a named pipe", "a named pipe", [](const char* path) { return mkfifo(path, 0600); },
         std::filesystem::file_type::fifo},
        {"a folder", "a folder", [](const char* path) { return mkdir(path, 0700); },
         std::filesystem::file_type::directory},
        {"a link to a file not there", "a link to nothing",
         [](const char* path) { return symlink(kTarget, path); },
         std::filesystem::file_type::symlink},
        {"a link into a folder not there", "a link to nothing",
         [](const char* path) { return symlink("gone/elsewhere.dat", path); },
         std::filesystem::file_type::symlink},
        {"a loop of links", "a link to nothing",
         [](const char* path) { return symlink(path, path); }, std::filesystem::file_type::symlink},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTempFolder folder;
        const std::string path = folder.File("prefsdb.dat");
        ASSERT_EQ(c.make(path.c_str()), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TPrefsDBData data(path, true);
            const bool told = data.FoundDamaged() && data.NotAFile() != nullptr &&
                              std::string(data.NotAFile()) == c.kind &&
                              data.DamagedFileKeptAs() == path + ".damaged";
            const bool fresh = data.IsOpen() && data.RecoveredUsers() == 0 && data.LostUsers() == 0;
            data.SelectInstall("a");
            Put(data, 0, "name", "Ann");
            _exit(told && fresh && data.Commit() ? 0 : 1);
        }
        int status = 0;
        if (!ks50_testing::WaitUntil([&] { return waitpid(child, &status, WNOHANG) == child; })) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            FAIL() << "the child waited on what stands in the file's place";
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(std::filesystem::symlink_status(path + ".damaged").type(), c.kept);
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
        EXPECT_FALSE(std::filesystem::exists(folder.File(kTarget)));
        EXPECT_EQ(IntegrityCheck(path), "ok");
        TPrefsDBData again(path, false);
        again.SelectInstall("a");
        EXPECT_EQ(Get(again, 0, "name"), "Ann");
    }
}

// A players' file kept elsewhere through a symbolic link has its companions beside the file
// itself, where SQLite keeps them: a named pipe there is set aside like one beside the link, and
// never holds the open. In a child process, which a wait would hold.
TEST(PrefsDBDataTest, ALinkedFilesOddCompanionsBesideItsTargetAreSetAside) {
    TTempFolder folder;
    std::filesystem::create_directories(folder.File("kept"));
    std::filesystem::create_directories(folder.File("data"));
    const std::string target = folder.File("kept/prefsdb.dat");
    {
        TPrefsDBData data(target, true);
        data.SelectInstall("a");
        Put(data, 0, "name", "Ann");
        ASSERT_TRUE(data.Commit());
    }
    const std::string path = folder.File("data/prefsdb.dat");
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    std::remove((target + "-wal").c_str());
    ASSERT_EQ(mkfifo((target + "-wal").c_str(), 0600), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TPrefsDBData data(path, true);
        data.SelectInstall("a");
        _exit(Get(data, 0, "name") == "Ann" && !data.CompanionsSetAside().empty() ? 0 : 1);
    }
    int status = 0;
    if (!ks50_testing::WaitUntil([&] { return waitpid(child, &status, WNOHANG) == child; })) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        FAIL() << "the child waited on the pipe beside the link's target";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(std::filesystem::symlink_status(target + "-wal.damaged").type(),
              std::filesystem::file_type::fifo);
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(path)));
}

// A first start killed while it makes the database, before the file holds its first page,
// leaves an empty file with the journal of that write beside it: a creation that never ended,
// not a database cut to nothing. The next start makes the database without a word of damage.
TEST(PrefsDBDataTest, AFirstCreationKilledHalfwayIsMadeAgainNotTakenForDamage) {
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE("killed at write " + std::to_string(n));
        TTempFolder folder;
        const std::string path = folder.File("prefsdb.dat");
        const int reported = test::KillWriterAtWrite(n, [&](const test::TReportCommit& report) {
            TPrefsDBData data(path, true);
            data.SelectInstall("a");
            Put(data, 0, "name", "Ann");
            if (data.Commit()) {
                report(1);
            }
        });
        ASSERT_EQ(reported, 0) << "the writer was not killed while it made the file";
        ASSERT_EQ(ReadBytes(path), "");
        TPrefsDBData data(path, true);
        EXPECT_FALSE(data.FoundDamaged());
        EXPECT_FALSE(std::ifstream(path + ".damaged").good());
        ASSERT_TRUE(data.IsOpen());
        data.SelectInstall("a");
        Put(data, 0, "name", "Ann");
        EXPECT_TRUE(data.Commit());
        EXPECT_EQ(Get(data, 0, "name"), "Ann");
    }
}

// Closed, it can still go on in memory for the run: players are made there and committed, and
// nothing appears on the disk.
TEST(PrefsDBDataTest, UnwritableFolderLeavesItClosedAndItsRunCanGoOnInMemory) {
    TPrefsDBData data("/nonexistent-folder-ks50/prefsdb.dat", true);
    EXPECT_FALSE(data.IsOpen());
    data.SelectInstall("a");
    ASSERT_TRUE(data.KeepInMemory());
    EXPECT_TRUE(data.IsOpen());
    EXPECT_TRUE(data.IsInMemory());
    EXPECT_EQ(data.UserCount(), 0);
    Put(data, 0, "name", "Ann");
    EXPECT_TRUE(data.Commit());
    EXPECT_EQ(data.UserCount(), 1);
    EXPECT_EQ(Get(data, 0, "name"), "Ann");
    EXPECT_FALSE(std::ifstream("/nonexistent-folder-ks50/prefsdb.dat").good());
}

// Three players with bulky values, committed; their values tell whose they are.
void WritePlayers(const std::string& path) {
    TPrefsDBData data(path, true);
    data.SelectInstall("a");
    Put(data, TPrefsDBData::kGlobals, "curuser", "2");
    for (int user = 0; user < 3; ++user) {
        Put(data, user, "name", "player" + std::to_string(user));
        for (int k = 0; k < 6; ++k) {
            Put(data, user, "save" + std::to_string(k), std::string(1500, char('a' + user)));
        }
    }
}

// Whether the user holds exactly what WritePlayers gave `original`.
bool HoldsPlayer(TPrefsDBData& data, int user, int original) {
    if (Get(data, user, "name") != "player" + std::to_string(original)) {
        return false;
    }
    for (int k = 0; k < 6; ++k) {
        if (Get(data, user, "save" + std::to_string(k)) !=
            std::string(1500, char('a' + original))) {
            return false;
        }
    }
    return true;
}

// A damaged file is set aside, and every player whose values can still be read comes back
// whole, in order, under new numbers; the others are counted as lost. Never a mix.
TEST(PrefsDBDataTest, PlayersThatCanStillBeReadComeBackFromADamagedFile) {
    struct Case {
        const char* what;
        void (*damage)(const std::string& path);
        int atLeast;  // players that must come back
    };
    const Case cases[] = {
        // The last page holds the last values written: a later player's.
        {"cut short",
         [](const std::string& path) {
             const std::string bytes = ReadBytes(path);
             WriteBytes(path, bytes.substr(0, bytes.size() - 4096));
         },
         1},
        {"one page overwritten",
         [](const std::string& path) {
             std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
             const std::string bytes = ReadBytes(path);
             file.seekp(std::streamoff(bytes.size() - 2 * 4096));
             const std::string garbage(4096, '\x55');
             file.write(garbage.data(), std::streamsize(garbage.size()));
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTempFolder folder;
        const std::string path = folder.File("prefsdb.dat");
        WritePlayers(path);
        c.damage(path);
        const std::string damaged = ReadBytes(path);
        TPrefsDBData data(path, true);
        ASSERT_TRUE(data.FoundDamaged());
        ASSERT_TRUE(data.IsOpen());
        EXPECT_EQ(ReadBytes(data.DamagedFileKeptAs()), damaged) << "the kept file changed";
        data.SelectInstall("a");
        EXPECT_EQ(data.RecoveredUsers() + data.LostUsers(), 3);
        EXPECT_GE(data.RecoveredUsers(), c.atLeast);
        ASSERT_EQ(data.UserCount(), data.RecoveredUsers());
        // In order, each under its own name; a value on a page overwritten in place can read
        // back with other bytes (SQLite cannot tell), so only the untouched players are whole.
        int next = 0;
        int whole = 0;
        for (int original = 0; original < 3; ++original) {
            const int now = data.RecoveredIndex(original);
            if (now < 0) {
                continue;
            }
            EXPECT_EQ(now, next++);
            EXPECT_EQ(Get(data, now, "name"), "player" + std::to_string(original));
            whole += HoldsPlayer(data, now, original) ? 1 : 0;
        }
        EXPECT_GE(whole, c.atLeast);
        EXPECT_EQ(IntegrityCheck(path), "ok");
    }
}

// The names in a folder, each with its size.
std::string Listing(const std::string& folder) {
    std::map<std::string, uintmax_t> sizes;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        sizes[entry.path().filename().string()] = entry.file_size();
    }
    std::string listing;
    for (const auto& [name, size] : sizes) {
        listing += name + " (" + std::to_string(size) + ") ";
    }
    return listing;
}

// What a child process checks of a file it cannot write: the players are there to read,
// nothing is written, commits say no, and the run goes on in memory. The number of the first
// check that failed (0: none).
int ReadOnlyChecks(const std::string& path) {
    TPrefsDBData data(path, true);
    if (!data.IsOpen() || !data.IsReadOnly() || data.FoundDamaged()) {
        return 1;
    }
    data.SelectInstall("a");
    if (data.UserCount() != 3 || !HoldsPlayer(data, 1, 1)) {
        return 2;
    }
    Put(data, 1, "name", "changed");
    if (data.Commit() || Get(data, 1, "name") != "player1" || data.LastError().empty()) {
        return 3;
    }
    // Gone on in memory, the players read from the file are there to change, and a new one to
    // add, every commit taken; the file never hears of it.
    if (!data.KeepInMemory() || !data.IsInMemory() || data.IsReadOnly() || data.UserCount() != 3 ||
        !HoldsPlayer(data, 2, 2)) {
        return 4;
    }
    Put(data, 1, "name", "changed");
    Put(data, 3, "name", "new");
    if (!data.Commit() || Get(data, 1, "name") != "changed" || data.UserCount() != 4) {
        return 5;
    }
    return 0;
}

// A folder or a file that cannot be written, or a disk that cannot take a byte more: the
// players are read, and the folder stays exactly as it was, also once the run goes on in
// memory. SQLite makes no log or index beside a file it only reads, and takes back those it
// made for an opening that the disk then refused.
TEST(PrefsDBDataTest, AFileThatCannotBeWrittenShowsItsPlayersAndLeavesItsFolderAsItWas) {
    const struct {
        const char* what;
        bool folderReadOnly;
        bool fileReadOnly;
        // The child may write no byte past the first of any file, as on a full disk.
        bool diskFull;
    } cases[] = {
        {"a read-only folder and file", true, true, false},
        {"a read-only file in a folder that can be written", false, true, false},
        {"a full disk", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTempFolder folder;
        const std::string path = folder.File("prefsdb.dat");
        WritePlayers(path);
        const std::string bytes = ReadBytes(path);
        const std::string before = Listing(folder.Path());
        ASSERT_EQ(chmod(folder.Path().c_str(), c.folderReadOnly ? 0555 : 0777), 0);
        ASSERT_EQ(chmod(path.c_str(), c.fileReadOnly ? 0444 : 0666), 0);
        // Permissions do not bind the superuser: the reader runs as nobody in a child.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
                _exit(99);
            }
            if (c.diskFull) {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit one = {1, 1};
                if (setrlimit(RLIMIT_FSIZE, &one) != 0) {
                    _exit(98);
                }
            }
            _exit(ReadOnlyChecks(path));
        }
        int status = 0;
        waitpid(child, &status, 0);
        chmod(folder.Path().c_str(), 0755);
        chmod(path.c_str(), 0644);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(Listing(folder.Path()), before);
        EXPECT_TRUE(ReadBytes(path) == bytes) << "the players' file changed";
    }
}

// Values written but not committed are dropped by a rollback: reads see the file again.
TEST(PrefsDBDataTest, ARollbackLeavesTheLastCommit) {
    TTempFolder folder;
    TPrefsDBData data(folder.File("prefsdb.dat"), true);
    data.SelectInstall("a");
    Put(data, 0, "k", "kept");
    ASSERT_TRUE(data.Commit());
    Put(data, 0, "k", "dropped");
    Put(data, 1, "k", "new player");
    data.Rollback();
    EXPECT_EQ(Get(data, 0, "k"), "kept");
    EXPECT_EQ(data.UserCount(), 1);
}

// A writer killed in the middle of its work: every value it committed is there afterwards
// and the file is whole.
TEST(PrefsDBDataTest, KilledWriterLosesNothingCommitted) {
    TTempFolder folder;
    const std::string path = folder.File("prefsdb.dat");
    const int committed = test::KillWriterAfter(300, [&](const test::TReportCommit& report) {
        TPrefsDBData data(path, true);
        data.SelectInstall("a");
        for (int i = 0;; ++i) {
            const std::string big(300 + i % 700, char('a' + i % 26));
            Put(data, i % 3, "blob" + std::to_string(i % 50), big);
            Put(data, TPrefsDBData::kGlobals, "counter", std::to_string(i));
            if (!data.Commit()) {
                return;
            }
            report(i);
        }
    });
    ASSERT_GE(committed, 300);

    EXPECT_EQ("ok", IntegrityCheck(path));
    TPrefsDBData data(path, true);
    ASSERT_TRUE(data.IsOpen());
    data.SelectInstall("a");
    const int counter = std::stoi(Get(data, TPrefsDBData::kGlobals, "counter"));
    // Every reported commit is there; at most the one after it, committed but not yet
    // reported, may be too.
    EXPECT_GE(counter, committed);
    EXPECT_LE(counter, committed + 1);
    for (int i = counter - 49; i <= counter; ++i) {
        EXPECT_EQ(std::string(300 + i % 700, char('a' + i % 26)),
                  Get(data, i % 3, "blob" + std::to_string(i % 50)));
    }
}

// The installation's own record is no player's value, yet without it the players stored after it
// belong to nobody the next start can find. Refused at the opening, it rides every later commit
// until one is stored, with its own number, whatever the commits between were.
TEST(PrefsDBDataTest, AnInstallationWhoseCommitIsRefusedIsStoredWithTheNextCommitThatIs) {
    for (const bool carrier_refused_first : {false, true}) {
        SCOPED_TRACE(carrier_refused_first ? "the next commit refused too" : "the next commit");
        TTempFolder folder;
        const std::string path = folder.File("prefsdb.dat");
        {
            TPrefsDBData data(path, true);
            data.SelectInstall("b");  // another installation's row first: numbers would differ
        }
        {
            SetStorageFault("full:1000000000");  // the hook's file layer is chosen as it opens
            TPrefsDBData data(path, true);
            bool refuse = true;
            SetStorageFaultChooser([&refuse](long long, const char*) { return refuse; });
            data.SelectInstall("a");
            Put(data, TPrefsDBData::kGlobals, "k", "kept");
            if (carrier_refused_first) {
                EXPECT_FALSE(data.Commit());
                data.Rollback();
                Put(data, TPrefsDBData::kGlobals, "k", "kept");
            }
            refuse = false;
            EXPECT_TRUE(data.Commit());
            SetStorageFaultChooser(nullptr);
        }
        SetStorageFault("");
        sqlite3* raw = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr));
        sqlite3_stmt* rows = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(raw,
                                                "SELECT count(*) FROM install JOIN globals ON "
                                                "globals.install = install.id WHERE install.key = "
                                                "'a' AND globals.key = 'k'",
                                                -1, &rows, nullptr));
        ASSERT_EQ(SQLITE_ROW, sqlite3_step(rows));
        EXPECT_EQ(1, sqlite3_column_int(rows, 0)) << "the value stored under no installation";
        sqlite3_finalize(rows);
        sqlite3_close(raw);
        TPrefsDBData data(path, true);
        std::string last;
        ASSERT_TRUE(data.ReadLastKey(last));
        EXPECT_EQ("a", last);
    }
}

}  // namespace
}  // namespace KS50
