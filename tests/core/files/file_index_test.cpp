/*
 * Exercises the file index, which maps names written in any case and with either slash to real
 * files, memory blocks or nothing. The fixture builds a small tree and sets it as the file
 * system's roots; a test then adds its own files and settings, usually calls InitFileSystem to
 * walk the folders, and looks names up through TFile and the index functions. Names without a
 * prefix mean assets, "user:", "common:" and "desktop:" mean data folders, and "::" means the
 * working folder. Index, hidden names, modes and roots are shared by the whole process, so they
 * are reset around each test.
 */
#include "core/files/file_index.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/file.h"
#include "core/settings/settings.h"
#include "tests/core/files/file_io.h"
#include "tests/core/files/temp_tree.h"

namespace KS50 {
namespace {

using testing_files::ReadAll;
using testing_files::T;
using testing_files::TTempTree;
using testing_files::WriteAll;

// A working folder with an assets folder, user, common and desktop folders, all with names in
// mixed case as game data arrives from a case-insensitive disk.
class FileIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearFileIndex();
        ClearHiddenNames();
        SetPreReleaseFeedback(false);
        SetHostedFileSystem(false);
        SetFileSystemStartupHook(nullptr);
        // The assets root is left unset, which makes the assets folder inside the working folder
        // serve as the default.
        TFileSystemRoots roots;
        roots.working = T(tree_.Root());
        roots.user = T(tree_.MakeFolder("User Data"));
        roots.common = T(tree_.MakeFolder("Common"));
        roots.desktop = T(tree_.MakeFolder("Desktop"));
        SetFileSystemRoots(roots);
        tree_.Write("assets/Scenes/Intro/Scene.LUA", "intro");
        tree_.Write("assets/Readme.TXT", "top");
        tree_.Write("assets/.svn/entries", "svn");
        tree_.Write("assets/Debug/Cheats.lua", "cheats");
        tree_.Write("User Data/Profile.DAT", "profile");
        tree_.Write("User Data/Saves/Slot1.sav", "slot1");
        tree_.Write("Common/Shared.txt", "shared");
    }
    void TearDown() override {
        ClearFileIndex();
        ClearHiddenNames();
        SetHostedFileSystem(false);
        SetPreReleaseFeedback(false);
        SetFileSystemRoots(TFileSystemRoots());
    }

    std::vector<std::string> List(const std::string& folder, bool recursive) {
        std::vector<std::string> names;
        TString current;
        // The name found last is passed back in as the place to go on from, and an empty one
        // starts the listing. The bound of 100 ends the loop if the search ever stops moving
        // forward.
        while (FindNextIndexedFile(T(folder), current, recursive) && names.size() < 100) {
            names.push_back(current.CStr());
        }
        return names;
    }

    // Googletest makes a new fixture object for each test, so each one starts with a tree of its
    // own and may change it freely.
    TTempTree tree_;
};

TEST_F(FileIndexTest, NamesIgnoreCaseAndKeepTheRealPath) {
    InitFileSystem();
    for (const char* name :
         {"scenes/intro/scene.lua", "Scenes/Intro/Scene.LUA", "assets/scenes/intro/scene.lua",
          "assets\\scenes/intro/scene.lua", "ASSETS\\Scenes\\Intro\\Scene.lua"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadAll(name), "intro");
    }
    // Lookup ignores case, but the result must carry the spelling on disk, or opening it would
    // fail on a case-sensitive disk.
    EXPECT_EQ(std::string(ResolvePath(T("readme.txt"), true).CStr()),
              tree_.Path("assets/Readme.TXT"));
    EXPECT_EQ(ReadAll("user:profile.dat"), "profile");
    EXPECT_EQ(ReadAll("USER:Saves\\SLOT1.SAV"), "slot1");
    EXPECT_EQ(ReadAll("common:shared.txt"), "shared");
    EXPECT_EQ(ReadAll("::Assets/README.txt"), "top");  // found on disk, not in the index
    EXPECT_FALSE(FileExists(".svn/entries"));
    EXPECT_FALSE(FileExists("nothing.txt"));
}

