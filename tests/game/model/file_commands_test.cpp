// The script file commands: handle numbers, files of the virtual file system, the three kinds
// of text sink, and names that try to write outside the user folder.
#include "game/model/file_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/files/file.h"
#include "core/files/file_index.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "game/model/game_log.h"
#include "tests/core/prefs/temp_folder.h"

namespace {

using KS50::TString;

// The commands registered on the window script, with "user:" in a scratch folder beside a
// folder that must stay untouched.
struct FileCommandsTest : ::testing::Test {
    // Working and asset files resolve to the scratch folder itself and "user:" to its user
    // subfolder, so 'user:a.txt' lands in user/a.txt beside the outside folder.
    FileCommandsTest() {
        std::filesystem::create_directories(folder.File("user/notes"));
        std::filesystem::create_directories(folder.File("outside"));
        KS50::ClearFileIndex();
        KS50::TFileSystemRoots roots;
        roots.working = folder.Path().c_str();
        roots.assets = folder.Path().c_str();
        roots.user = folder.File("user").c_str();
        KS50::SetFileSystemRoots(roots);
        windows.SetScript(std::make_unique<KS50::TWindowScript>());
        script = windows.GetScript();
        register_file_commands(*script);
        // The hook captures this fixture, so the destructor has to take it out before lines is
        // destroyed.
        game_log_console_set([this](const TString& line, int) { lines.emplace_back(line.CStr()); });
    }
    ~FileCommandsTest() override {
        // Open handles live outside the fixture; closing them all lets the next test count from 1
        // again.
        file_commands_close_all();
        game_log_console_set(nullptr);
        KS50::ClearFileIndex();
        KS50::SetFileSystemRoots(KS50::TFileSystemRoots());
    }

