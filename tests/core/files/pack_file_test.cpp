/*
 * Tests packs from writing to reading: TPackWriter or raw bytes make a pack, mounting puts its
 * members into the file index, and ordinary names then open them through TFile. Mounting happens
 * either through InitFileSystem, which finds packs under the assets folder, or through an explicit
 * call for one pack. Further tests cover which source wins when names clash, which packs and
 * members are refused, and what the log says about it. The last groups replace a pack while a
 * member is open and run the lhpack tool as a separate process. Index, mounts and log folder are
 * shared by the process, so the fixture resets the index and the log folder, and pack counts are
 * compared with an earlier count.
 */
#include "core/files/pack_file.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/debug/log.h"
#include "core/files/file.h"
#include "core/files/file_index.h"
#include "core/files/flat_file_map.h"
#include "core/files/pack_writer.h"
#include "tests/core/files/file_io.h"
#include "tests/core/files/temp_tree.h"

namespace KS50 {
namespace {

using testing_files::ReadAll;
using testing_files::T;
using testing_files::TRawPack;
using testing_files::TTempTree;

// Returns the bytes of a finished pack, so that a test can place them under whatever name and
// folder it needs. The writer only writes to a path, hence the detour through a scratch folder
// that lives as long as this call. EXPECT is used because the ASSERT macros cannot stand in a
// function that returns a value.
std::string MakePack(const std::vector<std::pair<std::string, std::string>>& members) {
    TPackWriter writer;
    for (const auto& [name, bytes] : members)
        EXPECT_TRUE(writer.AddMember(name, bytes));
    TTempTree scratch;
    std::string path = scratch.Path("p.lhp");
    EXPECT_TRUE(writer.Write(path));
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Packs live in the assets folder of a temporary working folder; the log goes to another
// temporary folder so tests can read the lines written.
class PackFileTest : public ::testing::Test {
protected:
    // The roots must be set before a test mounts anything, since "::" names and the search for
    // packs both start from the working folder.
    void SetUp() override {
        ClearFileIndex();
        ClearHiddenNames();
        TFileSystemRoots roots;
        roots.working = T(tree_.Root());
        SetFileSystemRoots(roots);
        tree_.MakeFolder("assets");
        SetLogFolder(logs_.Root().c_str());
    }
    // The log is taken off its folder first, while logs_ still exists; the member trees are
    // destroyed after this returns.
    void TearDown() override {
        SetLogFolder(nullptr);
        ClearFileIndex();
        SetFileSystemRoots(TFileSystemRoots());
    }
    // Reads the whole log anew at each call. Lines of one test pile up, so a search has to name
    // the pack or member it means.
    std::string LogText() { return logs_.Read("logfile.txt"); }

    TTempTree tree_;
    TTempTree logs_;
};

// Member names match without regard to case, to the kind of slash, or to a leading "assets/".
TEST_F(PackFileTest, MembersReadFromTheMappedPack) {
    tree_.Write("assets/data.lhp",
                MakePack({{"Scenes/Intro.LUA", "intro"}, {"x.png", "0123456789"}}));
    InitFileSystem();
    EXPECT_EQ(ReadAll("scenes/intro.lua"), "intro");
    EXPECT_EQ(ReadAll("ASSETS/Scenes\\INTRO.lua"), "intro");
    // A name resolved to a pack member starts with "@", which shows that the bytes come from the
    // pack and not from a loose file.
    EXPECT_EQ(std::string(ResolvePath(T("x.png"), true).CStr()).substr(0, 1), "@");

    TFile file;
    ASSERT_TRUE(file.Open(T("x.png"), kFileRead));
    char buffer[16];
    EXPECT_EQ(file.Read(buffer, 10), 10);
    EXPECT_FALSE(file.IsEof());
    EXPECT_EQ(file.Read(buffer, 1), 0);
    EXPECT_TRUE(file.IsEof());
    file.Seek(0, kSeekStart);
    EXPECT_FALSE(file.IsEof());
    // The seek past the end stops at 10. Three before the end is 7, Unget steps back to 6 although
    // nothing was read since the seek, and three bytes from there are "678".
    file.Seek(5, kSeekEnd);
    EXPECT_EQ(file.Tell(), 10);
    file.Seek(-3, kSeekEnd);
    file.Unget();
    EXPECT_EQ(file.Read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "678");
    EXPECT_EQ(file.Write("x", 1), 0);                // members are read-only
    EXPECT_TRUE(file.Open(T("x.png"), kFileWrite));  // ...but open for writing all the same
}

// The same name in two packs goes to the one mounted later, here b.lhp after a.lhp, and a loose
// file beats both. Case plays no part: "X.PNG" replaces "x.png", and "Loose.txt" answers for
// "loose.txt".
TEST_F(PackFileTest, LaterPacksAndLooseFilesWin) {
    tree_.Write("assets/a.lhp", MakePack({{"x.png", "from a"}, {"loose.txt", "from a"}}));
    tree_.Write("assets/b.lhp", MakePack({{"X.PNG", "from b"}}));
    // This one is mounted too, so a pack's file name need not end in ".lhp".
    tree_.Write("assets/c.lhp.bak", MakePack({{"bak.txt", "from bak"}}));
    tree_.Write("assets/Loose.txt", "loose file");
    tree_.Write("assets/sub/d.lhp", MakePack({{"deep.txt", "from sub"}}));
    InitFileSystem();
    EXPECT_EQ(ReadAll("x.png"), "from b");
    EXPECT_EQ(ReadAll("loose.txt"), "loose file");
    EXPECT_EQ(ReadAll("bak.txt"), "from bak");
    EXPECT_EQ(ReadAll("deep.txt"), "from sub");  // packs of subfolders mount from where they lie
}

TEST_F(PackFileTest, PacksInDataFoldersAreNotMounted) {
    // A pack in a player-writable folder must not stand in for assets (scripts among them).
    TFileSystemRoots roots;
    roots.working = T(tree_.Root());
    roots.user = T(tree_.MakeFolder("user"));
    roots.common = T(tree_.MakeFolder("common"));
    SetFileSystemRoots(roots);
    tree_.Write("assets/scene.lua", "real scene");
    tree_.Write("user/override.lhp", MakePack({{"scene.lua", "user pack"}, {"u.txt", "u"}}));
    tree_.Write("common/sub/override.lhp", MakePack({{"c.txt", "c"}}));
    // Taken before the scan because packs mounted by earlier tests may still be counted; only the
    // difference matters.
    int before = GetMountedPackCount();
    InitFileSystem();
    EXPECT_EQ(GetMountedPackCount(), before);
    EXPECT_EQ(ReadAll("scene.lua"), "real scene");
    EXPECT_FALSE(FileExists("u.txt"));
    EXPECT_FALSE(FileExists("c.txt"));
    EXPECT_TRUE(FileExists("user:override.lhp"));  // still an ordinary file of the folder
}

// A pack with no members is still a valid mount and raises the count by one. A missing file or one
// without the right magic returns false and leaves the count alone.
TEST_F(PackFileTest, EmptyPackMountsWithoutNames) {
    int before = GetMountedPackCount();
    tree_.Write("assets/empty.lhp", MakePack({}));
    EXPECT_TRUE(MountPackFile(T("::assets/empty.lhp")));
    EXPECT_EQ(GetMountedPackCount(), before + 1);
    EXPECT_FALSE(MountPackFile(T("::assets/missing.lhp")));
    tree_.Write("assets/other.lhp", "LHP");  // too short for the magic: not a pack, no word
    tree_.Write("assets/zip.lhp", "PK\x03\x04 something else");
    EXPECT_FALSE(MountPackFile(T("::assets/other.lhp")));
    EXPECT_FALSE(MountPackFile(T("::assets/zip.lhp")));
    EXPECT_EQ(GetMountedPackCount(), before + 1);
    // A file that is not a pack at all is passed over in silence, whereas one that has the magic
    // but is broken gets a "Refused" line, as the next test shows.
    EXPECT_EQ(LogText().find("other.lhp"), std::string::npos);
}

// The text in `what` also becomes part of the label the pack is mounted under, so it must differ
// from case to case for the log search to prove anything.
struct TBadPack {
    const char* what;
    std::string bytes;
};

TEST_F(PackFileTest, MalformedPacksAreRefused) {
    // Offsets count from the start of the file. Magic and count take 4 bytes each, and the entry
    // takes 1 for the name length, 6 for "ok.txt" and 4 each for offset and size, so the data
    // begins at 8 + 15 = 23. Cutting this pack at 14 bytes, as one case does, ends it inside the
    // name.
    std::string good = TRawPack().Magic().Int32(1).Entry("ok.txt", 23, 2).Bytes("ok").Get();
    const TBadPack cases[] = {
        {"truncated header", TRawPack().Magic().Bytes("\x01").Get()},
        {"oversized count", TRawPack().Magic().Int32(0x7fffffff).Entry("a", 0, 0).Get()},
        {"negative count", TRawPack().Magic().Int32(-1).Entry("a", 0, 0).Get()},
        {"directory cut short", good.substr(0, 14)},
        {"name runs past the end", TRawPack()
                                       .Magic()
                                       .Int32(1)
                                       .Bytes("\xff"
                                              "abcdefghi")
                                       .Get()},
        {"member past the end", TRawPack().Magic().Int32(1).Entry("m", 0, 100).Bytes("xx").Get()},
        {"negative offset", TRawPack().Magic().Int32(1).Entry("m", -4, 2).Bytes("xx").Get()},
        {"negative size", TRawPack().Magic().Int32(1).Entry("m", 0, -1).Bytes("xx").Get()},
        {"offset and size overflow",
         TRawPack().Magic().Int32(1).Entry("m", 0x7fffffff, 0x7fffffff).Get()},
        {"good member then a bad one",
         TRawPack().Magic().Int32(2).Entry("good", 33, 1).Entry("bad", 33, 9).Bytes("g").Get()},
    };
    // The sound pack goes first as a control: it shows that the hand-built layout is accepted, so
    // each refusal below is due to the defect in that case.
    ASSERT_TRUE(MountPackFileAt(T("good"), T(tree_.Write("good.lhp", good))));
    EXPECT_EQ(ReadAll("ok.txt"), "ok");
    for (const TBadPack& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = tree_.Write("bad.lhp", c.bytes);
        std::vector<TPackMember> members;
        std::string problem;
        // The directory check is run on the bytes in memory as well as through a mount, so a
        // failure tells whether the parsing or the mounting went wrong.
        EXPECT_EQ(ReadPackDirectory(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                    c.bytes.size(), members, problem),
                  TPackCheck::kMalformed);
        EXPECT_FALSE(MountPackFileAt(T(std::string("bad ") + c.what), T(path)));
        // Refusal covers the whole pack. In the last case "good" is a valid entry ahead of a bad
        // one, and it must not reach the index either.
        EXPECT_FALSE(FileExists("good"));
        EXPECT_FALSE(FileExists("m"));
        EXPECT_FALSE(FileExists("a"));
        EXPECT_NE(LogText().find(std::string("Refused pack file bad ") + c.what),
                  std::string::npos);
    }
}

// The writer accepts these names, since MakePack expects AddMember to succeed, so it is mounting
// that leaves them out. Only the offending members are dropped: the pack itself mounts, and the
// backslash name is found with a forward slash.
TEST_F(PackFileTest, UnsafeMemberNamesAreSkipped) {
    tree_.Write("assets/evil.lhp", MakePack({{"user:prefsdb.dat", "evil"},
                                             {"::assets/settings.xml", "evil"},
                                             {"../escape.txt", "evil"},
                                             {"/abs.txt", "evil"},
                                             {"fine\\name.txt", "fine"}}));
    InitFileSystem();
    EXPECT_EQ(ReadAll("fine/name.txt"), "fine");
    for (const char* name :
         {"user:prefsdb.dat", "::assets/settings.xml", "../escape.txt", "/abs.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(FileExists(name));
    }
    EXPECT_NE(LogText().find("Skipped pack member user:prefsdb.dat"), std::string::npos);
}

TEST_F(PackFileTest, RemountKeepsOpenMembersAlive) {
    std::string path =
        tree_.Write("assets/live.lhp", MakePack({{"old.txt", "old bytes"}, {"same.txt", "first"}}));
    ASSERT_TRUE(MountPackFile(T("::assets/live.lhp")));
    int count = GetMountedPackCount();
    TFile open;
    ASSERT_TRUE(open.Open(T("old.txt"), kFileRead));

    // A new pack replaces the file (new inode); the open member still reads the old bytes.
    std::string replacement = path + ".new";
    {
        std::ofstream out(replacement, std::ios::binary);
        std::string bytes = MakePack({{"same.txt", "second"}});
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Renaming gives the path a new file and leaves the old one intact for as long as it is
    // mapped. Writing into the old file instead would change the bytes under the open member.
    ASSERT_EQ(std::rename(replacement.c_str(), path.c_str()), 0);
    ASSERT_TRUE(MountPackFile(T("::assets/live.lhp")));
    // Mounting under the same name takes over the existing place, so the count stays as it was.
    EXPECT_EQ(GetMountedPackCount(), count);  // replaced in place

    char buffer[16];
    ASSERT_EQ(open.Read(buffer, 9), 9);
    EXPECT_EQ(std::string(buffer, 9), "old bytes");
    EXPECT_EQ(ReadAll("same.txt"), "second");
    EXPECT_EQ(ReadAll("old.txt"), "<closed>");  // an entry of the earlier mount stops opening
    EXPECT_NE(LogText().find("error reading"), std::string::npos);
}

// The names in a real folder, hidden ones included.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The directory iterator promises no order, so the names are sorted to make the lists
    // comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// Here the writer itself writes over the path of a mounted pack, so it is TPackWriter::Write that
// must not disturb a reader.
TEST_F(PackFileTest, RewritingAMountedPackLeavesItsReaderWhole) {
    const std::string big(256 * 1024, 'b');
    const std::string path = tree_.Path("assets/live.lhp");
    TPackWriter first;
    ASSERT_TRUE(first.AddMember("big.bin", big));
    ASSERT_TRUE(first.Write(path));
    ASSERT_TRUE(MountPackFile(T("::assets/live.lhp")));
    TFile open;
    ASSERT_TRUE(open.Open(T("big.bin"), kFileRead));

    // A shorter pack written to the same path while the first is mapped.
    TPackWriter second;
    ASSERT_TRUE(second.AddMember("small.txt", "s"));
    ASSERT_TRUE(second.Write(path)) << second.GetProblem();
    // The new pack is far shorter than the 256 KiB member. Had the old file been cut down in
    // place, this read would touch mapped pages beyond its end, which kills the process on POSIX
    // systems.
    std::string read(big.size(), '\0');
    ASSERT_EQ(open.Read(read.data(), static_cast<int>(read.size())), static_cast<int>(big.size()));
    EXPECT_TRUE(read == big);
    // The listing includes hidden names, so a leftover temporary file of the writer would show up
    // here.
    EXPECT_EQ(FolderNames(tree_.Path("assets")), std::vector<std::string>{"live.lhp"});

    // A write that fails part-way leaves the last good pack and no remains.
    const std::string before = tree_.Read("assets/live.lhp");
    TPackWriter failing;
    const std::string source = tree_.Write("gone.txt", "soon gone");
    // Adding the file succeeds while the source exists; removing it afterwards makes the failure
    // happen inside Write, not before.
    ASSERT_TRUE(failing.AddFile("gone.txt", source));
    std::remove(source.c_str());
    EXPECT_FALSE(failing.Write(path));
    EXPECT_EQ(tree_.Read("assets/live.lhp"), before);
    EXPECT_EQ(FolderNames(tree_.Path("assets")), std::vector<std::string>{"live.lhp"});
}

TEST_F(PackFileTest, FlatFileMapOpensOnlyWhatIsMounted) {
    tree_.Write("assets/one.lhp", MakePack({{"ten.bin", "0123456789"}}));
    ASSERT_TRUE(MountPackFile(T("::assets/one.lhp")));
    std::string resolved = ResolvePath(T("ten.bin"), true).CStr();
    TFlatFileMap member;
    EXPECT_TRUE(member.Open(T(resolved), kFileRead));
    EXPECT_EQ(member.GetSize(), 10);
    // The pack's number stands between "@" and the colon. It is read from the resolved name and
    // not assumed to be 0, because earlier tests may have mounted packs.
    int pack = std::atoi(resolved.c_str() + 1);
    // Three refusals follow: a pack number equal to the count, which no mounted pack has; a name
    // lacking the second number after the colon; and a range that lies outside the pack.
    EXPECT_FALSE(member.Open(T("@" + std::to_string(GetMountedPackCount()) + ":0,1"), kFileRead));
    EXPECT_FALSE(member.Open(T("@" + std::to_string(pack) + ":0"), kFileRead));
    EXPECT_FALSE(member.Open(T("@" + std::to_string(pack) + ":1000,5"), kFileRead));
    // The refused opens have ended the first, successful one: nothing was read, yet the object now
    // reports end of file.
    EXPECT_TRUE(member.IsEof());
}

TEST(LhpackTool, PacksAFolderTheGameMounts) {
    const std::string tool = std::string(KS50_TEST_BINARY_DIR) + "/lhpack";
    TTempTree tree;
    tree.Write("src/Scenes/A.lua", "a");
    tree.Write("src/b.txt", "bb");
    tree.Write("src/.svn/x", "svn");
    std::string pack = tree.Path("out.lhp");
    // The return value of system is a wait status, not an exit code, so it is unpacked first; -1
    // stands for a command that did not exit normally. The tool's output is thrown away because
    // only its codes are checked: 0 for success, 2 for a call without arguments, 1 for a missing
    // folder or a file that is no pack.
    auto run = [](const std::string& command) {
        int status = std::system((command + " >/dev/null 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run(tool + " --help"), 0);
    EXPECT_EQ(run(tool), 2);
    EXPECT_EQ(run(tool + " " + tree.Path("nothing") + " " + pack), 1);
    ASSERT_EQ(run(tool + " " + tree.Path("src") + " " + pack), 0);
    EXPECT_EQ(run(tool + " --list " + pack), 0);
    EXPECT_EQ(run(tool + " --list " + tree.Path("src/b.txt")), 1);

    // This test has no fixture, so it clears the shared index itself, before and after use. The
    // pack is mounted by its real path, which needs no roots.
    ClearFileIndex();
    ASSERT_TRUE(MountPackFileAt(T(pack), T(pack)));
    EXPECT_EQ(ReadAll("scenes/a.lua"), "a");
    EXPECT_EQ(ReadAll("b.txt"), "bb");
    EXPECT_FALSE(FileExists(".svn/x"));
    ClearFileIndex();

    // Packing again over a pack a game has mapped: the game keeps reading the pack it mapped.
    const std::string big(128 * 1024, 'z');
    tree.Write("src/b.txt", big);
    ASSERT_EQ(run(tool + " " + tree.Path("src") + " " + pack), 0);
    // Mounting again under the same label maps the repacked file with the 128 KiB b.txt. That
    // member is then held open while the tool packs a folder that no longer contains it, and the
    // read must still return every byte.
    ASSERT_TRUE(MountPackFileAt(T(pack), T(pack)));
    TFile open;
    ASSERT_TRUE(open.Open(T("b.txt"), kFileRead));
    std::remove(tree.Path("src/b.txt").c_str());
    ASSERT_EQ(run(tool + " " + tree.Path("src") + " " + pack), 0);
    std::string read(big.size(), '\0');
    EXPECT_EQ(open.Read(read.data(), static_cast<int>(read.size())), static_cast<int>(big.size()));
    EXPECT_TRUE(read == big);
    ClearFileIndex();
}

}  // namespace
}  // namespace KS50
