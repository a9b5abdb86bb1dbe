/*
 * Checks where the user data, desktop and shared data folders are found, when they are created,
 * and how paths are resolved and folders made. The fixture gives each of its tests a fresh home
 * under /tmp and clears the XDG variables, so a test starts from the defaults and adds only the
 * setting it is about. The lookup depends on process-wide state, namely the environment and the
 * shared folder candidate, and both are put back after each fixture test. One test forks, because
 * root's rights would hide the refusal it looks for.
 */
#include "port/shell/special_folders.h"

#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/scoped_environment.h"

namespace port {
namespace shell {
namespace {

namespace fs = std::filesystem;

// Follows links, and gives false for a missing path as well as for one that is not a folder.
bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A private home folder with the XDG variables cleared; everything is put back afterwards.
class SpecialFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ks50_folders_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        home_ = root_ + "/home";
        ASSERT_EQ(mkdir(home_.c_str(), 0700), 0);
        // These would take precedence over the places under HOME, so a value from the developer's
        // session would change the results.
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DESKTOP_DIR"}) {
            env_.Unset(name);
        }
        env_.Set("HOME", home_);
        SetSharedDataCandidate("");
    }
    void TearDown() override {
        // The candidate is not an environment variable, so env_ does not restore it.
        SetSharedDataCandidate("/var/games");
        fs::remove_all(root_);
    }
    // Writes under .config because XDG_CONFIG_HOME is unset here. The stream truncates the file,
    // so each call replaces the text of the one before.
    void WriteUserDirs(const std::string& text) {
        fs::create_directories(home_ + "/.config");
        std::ofstream(home_ + "/.config/user-dirs.dirs") << text;
    }

    std::string root_;
    std::string home_;
    // Every variable a test sets is one of these, put back when the fixture goes.
    ks50_testing::TScopedEnvironment env_;
};

TEST_F(SpecialFoldersTest, UserDataDefaultsUnderHomeAndIsCreated) {
    // With false the path is only worked out. With true the missing parent .local is created along
    // with the folder itself.
    std::string folder = GetSpecialFolder(SpecialFolder::UserData, false);
    EXPECT_EQ(folder, home_ + "/.local/share");
    EXPECT_FALSE(IsFolder(folder));
    EXPECT_EQ(GetSpecialFolder(SpecialFolder::UserData, true), folder);
    EXPECT_TRUE(IsFolder(folder));
}

TEST_F(SpecialFoldersTest, UserDataFollowsXdgDataHomeButIgnoresRelativeValues) {
    // The slash at the end is dropped from the result.
    setenv("XDG_DATA_HOME", (root_ + "/data/").c_str(), 1);
    EXPECT_EQ(GetSpecialFolder(SpecialFolder::UserData, true), root_ + "/data");
    EXPECT_TRUE(IsFolder(root_ + "/data"));
    setenv("XDG_DATA_HOME", "relative/data", 1);
    EXPECT_EQ(GetSpecialFolder(SpecialFolder::UserData, false), home_ + "/.local/share");
}

TEST_F(SpecialFoldersTest, DesktopLookupOrder) {
    // The three steps go from the weakest source to the strongest: the default, then the user-dirs
    // file, then the environment variable, which wins while the file is still in place.
    EXPECT_EQ(GetSpecialFolder(SpecialFolder::Desktop, false), home_ + "/Desktop");

    WriteUserDirs(
        "# written by xdg-user-dirs-update\n"
        "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
        "XDG_DESKTOP_DIR=\"$HOME/Schreib tisch\"\n");
    EXPECT_EQ(GetSpecialFolder(SpecialFolder::Desktop, true), home_ + "/Schreib tisch");
    EXPECT_TRUE(IsFolder(home_ + "/Schreib tisch"));

    setenv("XDG_DESKTOP_DIR", (root_ + "/desk").c_str(), 1);
    EXPECT_EQ(GetSpecialFolder(SpecialFolder::Desktop, false), root_ + "/desk");
}

TEST_F(SpecialFoldersTest, UserDirsLinesThatAreNotPathsAreIgnored) {
    struct Case {
        const char* line;
        std::string expected;
    };
    // $HOME counts only as a whole name, so $HOMEX is not expanded, and a longer key such as
    // XDG_DESKTOP_DIR_OTHER does not match. A refused line leads to the default, as if the file
    // had no entry; in an accepted one, \" becomes a plain quote.
    const Case cases[] = {
        {"XDG_DESKTOP_DIR=\"relative\"\n", home_ + "/Desktop"},
        {"XDG_DESKTOP_DIR=\"$HOMEX/d\"\n", home_ + "/Desktop"},
        {"XDG_DESKTOP_DIR=\"$HOME/unclosed\n", home_ + "/Desktop"},
        {"XDG_DESKTOP_DIR_OTHER=\"/elsewhere\"\n", home_ + "/Desktop"},
        {"XDG_DESKTOP_DIR=\"/abs/with \\\"quote\\\"\"\n", "/abs/with \"quote\""},
        {"XDG_DESKTOP_DIR=\"$HOME\"\n", home_},
    };
    for (const Case& c : cases) {
        WriteUserDirs(c.line);
        EXPECT_EQ(GetSpecialFolder(SpecialFolder::Desktop, false), c.expected) << c.line;
    }
}

