// Rewriting a file whole: the new content replaces the old at once, nothing is left beside it,
// and a full disk or a kill at any moment leaves the old content or the new one, whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/files/file.h"
#include "core/files/file_index.h"
#include "core/files/storage_faults.h"
#include "tests/core/files/file_roots.h"
#include "tests/core/files/temp_tree.h"
#include "tests/core/prefs/killed_writer.h"
#include "tests/hang_bound.h"

namespace KS50 {
namespace {

namespace fs = std::filesystem;
using testing_files::TTempTree;

// Version n of a table: big enough to take many writes of the disk's pages, every byte telling
// its version, and the version at both ends so that a cut or a mix shows.
std::string Table(int n) {
    const std::string tag = "<" + std::to_string(n) + ">";
    std::string text = tag;
    while (text.size() < 200000) {
        text += char('a' + n % 26);
    }
    return text + tag;
}

// The version a whole table holds; -1 for anything else (missing, cut, mixed).
int VersionOf(const std::string& text) {
    if (text.size() < 3 || text[0] != '<') {
        return -1;
    }
    const size_t end = text.find('>');
    if (end == std::string::npos) {
        return -1;
    }
    const int n = std::stoi(text.substr(1, end - 1));
    return text == Table(n) ? n : -1;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Nothing but the file itself in the folder: no temporary file stays behind.
int FilesIn(const fs::path& folder) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        (void)entry;
        ++count;
    }
    return count;
}

class FileRewriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearFileIndex();
        testing_files::RootFilesIn(tree_.Root());
    }
    void TearDown() override {
        HoldStoredFiles(false);
        SetStorageFault("");
        SetFileSystemRoots(TFileSystemRoots());
        ClearFileIndex();
    }
    fs::path File() const { return fs::path(tree_.Root()) / "table.dat"; }

    TTempTree tree_;
};

TEST_F(FileRewriteTest, TheNewContentReplacesTheOldAndJoinsTheIndex) {
    ASSERT_TRUE(FileRewrite("user:table.dat", TString("first")));
    EXPECT_TRUE(FileExists("user:table.dat"));
    ASSERT_TRUE(FileRewrite("user:table.dat", TString("second, longer")));
    ASSERT_TRUE(FileRewrite("user:sub/folder/table.dat", TString("")));
    EXPECT_EQ(ReadFile(File()), "second, longer");
    EXPECT_TRUE(fs::exists(fs::path(tree_.Root()) / "sub/folder/table.dat"));
    EXPECT_EQ(FilesIn(tree_.Root()), 2);  // the file and the folder made for the other
}

// A name written once is kept in the index with its folder; when the user folder moves (a test,
// or a program that changes its data folder), the same name must reach the new folder.
// A run that stores nothing: every file stays as stored, rewritten or removed, each answered as
// done so that no writer tells a refusal; released, files are written and removed again.
TEST_F(FileRewriteTest, HeldStoredFilesAreNeitherWrittenNorRemovedUntilReleased) {
    ASSERT_TRUE(FileRewrite("user:table.dat", TString("stored")));
    HoldStoredFiles(true);
    int error = -1;
    EXPECT_TRUE(FileRewrite("user:table.dat", TString("of the run"), &error));
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(FileRewrite("user:new.dat", TString("of the run")));
    EXPECT_TRUE(FileDelete("user:table.dat"));
    EXPECT_EQ(ReadFile(File()), "stored");
    EXPECT_FALSE(fs::exists(fs::path(tree_.Root()) / "new.dat"));
    EXPECT_EQ(FilesIn(tree_.Root()), 1);
    HoldStoredFiles(false);
    ASSERT_TRUE(FileRewrite("user:table.dat", TString("later")));
    EXPECT_EQ(ReadFile(File()), "later");
    EXPECT_TRUE(FileDelete("user:table.dat"));
    EXPECT_FALSE(fs::exists(File()));
}

TEST_F(FileRewriteTest, AfterTheUserFolderMovesTheNameReachesTheNewFolder) {
    ASSERT_TRUE(FileRewrite("user:table.dat", TString("old folder")));
    TTempTree moved;
    testing_files::RootFilesIn(moved.Root());
    ASSERT_TRUE(FileRewrite("user:table.dat", TString("new folder")));
    EXPECT_EQ(ReadFile(fs::path(moved.Root()) / "table.dat"), "new folder");
    EXPECT_EQ(ReadFile(File()), "old folder");
}

