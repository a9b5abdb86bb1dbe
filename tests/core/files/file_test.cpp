/*
 * Checks opening, reading, writing, seeking and pushing back a byte, partly through a TFile handle
 * and partly on the disk, buffer and memory data classes directly. The fixture's Name writes a
 * real file and returns a "::" name, which resolves against the working folder that SetUp points
 * at the temporary tree. Several tests use the File functions instead, which take the TFile
 * pointer that FileOpen returns and FileClose ends. End of file and pushback behave differently
 * between the kinds of file, so their expectations are not interchangeable.
 */
#include "core/files/file.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/disk_file_data.h"
#include "core/files/file_index.h"
#include "core/files/memory_file.h"
#include "core/files/string_file_data.h"
#include "tests/core/files/temp_tree.h"

namespace KS50 {
namespace {

using testing_files::TTempTree;

// Each test opens plain "::" names inside its own temporary working folder.
class FileTest : public ::testing::Test {
protected:
    // The index, the hidden names and the roots are shared by the whole process, so whatever an
    // earlier test left is dropped before this test's folder becomes the working folder.
    void SetUp() override {
        ClearFileIndex();
        ClearHiddenNames();
        TFileSystemRoots roots;
        roots.working = TString(tree_.Root().c_str());
        SetFileSystemRoots(roots);
    }
    void TearDown() override {
        // tree_ is destroyed only after TearDown, so the roots stop naming its folder while the
        // folder is still there.
        SetFileSystemRoots(TFileSystemRoots());
        ClearFileIndex();
    }
    // Writes the file first, so the returned name can be opened at once: "u.txt" gives "::u.txt".
    // Calling it again with the same relative name replaces the content, which the FileGets cases
    // rely on.
    std::string Name(const std::string& relative, const std::string& bytes) {
        tree_.Write(relative, bytes);
        return "::" + relative;
    }