TEST_F(FileIndexTest, DataFolderNamesResolveOnDemandBeforeStartUp) {
    EXPECT_EQ(ReadAll("user:saves/slot1.sav"), "slot1");
    EXPECT_FALSE(FileExists("scenes/intro/scene.lua"));  // the assets need the walk
    // The same asset is reachable before the walk through "::", because that prefix searches the
    // disk below the working folder.
    EXPECT_EQ(ReadAll("::assets/scenes/intro/scene.lua"), "intro");
}

TEST_F(FileIndexTest, WritingCreatesFoldersAndJoinsTheIndex) {
    EXPECT_FALSE(FileExists("user:New Folder/Settings.txt"));
    EXPECT_EQ(ResolvePath(T("user:new folder/settings.txt"), true), TString());
    ASSERT_TRUE(WriteAll("user:New Folder/Settings.txt", "s=1"));
    EXPECT_EQ(tree_.Read("User Data/New Folder/Settings.txt"), "s=1");
    ASSERT_EQ(std::remove(tree_.Path("User Data/New Folder/Settings.txt").c_str()), 0);
    EXPECT_TRUE(FileExists("user:new folder/settings.txt"));  // from the index, not the disk
}

TEST_F(FileIndexTest, AFailedWriteDoesNotJoinTheIndex) {
    EXPECT_FALSE(WriteAll("user:profile.dat/inside.txt", "x"));  // a file stands in the way
    EXPECT_FALSE(FileExists("user:profile.dat/inside.txt"));
}

TEST_F(FileIndexTest, ReadOnlyDataFileDoesNotResolveForReading) {
    std::string path = tree_.Write("User Data/Locked.txt", "locked");
    // Mode 0444 still grants reading, so a plain open would succeed. The rule under test is
    // stricter: a data-folder file that cannot be written counts as missing.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    EXPECT_FALSE(FileExists("user:locked.txt"));
    EXPECT_EQ(ReadAll("user:locked.txt"), "<closed>");
}

TEST_F(FileIndexTest, WorkingFolderNamesNeedAnExistingFile) {
    // Writing through "::" can replace a file that is there but does not create one, unlike
    // "user:", which makes even missing folders.
    EXPECT_FALSE(WriteAll("::fresh.txt", "x"));
    EXPECT_FALSE(tree_.Exists("fresh.txt"));
    EXPECT_EQ(ReadAll("::fresh.txt"), "<closed>");
    tree_.Write("fresh.txt", "old");
    EXPECT_TRUE(WriteAll("::fresh.txt", "new"));
    EXPECT_EQ(tree_.Read("fresh.txt"), "new");
}

TEST_F(FileIndexTest, NamesNeverLeaveTheirFolder) {
    tree_.Write("secret.txt", "secret");
    tree_.Write("User Data/a..b.txt", "dots in a name are fine");
    // Covers climbing out with either slash, absolute paths, a drive letter, a prefix hidden
    // behind "assets/" and a prefix with no name after it. Each must fail for lookup, resolving
    // and writing alike.
    const char* refused[] = {
        "user:../secret.txt",
        "user:saves/../../secret.txt",
        "user:..",
        "common:..\\secret.txt",
        "desktop:../secret.txt",
        "user:/etc/hostname",
        "user:c:/windows/win.ini",
        "::../secret.txt",
        "::/etc/hostname",
        "::assets/../../secret.txt",
        "assets/user:../secret.txt",
        "user:",
    };
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(FileExists(name));
        EXPECT_EQ(ResolvePath(T(name), false), TString());
        EXPECT_FALSE(WriteAll(name, "overwritten"));
    }
    EXPECT_EQ(tree_.Read("secret.txt"), "secret");
    EXPECT_EQ(ReadAll("user:a..b.txt"), "dots in a name are fine");
    // The file can be read under its proper name, so the refusals above come from the path rules
    // and not from a missing file.
    EXPECT_EQ(ReadAll("::secret.txt"), "secret");
}