// A named pipe in a stored file's place would hold an open for reading until somebody writes
// into it, and the start with it. It is no stored data: reading finds nothing at once, and a
// rewrite puts the file in its place and says so. In a child process, which a wait would hold.
TEST_F(FileRewriteTest, ANamedPipeInTheFilesPlaceIsNeverWaitedOnAndTheRewriteReplacesIt) {
    ASSERT_EQ(mkfifo(File().c_str(), 0600), 0);
    const fs::path told = fs::path(tree_.Root()) / "told.txt";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int errors = open(told.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(errors, STDERR_FILENO);
        TFile file;
        if (file.Open("user:table.dat", kFileRead)) {
            _exit(2);
        }
        _exit(FileRewrite("user:table.dat", TString("stored")) ? 0 : 3);
    }
    int status = 0;
    if (!ks50_testing::WaitUntil([&] { return waitpid(child, &status, WNOHANG) == child; })) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        FAIL() << "the child waited on the pipe";
    }
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: the pipe opened as a file; 3: the rewrite failed";
    EXPECT_EQ(ReadFile(File()), "stored");
    EXPECT_NE(ReadFile(told).find(File().string() +
                                  " was a named pipe, not a file: the file was written in its "
                                  "place\n"),
              std::string::npos)
        << ReadFile(told);
}