    TTempTree tree_;
};

// A handle that was never opened gives fixed answers: position -1, size 0, end of file true, and 0
// bytes moved. A failed Open must leave it in that same closed state.
TEST_F(FileTest, ClosedHandleAnswersQuietly) {
    TFile file;
    char buffer[4];
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.GetSize(), 0);
    EXPECT_TRUE(file.IsEof());
    EXPECT_EQ(file.Read(buffer, 4), 0);
    EXPECT_EQ(file.Write("x", 1), 0);
    EXPECT_EQ(file.GetMemory(), nullptr);
    EXPECT_EQ(file.WriteString(TString("abc")), 0);
    // These two calls return nothing to check; the test is that they do no harm on a closed
    // handle.
    file.Seek(1, kSeekStart);
    file.Unget();
    EXPECT_FALSE(file.Open(TString("::missing.txt"), kFileRead));
    EXPECT_FALSE(file.IsOpen());
    FileClose(nullptr);
}

// Reading five bytes takes 'a' to 'e' and leaves the position at 5. The first Unget goes back to
// 4, the second has nothing left to give back, and so the next byte read is 'e' again.
TEST_F(FileTest, UngetStepsBackOverTheLastByteReadOnly) {
    TFile file;
    ASSERT_TRUE(file.Open(TString(Name("u.txt", "abcdefgh").c_str()), kFileRead));
    file.Unget();  // nothing read yet
    EXPECT_EQ(file.Tell(), 0);
    char buffer[8] = {};
    ASSERT_EQ(file.Read(buffer, 5), 5);
    file.Unget();
    EXPECT_EQ(file.Tell(), 4);
    file.Unget();  // only one byte is remembered
    EXPECT_EQ(file.Tell(), 4);
    EXPECT_EQ(FileGetChar(&file), 'e');
}

TEST_F(FileTest, UngetAfterSeekPushesNoStaleByte) {
    TFile file;
    ASSERT_TRUE(file.Open(TString(Name("s.txt", "abcdefgh").c_str()), kFileRead));
    char buffer[3];
    ASSERT_EQ(file.Read(buffer, 3), 3);  // remembers 'c'
    // The seek must forget the remembered 'c'. Otherwise Unget would step back from 6 or hand out
    // 'c' where 'g' is due.
    file.Seek(6, kSeekStart);
    file.Unget();
    EXPECT_EQ(file.Tell(), 6);
    EXPECT_EQ(FileGetChar(&file), 'g');
    FileUngetChar(&file);
    EXPECT_EQ(FileGetChar(&file), 'g');
}

// On ten bytes the steps give 4, then 4 + 2 = 6, then 10 - 3 = 7. Going back 100 from 7 stops at 0
// and does not fail or turn negative.
TEST_F(FileTest, SeekOriginsAreTheFrameworksOwn) {
    TFile file;
    ASSERT_TRUE(file.Open(TString(Name("o.txt", "0123456789").c_str()), kFileRead));
    EXPECT_EQ(file.GetSize(), 10);
    file.Seek(4, kSeekStart);
    EXPECT_EQ(file.Tell(), 4);
    file.Seek(2, kSeekCurrent);
    EXPECT_EQ(file.Tell(), 6);
    file.Seek(-3, kSeekEnd);
    EXPECT_EQ(file.Tell(), 7);
    file.Seek(-100, kSeekCurrent);  // never before the first byte
    EXPECT_EQ(file.Tell(), 0);
    EXPECT_EQ(file.GetSize(), 10);
    EXPECT_EQ(file.Tell(), 0);  // GetSize leaves the position alone
}

TEST_F(FileTest, EndOfFileIsSetOnlyByAReadThatHitsTheEnd) {
    TFile file;
    ASSERT_TRUE(file.Open(TString(Name("e.txt", "abc").c_str()), kFileRead));
    char buffer[8];
    // Reading exactly the three bytes there are puts the position at the end without setting the
    // flag; only the next read, which finds nothing, sets it.
    EXPECT_EQ(file.Read(buffer, 3), 3);
    EXPECT_FALSE(file.IsEof());
    EXPECT_EQ(FileGetChar(&file), -1);
    EXPECT_TRUE(file.IsEof());
    EXPECT_EQ(FileGetChar(&file), -1);
}

TEST_F(FileTest, OpenModes) {
    // Update needs an existing file; write creates one (and its folders, inside a data folder).
    TFile file;
    EXPECT_FALSE(file.Open(TString("::none.txt"), kFileUpdate));
    TDiskFileData disk;
    EXPECT_FALSE(disk.Open(TString(tree_.Path("none.txt").c_str()), kFileUpdate));
    // TDiskFileData is given real paths here, not "::" names. The three modes build on one file:
    // write makes "hello", append makes "hello!", and update overwrites byte 0 without cutting the
    // rest, giving "Jello!".
    ASSERT_TRUE(disk.Open(TString(tree_.Path("new.txt").c_str()), kFileWrite));
    EXPECT_EQ(disk.Write("hello", 5), 5);
    disk.Close();
    ASSERT_TRUE(disk.Open(TString(tree_.Path("new.txt").c_str()), kFileAppend));
    EXPECT_EQ(disk.Write("!", 1), 1);
    disk.Close();
    ASSERT_TRUE(disk.Open(TString(tree_.Path("new.txt").c_str()), kFileUpdate));
    disk.Seek(0, kSeekStart);
    EXPECT_EQ(disk.Write("J", 1), 1);
    disk.Close();
    EXPECT_EQ(tree_.Read("new.txt"), "Jello!");
    EXPECT_FALSE(disk.Open(TString(tree_.Root().c_str()), kFileRead));  // a folder is no file
    EXPECT_FALSE(disk.Open(TString(), kFileRead));
}

// The size is what FileGets is told, terminator included, so it must not exceed the 64-byte buffer
// of the loop below.
struct TGetsCase {
    const char* content;
    int size;
    std::vector<std::string> lines;  // every non-null result, in order; then null
};

TEST_F(FileTest, FileGetsReadsLines) {
    const TGetsCase cases[] = {
        {"ab\r\ncd", 64, {"ab\n", "cd"}},  // the last line needs no line end
        {"ab\ncd\n", 64, {"ab\n", "cd\n"}},
        {"a\rb\n", 64, {"a\rb\n"}},  // a lone CR stays in the line
        {"ab\r", 64, {"ab\r"}},
        {"abcdef", 4, {"abc", "def"}},  // size - 1 bytes at most
        {"", 64, {}},
    };
    for (const TGetsCase& c : cases) {
        SCOPED_TRACE(c.content);
        TFile* file = FileOpen(TString(Name("g.txt", c.content).c_str()), kFileRead);
        ASSERT_NE(file, nullptr);
        std::vector<std::string> lines;
        char buffer[64];
        // The limit of ten lines ends the loop even if FileGets never returned null. With "abcdef"
        // and size 4 the calls give "abc", "def" and then null.
        while (FileGets(file, buffer, c.size) != nullptr && lines.size() < 10) {
            lines.push_back(buffer);
        }
        EXPECT_EQ(lines, c.lines);
        FileClose(file);
    }
}

// With room for the terminator alone the call still succeeds and consumes nothing, so a loop
// waiting for null would never end at this size.
TEST_F(FileTest, FileGetsWithSizeOneStoresOnlyTheTerminator) {
    TFile* file = FileOpen(TString(Name("one.txt", "xy").c_str()), kFileRead);
    ASSERT_NE(file, nullptr);
    char buffer[4] = {'q', 'q', 'q', 'q'};
    EXPECT_NE(FileGets(file, buffer, 1), nullptr);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(FileTell(file), 0);
    FileClose(file);
}

TEST_F(FileTest, StreamFunctionsForwardToTheHandle) {
    TFile* file = FileOpen(Name("f.bin", "0123456789").c_str(), kFileRead);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(FileError(file));
    FileSeek(file, 2, kSeekStart);
    char buffer[3];
    EXPECT_EQ(FileRead(file, buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "234");
    EXPECT_EQ(FileTell(file), 5);
    EXPECT_FALSE(FileEof(file));
    FileClose(file);
    EXPECT_EQ(FileOpen("::nothing-here", kFileRead), nullptr);
}

// A buffer file has no memory until something is written. Writing "X" at 0 replaces the 'a' and
// leaves the size at 3 and the position at 1, so asking for 8 bytes yields the 2 left and sets end
// of file, which Unget clears again.
TEST_F(FileTest, BufferFileCollectsWrites) {
    TFile file;
    ASSERT_TRUE(file.Open(TString("buffer:"), kFileWrite));
    EXPECT_EQ(file.GetMemory(), nullptr);
    EXPECT_EQ(file.WriteString(TString("abc")), 3);
    file.Seek(0, kSeekStart);
    EXPECT_EQ(file.Write("X", 1), 1);
    EXPECT_EQ(file.GetSize(), 3);
    ASSERT_NE(file.GetMemory(), nullptr);
    EXPECT_EQ(std::memcmp(file.GetMemory(), "Xbc", 3), 0);
    char buffer[8];
    EXPECT_EQ(file.Read(buffer, 8), 2);  // reading is allowed whatever the mode
    EXPECT_TRUE(file.IsEof());
    file.Unget();
    EXPECT_FALSE(file.IsEof());
    EXPECT_EQ(file.Tell(), 2);
}

// The pieces "0," to "999," add up to 20 + 270 + 3600 = 3890 bytes, written in small steps so that
// the buffer has to grow while keeping its earlier content.
TEST_F(FileTest, BufferFileGrowsAcrossManyWrites) {
    TStringFileData data;
    ASSERT_TRUE(data.Open(TString(), kFileWrite));
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        std::string piece = std::to_string(i) + ",";
        ASSERT_EQ(data.Write(piece.data(), static_cast<int>(piece.size())),
                  static_cast<int>(piece.size()));
        expected += piece;
    }
    ASSERT_EQ(data.GetSize(), static_cast<int>(expected.size()));
    EXPECT_EQ(std::string(static_cast<const char*>(data.GetMemory()), expected.size()), expected);
    data.Close();
    EXPECT_TRUE(data.IsEof());
    EXPECT_EQ(data.GetMemory(), nullptr);
}

// Unlike a disk file, a memory file is at its end as soon as the position equals the size. Seeks
// are held between 0 and 10, and Unget simply steps back one, from 3 to 2, even straight after a
// seek. Opening for writing is refused.
TEST_F(FileTest, MemoryFileReachesItsEndWithoutAFailedRead) {
    static const char kBytes[] = "0123456789";
    TMemoryFile memory;
    EXPECT_FALSE(memory.OpenBuffer(kBytes, 10, kFileWrite));
    ASSERT_TRUE(memory.OpenBuffer(kBytes, 10, kFileRead));
    char buffer[16];
    EXPECT_EQ(memory.Read(buffer, 10), 10);
    EXPECT_TRUE(memory.IsEof());
    memory.Seek(5, kSeekEnd);
    EXPECT_EQ(memory.Tell(), 10);
    memory.Seek(-20, kSeekCurrent);
    EXPECT_EQ(memory.Tell(), 0);
    memory.Seek(3, kSeekStart);
    memory.Unget();
    EXPECT_EQ(memory.Tell(), 2);
    EXPECT_EQ(memory.Write("x", 1), 0);
}

TEST_F(FileTest, PathAccessModes) {
    std::string path = tree_.Write("ro.txt", "x");
    EXPECT_TRUE(PathAccess(TString(path.c_str()), 0));
    EXPECT_TRUE(PathAccess(TString(path.c_str()), 6));
    // Taking away the write bits separates the modes: 4 still passes, while 6, which passed a
    // moment ago, must now fail.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    EXPECT_TRUE(PathAccess(TString(path.c_str()), 4));
    EXPECT_FALSE(PathAccess(TString(path.c_str()), 6));         // read-only, also for root
    EXPECT_TRUE(PathAccess(TString(tree_.Root().c_str()), 6));  // a folder always passes
    EXPECT_FALSE(PathAccess(TString(tree_.Path("missing").c_str()), 0));
}

}  // namespace
}  // namespace KS50