TEST_F(FileIndexTest, ResolvedKindIsATagNotTheFirstCharacter) {
    // A real file whose name looks like a pack member or a memory address stays a real file.
    tree_.Write("@0:0,4", "disk");
    // A resolved memory file is spelled "&address,size", so this name would read as 4 bytes at
    // address 4096 if the kind were judged by the text.
    tree_.Write("&4096,4", "disk");
    EXPECT_EQ(ReadAll("::@0:0,4"), "disk");
    EXPECT_EQ(ReadAll("::&4096,4"), "disk");
}

TEST_F(FileIndexTest, HiddenNamesAreNotIndexedNorRead) {
    // Names are split at line ends, tabs and spaces and compared without case. The list has to
    // exist before InitFileSystem, which reads it ahead of indexing.
    tree_.Write("final.txt", "debug/cheats.lua\r\nREADME.txt\tdebug user:profile.dat");
    InitFileSystem();
    EXPECT_FALSE(FileExists("debug/cheats.lua"));
    EXPECT_FALSE(FileExists("readme.txt"));
    EXPECT_FALSE(IsNameVisible(T("Debug")));
    EXPECT_FALSE(FileExists("user:profile.dat"));
    EXPECT_TRUE(FileExists("scenes/intro/scene.lua"));
    // A hidden data-folder name can still be written, and reads from then on.
    ASSERT_TRUE(WriteAll("user:profile.dat", "new profile"));
    EXPECT_EQ(ReadAll("user:profile.dat"), "new profile");
}

TEST_F(FileIndexTest, PreReleaseModeReadsItsOwnHiddenNames) {
    tree_.Write("final.txt", "readme.txt");
    // In pre-release mode this list replaces final.txt instead of adding to it, so readme.txt
    // stays visible although final.txt names it.
    tree_.Write("dawnsight.txt", "debug/cheats.lua");
    SetPreReleaseFeedback(true);
    InitFileSystem();
    EXPECT_TRUE(FileExists("readme.txt"));
    EXPECT_FALSE(FileExists("debug/cheats.lua"));
}

TEST_F(FileIndexTest, OversizedHiddenNamesFileIsIgnored) {
    // The text is 100,011 bytes long with a valid name at its start; the name staying visible
    // shows that the whole file is skipped, not just cut short.
    tree_.Write("final.txt", "readme.txt " + std::string(100000, ' '));
    InitFileSystem();
    EXPECT_TRUE(FileExists("readme.txt"));
}

TEST_F(FileIndexTest, HiddenNamesListClearsOnDashStar) {
    EXPECT_FALSE(ReadFileList(T("a.txt b.txt"), true));
    // "-*" empties the list at the point where it stands: a.txt and b.txt from the call before and
    // c.txt from this one are dropped, while D.TXT comes after it and is hidden. The result is
    // true here, where the text holds "-*", and false for the two calls without it.
    EXPECT_TRUE(ReadFileList(T("c.txt -* D.TXT"), true));
    EXPECT_TRUE(IsNameVisible(T("a.txt")));
    EXPECT_TRUE(IsNameVisible(T("c.txt")));
    EXPECT_FALSE(IsNameVisible(T("d.txt")));
    // With false as the second argument the names are taken off the hidden list instead of being
    // put on it.
    EXPECT_FALSE(ReadFileList(T("d.txt"), false));
    EXPECT_TRUE(IsNameVisible(T("d.txt")));
}

TEST_F(FileIndexTest, HostedModeIndexesOnlyTheAssets) {
    SetHostedFileSystem(true);
    InitFileSystem();
    EXPECT_TRUE(FileExists("readme.txt"));
    EXPECT_EQ(List("user:", false), std::vector<std::string>{});
    EXPECT_EQ(ReadAll("user:profile.dat"), "profile");  // still resolves on demand
}