// A rewrite with the content the file already holds leaves the file as it is: no new file
// takes its place, so nothing is written (even a full disk does not stop it).
TEST_F(FileRewriteTest, TheSameContentAgainLeavesTheFileInPlace) {
    ASSERT_TRUE(FileRewrite("user:table.dat", TString("same")));
    struct stat before {};
    ASSERT_EQ(stat(File().c_str(), &before), 0);
    SetStorageFault("full:1");
    EXPECT_TRUE(FileRewrite("user:table.dat", TString("same")));
    SetStorageFault("");
    struct stat after {};
    ASSERT_EQ(stat(File().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(ReadFile(File()), "same");

    // Another content of the same length, or a longer one, replaces the file (a freed inode
    // number may come back, so each is compared with the one just before).
    ino_t current = after.st_ino;
    for (const char* text : {"diff", "same, longer"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(FileRewrite("user:table.dat", TString(text)));
        EXPECT_EQ(ReadFile(File()), text);
        struct stat replaced {};
        ASSERT_EQ(stat(File().c_str(), &replaced), 0);
        EXPECT_NE(replaced.st_ino, current);
        current = replaced.st_ino;
    }
    EXPECT_EQ(FilesIn(tree_.Root()), 1);
}

TEST_F(FileRewriteTest, AFullDiskLeavesTheOldFile) {
    ASSERT_TRUE(FileRewrite("user:table.dat", TString("old")));
    for (const char* fault : {"full:1", "full:2"}) {  // the data, then the rename
        SCOPED_TRACE(fault);
        SetStorageFault(fault);
        EXPECT_FALSE(FileRewrite("user:table.dat", TString(Table(3).c_str())));
        EXPECT_EQ(ReadFile(File()), "old");
        EXPECT_EQ(FilesIn(tree_.Root()), 1);
    }
}

// A refusal gives the reason of its own failed step, whatever the error number held before; a
// rewrite that reached no disk step has none to give.
TEST_F(FileRewriteTest, ARefusalGivesTheReasonOfItsOwnStep) {
    for (const char* fault : {"full:1", "full:2"}) {  // the data, then the rename
        SCOPED_TRACE(fault);
        SetStorageFault(fault);
        errno = EACCES;
        int error = -1;
        EXPECT_FALSE(FileRewrite("user:table.dat", TString("new"), &error));
        EXPECT_EQ(error, ENOSPC);
    }
    SetStorageFault("");
    errno = ENOSPC;
    int error = -1;
    EXPECT_FALSE(FileRewrite("user:table.dat", "bytes", -1, &error));
    EXPECT_EQ(error, 0);
    error = -1;
    EXPECT_TRUE(FileRewrite("user:table.dat", TString("new"), &error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(FilesIn(tree_.Root()), 1);
}

// What killed rewrites left beside a file goes with the processes that made them: a copy named
// after a process that has gone, and nothing else (a live process's copy, another file's, a
// name of another form, a folder).
TEST_F(FileRewriteTest, TheLeftoversOfGoneProcessesAreRemoved) {
    long gone = 0;  // no process has an id of pid_max or above
    std::ifstream("/proc/sys/kernel/pid_max") >> gone;
    ASSERT_GT(gone, 0);
    const fs::path root = tree_.Root();
    const std::string dead = std::to_string(gone);
    const std::vector<std::string> removed = {".table.dat." + dead + ".0.tmp",
                                              ".table.dat." + dead + ".17.tmp"};
    const std::vector<std::string> kept = {
        "table.dat",
        ".table.dat." + std::to_string(getpid()) + ".0.tmp",
        ".table.dat." + std::to_string(getppid()) + ".2.tmp",
        ".other.dat." + dead + ".0.tmp",
        "table.dat." + dead + ".0.tmp",
        ".table.dat." + dead + ".tmp",
        ".table.dat." + dead + ".0.tmp~",
        ".table.dat.+" + dead + ".0.tmp",
        ".table.dat." + dead + "0000000000.0.tmp",
    };
    for (const auto* names : {&removed, &kept}) {
        for (const std::string& name : *names) {
            std::ofstream(root / name) << "left";
        }
    }
    fs::create_directory(root / (".table.dat." + dead + ".1.tmp"));
    EXPECT_EQ(RemoveLeftoversBeside("user:table.dat"), 2);
    for (const std::string& name : removed) {
        EXPECT_FALSE(fs::exists(root / name)) << name;
    }
    for (const std::string& name : kept) {
        EXPECT_TRUE(fs::exists(root / name)) << name;
    }
    EXPECT_TRUE(fs::is_directory(root / (".table.dat." + dead + ".1.tmp")));
}

// The writer rewrites versions 1, 2, 3 and so on, reporting each; the hook kills it at its
// Nth write, for every N over several rewrites. After each kill the file holds a whole table,
// no older than the last one reported.
TEST_F(FileRewriteTest, AKillAtEveryWriteLeavesTheOldTableOrTheNewOne) {
    const TString name = "user:table.dat";
    for (int n = 1; n <= 12; ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(FileRewrite(name, TString(Table(0).c_str())));
        const int last = test::KillWriterAtWrite(n, [&](const test::TReportCommit& done) {
            for (int version = 1; version < 100; ++version) {
                if (!FileRewrite(name, TString(Table(version).c_str()))) {
                    return;
                }
                done(version);
            }
        });
        ASSERT_GE(last, 0) << "the writer was not killed";
        const int found = VersionOf(ReadFile(File()));
        EXPECT_GE(found, last);
        EXPECT_LE(found, last + 1);
        // What a killed writer leaves beside it is only ever its own temporary file.
        for (const auto& entry : fs::directory_iterator(tree_.Root())) {
            if (entry.path() != File()) {
                fs::remove(entry.path());
            }
        }
    }
}

// The same at moments nobody chose: the writer is killed after a few reported rewrites and a
// random pause; whatever the moment, the table is whole.
TEST_F(FileRewriteTest, AKillAtAnyMomentLeavesAWholeTable) {
    const TString name = "user:table.dat";
    std::mt19937 random(11);
    for (int run = 0; run < 30; ++run) {
        SCOPED_TRACE(run);
        const int wanted = int(random() % 3);
        const int reported = test::KillWriterAfter(wanted, [&](const test::TReportCommit& done) {
            for (int version = 0;; ++version) {
                if (!FileRewrite(name, TString(Table(version).c_str()))) {
                    return;
                }
                done(version);
                if (version >= wanted) {
                    usleep(useconds_t(random() % 2000));
                }
            }
        });
        ASSERT_GE(reported, wanted);
        EXPECT_GE(VersionOf(ReadFile(File())), reported);
    }
}

}  // namespace
}  // namespace KS50