TEST_F(SpecialFoldersTest, CommonDataPrefersAWritableSharedFolder) {
    std::string shared = root_ + "/shared";
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    SetSharedDataCandidate(shared);
    EXPECT_EQ(GetSpecialFolder(SpecialFolder::CommonData, true), shared);

    // Missing: never created, the user's own common folder serves instead.
    SetSharedDataCandidate(root_ + "/missing");
    std::string fallback = GetSpecialFolder(SpecialFolder::CommonData, true);
    EXPECT_EQ(fallback, home_ + "/.local/share/common");
    EXPECT_TRUE(IsFolder(fallback));
    EXPECT_FALSE(IsFolder(root_ + "/missing"));
    // The fallback must stay apart from the user's own data folder, or common and personal files
    // would mix.
    EXPECT_NE(fallback, GetSpecialFolder(SpecialFolder::UserData, false));
}

TEST_F(SpecialFoldersTest, CommonDataSkipsASharedFolderItCannotWrite) {
    const std::string shared = root_ + "/readonly";
    ASSERT_EQ(mkdir(shared.c_str(), 0555), 0);
    const std::string fallback = home_ + "/.local/share/common";
    if (geteuid() != 0) {
        SetSharedDataCandidate(shared);
        EXPECT_EQ(GetSpecialFolder(SpecialFolder::CommonData, false), fallback);
        return;
    }
    // Root may write into any folder, so the choice is made in a child that has given up root
    // for "nobody". A shared folder open to all shows that the child can see the folders at
    // all, and that the read-only one is refused for its rights alone.
    const std::string open = root_ + "/open";
    ASSERT_EQ(mkdir(open.c_str(), 0777), 0);
    // mkdir's mode is cut by the umask, for example 0777 to 0755 under 022, so the rights for
    // others have to be set again.
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    // mkdtemp and SetUp made these two folders 0700, and "nobody" could not even pass through them
    // to reach the folders inside.
    ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
    ASSERT_EQ(chmod(home_.c_str(), 0755), 0);
    const passwd* nobody = getpwnam("nobody");
    const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
    const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The user goes last: after setuid the process no longer has the right to change its
        // groups.
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) {
            _exit(8);
        }
        // Each failed check sets its own bit, 1 or 2, so the exit code tells the parent which one
        // failed (3 for both) and cannot be confused with the 8 above.
        int wrong = 0;
        SetSharedDataCandidate(open);
        wrong |= GetSpecialFolder(SpecialFolder::CommonData, false) == open ? 0 : 1;
        SetSharedDataCandidate(shared);
        // Asks without creation, since the home folder belongs to root and the child could not
        // make the fallback in it.
        wrong |= GetSpecialFolder(SpecialFolder::CommonData, false) == fallback ? 0 : 2;
        // _exit ends the child at once; returning would run TearDown in it and carry on with the
        // test program a second time.
        _exit(wrong);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so this must hold before the bits are read.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    const int wrong = WEXITSTATUS(status);
    EXPECT_NE(wrong, 8) << "the child could not give up root";
    EXPECT_EQ(wrong & 1, 0) << "the folder open to all was not chosen";
    EXPECT_EQ(wrong & 2, 0) << "the read-only folder was chosen";
}

TEST_F(SpecialFoldersTest, RelativeHomeGivesWayToThePasswordDatabase) {
    passwd* entry = getpwuid(getuid());
    // The expected path is built from this entry, so the test has nothing to compare with unless
    // it is absolute.
    if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] != '/') {
        GTEST_SKIP() << "no home folder in the password database";
    }
    setenv("HOME", "not/absolute", 1);
    EXPECT_EQ(GetSpecialFolder(SpecialFolder::UserData, false),
              std::string(entry->pw_dir) + "/.local/share");
}

TEST_F(SpecialFoldersTest, CreationFailureGivesEmpty) {
    // A plain file as the parent makes creation fail even for root, which missing write permission
    // would not. Without creation the path is returned unchecked.
    std::string file = root_ + "/file";
    std::ofstream(file) << "x";
    setenv("XDG_DATA_HOME", (file + "/data").c_str(), 1);
    EXPECT_EQ(GetSpecialFolder(SpecialFolder::UserData, true), "");
    EXPECT_EQ(GetSpecialFolder(SpecialFolder::UserData, false), file + "/data");
}

TEST(FullPathTest, ResolvesStepsByName) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string here = cwd;
    struct Case {
        std::string in;
        std::string out;
    };
    // The steps are resolved on the text alone, so /a/b need not exist. ".." at the root stays
    // there, a slash at the end is kept, and a relative name is put after the working folder.
    const Case cases[] = {
        {"/a/b/../c", "/a/c"},
        {"/a/./b//c", "/a/b/c"},
        {"/..", "/"},
        {"/../../x", "/x"},
        {"/a/b/", "/a/b/"},
        {"/", "/"},
        {"file.txt", here == "/" ? "/file.txt" : here + "/file.txt"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FullPath(c.in), c.out) << c.in;
    }
}

TEST(MakeFolderTest, CreatesOnceAndReportsExisting) {
    char pattern[] = "/tmp/ks50_mkdir_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string sub = std::string(pattern) + "/sub";
    EXPECT_TRUE(MakeFolder(sub));
    // False means that this call made no folder, whether it exists already or, as below, its
    // parent is missing.
    EXPECT_FALSE(MakeFolder(sub));
    EXPECT_TRUE(IsFolder(sub));
    EXPECT_FALSE(MakeFolder(std::string(pattern) + "/no/such/parent"));
    fs::remove_all(pattern);
}

}  // namespace
}  // namespace shell
}  // namespace port
