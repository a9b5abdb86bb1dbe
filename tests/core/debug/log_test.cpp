/*
 * Drives the log through SetLogFolder, Log and GetLogPath against real files in a fresh temporary
 * folder, then reads logfile.txt back. A typical test chooses a folder, logs some lines and checks
 * them with Lines and MessageOf, which verifies and strips the time stamp so that plain messages
 * can be compared. The log's state belongs to the process and not to the fixture, so TearDown
 * switches logging off before the folder goes.
 */
#include "core/debug/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/text/format.h"
#include "core/text/string.h"

namespace KS50 {
namespace {

namespace fs = std::filesystem;

constexpr size_t kTimeTextLength = 24;  // "Thu Jan 26 14:03:07 2012"
const std::string kBanner =
    "\n\n\n\n ****************** LOG WRAP AROUND ******************\n\n\n\n";

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X's, so this must be a writable array and
        // not a string literal.
        char pattern[] = "/tmp/ks50_log_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        SetLogFolder(nullptr);
        fs::remove_all(root_);
    }

    std::string LogFile(const std::string& folder) const { return folder + "/logfile.txt"; }

    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // getline also returns a last line that has no newline, so a test that cares about the final
    // newline must check it on the raw text.
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::stringstream in(text);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    // The message of one log line, or "<malformed>" when the line breaks the layout
    // "Www Mmm dd hh:mm:ss yyyy: message" (the day padded with a space).
    static std::string MessageOf(const std::string& line) {
        static const char kDays[] = "SunMonTueWedThuFriSat";
        static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
        // The mask is 26 characters long: 24 of time stamp, then a colon and a space. The w and m
        // places let any character through here, because the names are checked against the tables
        // afterwards.
        static const char kMask[] = "www mmm _9 99:99:99 9999: ";
        const std::string malformed = "<malformed>";
        if (line.size() < sizeof kMask - 1) {
            return malformed;
        }
        for (size_t i = 0; i < sizeof kMask - 1; ++i) {
            char c = line[i];
            bool digit = c >= '0' && c <= '9';
            bool fits = kMask[i] == '9'                      ? digit
                        : kMask[i] == '_'                    ? digit || c == ' '
                        : kMask[i] == 'w' || kMask[i] == 'm' ? true
                                                             : c == kMask[i];
            if (!fits) {
                return malformed;
            }
        }
        auto named = [&](const char* names, size_t at) {
            // Steps three letters at a time so that only whole names match: "Mon" is found, while
            // "unM", which straddles two names, is not.
            for (const char* name = names; *name != 0; name += 3) {
                if (line.compare(at, 3, name, 3) == 0) {
                    return true;
                }
            }
            return false;
        };
        if (!named(kDays, 0) || !named(kMonths, 4)) {
            return malformed;
        }
        return line.substr(sizeof kMask - 1);
    }

    std::string root_;
};

TEST_F(LogTest, NewFolderStartsFreshFileWithTimeStampedLine) {
    {
        // Text from an earlier run must be gone once the new line is written; appending would give
        // two lines.
        std::ofstream old(LogFile(root_));
        old << "an old run's lines\n";
    }
    SetLogFolder(root_.c_str());
    Log("hello");
    std::vector<std::string> lines = Lines(Read(LogFile(root_)));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(MessageOf(lines[0]), "hello");
}

TEST_F(LogTest, MessagesAreWrittenWithoutInterpretation) {
    SetLogFolder(root_.c_str());
    // Percent signs would be expanded if Log used the text as a format. The empty message still
    // makes a line of 26 characters, and "a: b" holds the separator itself, which MessageOf
    // survives by cutting at a fixed offset.
    const std::vector<std::string> messages = {"%d", "100%% %s %n", "", "a: b"};
    for (const std::string& message : messages) {
        Log(message.c_str());
    }
    std::string text = Read(LogFile(root_));
    ASSERT_EQ(text.back(), '\n');
    std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), messages.size());
    for (size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(MessageOf(lines[i]), messages[i]);
    }
}

TEST_F(LogTest, FormattedTextIsLoggedAsItIs) {
    SetLogFolder(root_.c_str());
    // Format makes "42;100%"; its trailing percent sign must not be interpreted a second time when
    // the result is logged.
    Log(Format("%d;%s", 42, "100%"));
    Log(TString("plain"));
    std::vector<std::string> lines = Lines(Read(LogFile(root_)));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(MessageOf(lines[0]), "42;100%");
    EXPECT_EQ(MessageOf(lines[1]), "plain");
}