TEST_F(FileIndexTest, HostedModeFollowsTheActivexSetting) {
    struct Case {
        const char* value;
        bool userIndexed;
    } cases[] = {{"1", false}, {"0", true}, {"", true}, {"yes", true}};
    for (const Case& c : cases) {
        // Each case needs an empty index, or entries left by the case before would be counted by
        // List.
        ClearFileIndex();
        TSettings::Set("activex", c.value);
        InitFileSystem();
        // Without recursion the user folder lists one file, Profile.DAT; Slot1.sav lies a level
        // deeper. Only the exact value "1" switches hosted mode on.
        EXPECT_EQ(List("user:", false).size(), c.userIndexed ? 1u : 0u) << c.value;
        EXPECT_EQ(ReadAll("user:profile.dat"), "profile") << c.value;
    }
    // The fixture does not reset settings, so the value has to be cleared here to keep it from
    // later tests.
    TSettings::Clear();
}

TEST_F(FileIndexTest, FolderLinksThatLeadBackAreNotWalkedAgain) {
    // A link to an enclosing folder would otherwise index the tree again at every level.
    ASSERT_EQ(symlink("..", tree_.Path("assets/Scenes/up").c_str()), 0);
    // This link leads to the very folder that holds it, while the one above leads to that folder's
    // parent. Following it would add user:saves/again/slot1.sav to the listing below.
    ASSERT_EQ(symlink(".", tree_.Path("User Data/Saves/again").c_str()), 0);
    tree_.Write("Elsewhere/linked.txt", "linked");
    ASSERT_EQ(symlink(tree_.Path("Elsewhere").c_str(), tree_.Path("assets/shared").c_str()), 0);
    InitFileSystem();
    EXPECT_EQ(ReadAll("scenes/intro/scene.lua"), "intro");
    EXPECT_FALSE(FileExists("scenes/up/readme.txt"));
    EXPECT_EQ(List("user:saves/", true), std::vector<std::string>{"user:saves/slot1.sav"});
    EXPECT_EQ(ReadAll("shared/linked.txt"), "linked");  // a link elsewhere is walked as usual
}

TEST_F(FileIndexTest, FindNextIndexedFileStepsThroughAFolder) {
    InitFileSystem();
    EXPECT_EQ(List("user:", false), std::vector<std::string>{"user:profile.dat"});
    EXPECT_EQ(List("USER:", true),
              (std::vector<std::string>{"user:profile.dat", "user:saves/slot1.sav"}));
    EXPECT_EQ(List("scenes/", true), std::vector<std::string>{"scenes/intro/scene.lua"});
    // An empty folder name covers every root. A prefix such as "user:" does not count as a level,
    // so its top files are listed, while names with a slash are left out. Names come in lower case
    // and sorted.
    EXPECT_EQ(List("", false),
              (std::vector<std::string>{"common:shared.txt", "readme.txt", "user:profile.dat"}));
    // "zzz" sorts after every "user:" name, so nothing follows it; a failed search must leave the
    // caller's name untouched.
    TString current("zzz");
    EXPECT_FALSE(FindNextIndexedFile(T("user:"), current, false));
    EXPECT_EQ(current, TString("zzz"));
}

TEST_F(FileIndexTest, StartUpHookRunsBeforeTheWalk) {
    // Static storage lets the hook, a lambda without captures, use the bytes and keeps them alive
    // for as long as the file is registered.
    static const char kCursor[] = "PNG";
    SetFileSystemStartupHook([] { RegisterMemoryFile(TString("__Cursor__.png"), kCursor, 3); });
    InitFileSystem();
    EXPECT_EQ(ReadAll("__cursor__.png"), "PNG");
}