    // The result passes through the Lua global r, which keeps its value, so a script run
    // afterwards can use r as the handle just opened.
    int Number(const std::string& expression) {
        script->DoLuaString(("r = " + expression).c_str());
        return static_cast<int>(script->GetGlobalNumber("r"));
    }
    // Names are relative to the scratch folder, not to "user:". A file that does not exist reads
    // as an empty string.
    std::string Read(const std::string& name) const {
        std::ifstream in(folder.File(name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    size_t Count(const std::string& prefix) const {
        size_t n = 0;
        for (const std::string& line : lines) {
            // Searching backwards from position 0 can only match at the start of the line, so this
            // is a prefix test.
            n += line.rfind(prefix, 0) == 0 ? 1 : 0;
        }
        return n;
    }

    KS50::test::TTempFolder folder;
    KS50::TWindowManager windows;
    KS50::TScript* script = nullptr;
    std::vector<std::string> lines;
};

TEST_F(FileCommandsTest, HandlesCountFromOneAndClosedOnesComeBackFirst) {
    EXPECT_EQ(Number("file_open('user:a.txt', false)"), 1);
    EXPECT_EQ(Number("file_open('user:b.txt', false)"), 2);
    // Handle 2 stays open on purpose: only number 1 is free for the next open.
    script->DoLuaString(
        "file_write(1, 'first') file_write(1, '') file_write(2, 'x') file_close(1)");
    EXPECT_EQ(Read("user/a.txt"), "first");
    EXPECT_EQ(Number("file_open('user:c.txt', false)"), 1);
    // A file that cannot be opened takes no number.
    EXPECT_EQ(Number("file_open('user:nothing.txt', true)"), -1);
    // Numbers 1 (c.txt) and 2 (b.txt) are in use, and the failed open before this did not use up
    // 3.
    EXPECT_EQ(Number("file_open('user:d.txt', false)"), 3);
    // Handles not open do nothing.
    script->DoLuaString("file_write(9, 'y') file_close(9) fh_write(9, 'y') fh_close(9)");

    EXPECT_EQ(Number("fh_open('user:t.txt', 'tfile')"), 1);  // a table of its own
    script->DoLuaString("fh_write(1, 'framework') fh_close(1)");
    EXPECT_EQ(Read("user/t.txt"), "framework");
    // The four backslashes become two in the Lua source and one in the name, which then works as a
    // folder separator. A 'file' name without a prefix is taken relative to the user folder.
    EXPECT_EQ(Number("fh_open('notes\\\\day.txt', 'file')"), 1);
    script->DoLuaString("fh_write(1, 'plain') fh_close(1)");
    EXPECT_EQ(Read("user/notes/day.txt"), "plain");
}

// Both kinds used here, '' and 'memory', collect text and store it on closing in the global named
// by the first argument.
TEST_F(FileCommandsTest, AMemorySinkBecomesALuaGlobalWhenClosed) {
    const int handle = Number("fh_open('report', '')");
    script->DoLuaString(("fh_write(" + std::to_string(handle) +
                         ", 'one\\n') fh_write(r, 'two \"quoted\"\\n') fh_close(r)")
                            .c_str());
    EXPECT_EQ(script->GetGlobalString("report"), "one\ntwo \"quoted\"\n");

    // At most 16 MiB: later writes are dropped with one log line.
    script->DoLuaString(
        "local h = fh_open('big', 'memory') local mb = string.rep('x', 1048576)"
        " for i = 1, 17 do fh_write(h, mb) end fh_close(h)");
    // Sixteen writes of 1048576 bytes fill the sink to 16777216 exactly; the seventeenth is the
    // one dropped.
    EXPECT_EQ(script->GetGlobalString("big").ByteLength(), kScriptSinkLimit);
    EXPECT_EQ(Count("script: The text 'big' is full"), 1u);
}

TEST_F(FileCommandsTest, PlainFileNamesOutsideTheUserFolderWriteNothing) {
    // The two links make names that look local, away/linked.txt and kept.txt, lead out of the user
    // folder, so checking the text of a name alone would not stop them.
    std::filesystem::create_directory_symlink(folder.File("outside"), folder.File("user/away"));
    std::ofstream(folder.File("outside/kept.txt")) << "kept";
    std::filesystem::create_symlink(folder.File("outside/kept.txt"), folder.File("user/kept.txt"));
    const std::string absolute = folder.File("outside/abs.txt");
    // The folder notes exists and a does not, so climbing out with ".." is tried through both. The
    // last two names stay inside but name no file that could be written: an empty one and a
    // folder.
    const std::vector<std::string> refused = {absolute,
                                              "../outside/up.txt",
                                              "a/../../outside/x.txt",
                                              "notes/../../outside/y.txt",
                                              "c:/x.txt",
                                              "C:\\\\x.txt",
                                              "user:x.txt",
                                              "away/linked.txt",
                                              "kept.txt",
                                              "",
                                              "notes"};
    for (const std::string& name : refused) {
        const int handle = Number("fh_open('" + name + "', 'file')");
        EXPECT_GT(handle, 0) << name;  // a handle all the same, writing nowhere
        script->DoLuaString(("fh_write(r, 'escaped') fh_close(r)"));
    }
    // Read by its real path, so a write through the link of the same name would show here.
    EXPECT_EQ(Read("outside/kept.txt"), "kept");
    size_t outside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.File("outside"))) {
        outside += entry.path().filename() != "kept.txt" ? 1 : 0;
    }
    EXPECT_EQ(outside, 0u);
    EXPECT_FALSE(std::filesystem::exists(folder.File("x.txt")));
    // At least ten of the eleven names must log the refusal; one may be turned away without this
    // line.
    EXPECT_GE(Count("files: Refused to write"), refused.size() - 1) << lines.size();
}

// A run that stores nothing: the scripts' writes of the disk, by every command that writes one,
// leave the user folder as it was (a file there keeps its bytes), while their handles work as
// before and files are still read; a memory sink is no file and still sets its global.
TEST_F(FileCommandsTest, ARunThatStoresNothingWritesNoFileOfTheDisk) {
    std::ofstream(folder.File("user/kept.txt")) << "kept";
    // The hold is global and the fixture does not lift it, so the test must reach the call that
    // turns it off: keep to EXPECT in between, as a failed ASSERT would leave the hold on for
    // later tests.
    KS50::HoldStoredFiles(true);
    const int kept = Number("file_open('user:kept.txt', false)");
    const int fresh = Number("file_open('user:fresh.txt', false)");
    EXPECT_GT(kept, 0);
    EXPECT_GT(fresh, 0);
    script->DoLuaString(("file_write(" + std::to_string(kept) + ", 'over') file_write(" +
                         std::to_string(fresh) + ", 'new') file_close(" + std::to_string(kept) +
                         ") file_close(" + std::to_string(fresh) + ")")
                            .c_str());
    // One new plain file, one that exists already and one 'tfile': each still gets a working
    // handle.
    for (const char* opened : {"fh_open('notes\\\\day.txt', 'file')", "fh_open('kept.txt', 'file')",
                               "fh_open('user:t.txt', 'tfile')"}) {
        EXPECT_GT(Number(opened), 0) << opened;
        script->DoLuaString("fh_write(r, 'unsaved') fh_close(r)");
    }
    const int report = Number("fh_open('report', '')");
    script->DoLuaString(("fh_write(" + std::to_string(report) + ", 'in memory') fh_close(" +
                         std::to_string(report) + ")")
                            .c_str());
    const int read = Number("file_open('user:kept.txt', true)");
    KS50::HoldStoredFiles(false);
    EXPECT_GT(read, 0) << "a file is still read";
    EXPECT_EQ(script->GetGlobalString("report"), "in memory");
    EXPECT_EQ(Read("user/kept.txt"), "kept");
    // Folder iteration has no fixed order, hence the sort. The folder notes comes from the
    // constructor, and no day.txt may appear below it.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.File("user"))) {
        files.push_back(entry.path().lexically_relative(folder.File("user")).string());
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"kept.txt", "notes"}));
    // Two file_open calls for writing and three fh_open calls on files make five; the memory sink
    // and the open for reading add none.
    EXPECT_EQ(Count("files: Not written, as nothing of this run is stored"), 5u);
}

}  // namespace