TEST_F(LogTest, NothingIsWrittenWhileLoggingIsOff) {
    EXPECT_TRUE(GetLogPath().IsEmpty());
    SetLogFolder(root_.c_str());
    EXPECT_EQ(std::string(GetLogPath().CStr()), LogFile(root_));
    Log("kept");
    SetLogFolder(nullptr);
    EXPECT_TRUE(GetLogPath().IsEmpty());
    Log("dropped");
    std::vector<std::string> lines = Lines(Read(LogFile(root_)));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(MessageOf(lines[0]), "kept");
}

TEST_F(LogTest, MemoryLimitArgumentLeavesTheLogAsItIs) {
    SetLogFolder(root_.c_str());
    Log("first");
    // An argument of this form is not taken as a folder: the path stays, the first line is kept
    // and no folder of that name appears.
    SetLogFolder("__MEMORYMAX__=65536");
    EXPECT_EQ(std::string(GetLogPath().CStr()), LogFile(root_));
    Log("second");
    std::vector<std::string> lines = Lines(Read(LogFile(root_)));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(MessageOf(lines[1]), "second");
    EXPECT_FALSE(fs::exists("__MEMORYMAX__=65536"));
}

TEST_F(LogTest, MissingFolderIsCreatedOneLevelDeep) {
    std::string folder = root_ + "/logs";
    SetLogFolder(folder.c_str());
    Log("in a new folder");
    EXPECT_EQ(Lines(Read(LogFile(folder))).size(), 1u);
}

TEST_F(LogTest, LinesAreDroppedWhenTheFileCannotBeMade) {
    // Two levels are missing here, one more than SetLogFolder creates, so there is no place for
    // the file and Log has to drop the line quietly.
    std::string folder = root_ + "/missing/deeper";
    SetLogFolder(folder.c_str());
    Log("nowhere to go");
    EXPECT_FALSE(fs::exists(LogFile(folder)));
}

TEST_F(LogTest, WritingWrapsBackBehindABannerKeepingTheStart) {
    SetLogFolder(root_.c_str());
    // 100-byte lines: line i starts at byte 100 * i. The line at 102,400 is still written
    // in place; the next one starts above the limit and goes to 51,200 behind the banner.
    const size_t messageLength = 100 - kTimeTextLength - 3;
    // Pads to 73 characters: 26 of prefix, 73 of message and one newline make the 100 bytes.
    auto message = [&](int i) {
        std::string text = "line " + std::to_string(i) + " ";
        return text + std::string(messageLength - text.size(), '.');
    };
    for (int i = 0; i <= 1026; ++i) {
        Log(message(i).c_str());
    }
    std::string text = Read(LogFile(root_));
    ASSERT_EQ(text.size(), 102500u);  // older text past the write position stays
    EXPECT_EQ(MessageOf(text.substr(0, 99)), message(0));
    EXPECT_EQ(MessageOf(text.substr(102400, 99)), message(1024));
    ASSERT_EQ(text.substr(51200, kBanner.size()), kBanner);
    size_t wrapped = 51200 + kBanner.size();
    EXPECT_EQ(MessageOf(text.substr(wrapped, 99)), message(1025));
    EXPECT_EQ(MessageOf(text.substr(wrapped + 100, 99)), message(1026));
    EXPECT_EQ(text.find(kBanner, 51201), std::string::npos);
}

TEST_F(LogTest, LinesFromManyThreadsStayWhole) {
    SetLogFolder(root_.c_str());
    constexpr int kThreads = 4;
    constexpr int kLinesEach = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLinesEach; ++i) {
                Log(("thread " + std::to_string(t) + " line " + std::to_string(i)).c_str());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::vector<std::string> lines = Lines(Read(LogFile(root_)));
    // 4 threads times 100 lines make 400; a lost or split line changes this count before the
    // contents are looked at.
    ASSERT_EQ(lines.size(), size_t{kThreads * kLinesEach});
    std::vector<int> next(kThreads, 0);
    for (const std::string& line : lines) {
        int thread = -1;
        int index = -1;
        ASSERT_EQ(std::sscanf(MessageOf(line).c_str(), "thread %d line %d", &thread, &index), 2)
            << line;
        ASSERT_TRUE(thread >= 0 && thread < kThreads) << line;
        EXPECT_EQ(index, next[thread]++);  // each thread's lines in order
    }
}

}  // namespace
}  // namespace KS50