TEST_F(FileIndexTest, MemoryFilesCarryFullWidthAddresses) {
    auto bytes = std::make_unique<std::string>("in memory");
    RegisterMemoryFile(T("Mem/File.bin"), bytes->data(), bytes->size());
    EXPECT_EQ(ReadAll("mem/file.bin"), "in memory");
    EXPECT_EQ(ReadAll("assets/MEM/file.bin"), "in memory");
    std::string resolved = ResolvePath(T("mem/file.bin"), true).CStr();
    // The bytes are not copied: the resolved text holds the caller's own address in decimal and
    // the length, 9 for "in memory". The buffer must therefore outlive the registration.
    EXPECT_EQ(resolved, "&" + std::to_string(reinterpret_cast<uintptr_t>(bytes->data())) + ",9");
    EXPECT_FALSE(WriteAll("mem/file.bin", "x"));  // memory files are read-only
    // Registering a null pointer removes the entry.
    RegisterMemoryFile(T("mem/file.bin"), nullptr, 0);
    EXPECT_FALSE(FileExists("mem/file.bin"));
}

TEST_F(FileIndexTest, FileDeleteRemovesOnlyWhatItMay) {
    InitFileSystem();
    static const char kBytes[] = "m";
    RegisterMemoryFile(T("memory.bin"), kBytes, 1);
    EXPECT_TRUE(FileDelete(T("memory.bin")));
    EXPECT_FALSE(FileExists("memory.bin"));

    EXPECT_TRUE(FileDelete(T("USER:Saves/Slot1.sav")));
    EXPECT_FALSE(tree_.Exists("User Data/Saves/Slot1.sav"));
    EXPECT_FALSE(FileExists("user:saves/slot1.sav"));

    tree_.Write("User Data/x.txt", "x");
    // This path would end inside the user folder, at x.txt, yet any ".." is enough to refuse it.
    // The checks after it show that common files, assets and missing files are refused too.
    EXPECT_FALSE(FileDelete(T("user:saves/../x.txt")));
    EXPECT_TRUE(tree_.Exists("User Data/x.txt"));
    EXPECT_FALSE(FileDelete(T("common:shared.txt")));
    EXPECT_TRUE(tree_.Exists("Common/Shared.txt"));
    EXPECT_FALSE(FileDelete(T("readme.txt")));
    EXPECT_FALSE(FileDelete(T("user:nothing.txt")));
}

TEST_F(FileIndexTest, AssetsFolderCanLieAnywhere) {
    TTempTree elsewhere;
    elsewhere.Write("Game Data/Level.XML", "level");
    // Starts from the current roots so that only the assets folder changes. It replaces the
    // default one, which is why readme.txt is no longer found.
    TFileSystemRoots roots = GetFileSystemRoots();
    roots.assets = T(elsewhere.Path("Game Data"));
    SetFileSystemRoots(roots);
    InitFileSystem();
    EXPECT_EQ(ReadAll("level.xml"), "level");
    EXPECT_FALSE(FileExists("readme.txt"));
}

TEST_F(FileIndexTest, IndexSurvivesConcurrentUse) {
    InitFileSystem();
    static const char kBytes[] = "shared";
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 300; ++i) {
                std::string own = "thread" + std::to_string(t) + "/" + std::to_string(i);
                RegisterMemoryFile(T(own), kBytes, 6);
                // No other thread touches this name, so it must be found however the threads
                // interleave.
                EXPECT_TRUE(FileExists(own.c_str()));
                EXPECT_EQ(ReadAll("scenes/intro/scene.lua"), "intro");
                TString current;
                // Other threads remove names during this walk, possibly the one it stands on, and
                // it still has to come to an end.
                while (FindNextIndexedFile(T("thread"), current, true)) {
                }
                RegisterMemoryFile(T(own), nullptr, 0);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Every thread removed what it registered, so a leftover name would mean a lost removal.
    EXPECT_FALSE(FileExists("thread0/0"));
}

}  // namespace
}  // namespace KS50
