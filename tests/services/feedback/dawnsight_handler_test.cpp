/*
 * Drives the dawnsight handler with name and value pairs and checks the metrics lines it leaves in
 * a temporary user folder. The fixture replaces the application clock with a number the tests move
 * by hand, so play time and stopwatches come out exact without waiting. A begin- name opens a
 * block, add- names fill it and an end- name closes it; the opening name decides whether it is
 * written at once, at a play-time mark or at shutdown. The registry tests put the same handler
 * behind the game-state store, where the order of registration decides who sees a change.
 */
#include "services/metrics/metrics_game_state_handler.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/file_index.h"
#include "core/settings/settings.h"
#include "core/time/app_time.h"
#include "services/feedback/dawnsight_handler.h"
#include "services/game_state/game_state.h"
#include "tests/core/files/file_roots.h"
#include "tests/port/support/temp_folder.h"
#include "tests/services/support/running_platform.h"

namespace KS50 {
namespace {

// Application time in milliseconds. It is a global because the time source is a bare function that
// carries no state of its own.
int gNow = 0;
int FakeNow() {
    return gNow;
}

class MetricsHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts away from 0, so that a play time counted from 0 instead of from Start shows up:
        // 5000 ms after Start must read 5, not 6.
        gNow = 1000;
        previous_ = SetAppTimeSource(FakeNow);
        TSettings::Clear();
        testing_files::RootFilesIn(folder_.Path());
    }
    void TearDown() override {
        // The handler goes first: its destructor can still write lines, which need the fake clock
        // and the settings that the next two calls take away.
        handler_.reset();
        SetAppTimeSource(previous_);
        TSettings::Clear();
    }
    void Start() {
        handler_ = std::make_unique<TDawnsightHandler>();
        // The handler learns its folder through an ordinary state change, so a time.dat it should
        // find there has to be written before this call.
        handler_->OnStateChange("userdatadir", folder_.Path().c_str());
    }
    bool Set(const char* name, const char* value) { return handler_->OnStateChange(name, value); }
    // The metrics lines with the local date and time taken out (the play seconds stay).
    std::vector<std::string> Lines(const std::string& file = "metrics.txt") {
        std::ifstream in(folder_ / file, std::ios::binary);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line)) {
            // Lines end in CR LF; getline removes the LF, so the CR is checked and removed here.
            EXPECT_EQ(line.back(), '\r');
            line.pop_back();
            const std::size_t date = line.find(',');
            // The third comma, the one before the seconds: a line of the form
            // Level,date,time,5,120 becomes Level,5,120. This holds as long as the block name has
            // no comma in it.
            const std::size_t seconds = line.find(',', line.find(',', date + 1) + 1);
            lines.push_back(line.substr(0, date) + line.substr(seconds));
        }
        return lines;
    }
    void WriteSavedTime(std::uint32_t milliseconds) {
        // Lowest byte first, whatever the machine's own order: 3000000 ms (50 minutes) is 0x2DC6C0
        // and is stored as C0 C6 2D 00.
        const char bytes[4] = {char(milliseconds), char(milliseconds >> 8),
                               char(milliseconds >> 16), char(milliseconds >> 24)};
        std::ofstream(folder_ / "time.dat", std::ios::binary).write(bytes, 4);
    }
    port_test::TempFolder folder_;
    std::unique_ptr<TDawnsightHandler> handler_;
    TAppTimeSource previous_ = nullptr;
};

// A leading digit leaves the field as it is, even with a quote inside, but a comma brings the
// quotes back. A minus sign is not a digit, so -1 is quoted, and so is the empty field. Inside
// quotes a quote is doubled.
TEST(MetricsCsvTest, FieldsAreQuotedUnlessTheyStartWithADigitAndHoldNoComma) {
    const struct {
        const char* field;
        const char* written;
    } cases[] = {
        {"12", "12"},     {"3,5", "\"3,5\""},       {"ab\"c", "\"ab\"\"c\""}, {"", "\"\""},
        {"7\"", "7\"\""}, {"Forest", "\"Forest\""}, {"-1", "\"-1\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatCsvField(c.field), c.written) << c.field;
    }
}

// Outside a block the handler looks at a change and answers false; inside one it answers true.
// Setting level to 1 starts a stopwatch, so add-timer gives 5 after 5000 ms, while add-state gives
// the last value, or an empty quoted field for a name never set.
TEST_F(MetricsHandlerTest, StatusBlockIsWrittenAtOnceAndTaken) {
    Start();
    EXPECT_FALSE(Set("score", "120"));
    EXPECT_FALSE(Set("level", "1"));
    gNow += 5000;
    EXPECT_TRUE(Set("begin-status", "Level"));
    EXPECT_TRUE(Set("add-value", "x,y"));
    EXPECT_TRUE(Set("add-state", "score"));
    EXPECT_TRUE(Set("add-timer", "level"));
    EXPECT_TRUE(Set("add-state", "never"));
    EXPECT_TRUE(Set("end-status", "anything"));
    EXPECT_FALSE(Set("after", "1"));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Level,5,\"x,y\",120,5,\"\""}));
}

// A mark of 0 is not accepted. The block is still taken up to its end, but its value is dropped
// and an error line stands in its place.
TEST_F(MetricsHandlerTest, BadElapsedMarkWritesAnErrorLine) {
    Start();
    EXPECT_TRUE(Set("begin-elapsed-0", "Mark"));
    EXPECT_TRUE(Set("add-value", "lost"));
    EXPECT_TRUE(Set("end-elapsed", ""));
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{
                  "TDawnsightHandlerError,0,\"Incorrect time value in: begin-elapsed-0\""}));
}

// With 50 minutes saved, the 30-minute mark is already past and its block is dropped. The
// 60-minute block waits: 50 + 9 = 59 is too early, one minute more writes it with 3600 s.
// QueryPause is the call that checks the marks, and calling it again must not write the block
// twice.
TEST_F(MetricsHandlerTest, ElapsedBlocksCountPlayTimeAcrossRuns) {
    WriteSavedTime(50 * 60000);
    Start();
    EXPECT_TRUE(Set("begin-elapsed-30", "Thirty"));
    EXPECT_TRUE(Set("add-value", "skipped"));
    EXPECT_TRUE(Set("end-30", ""));
    EXPECT_TRUE(Set("begin-elapsed-60", "Sixty"));
    EXPECT_TRUE(Set("add-value", "v"));
    EXPECT_TRUE(Set("end-60", ""));
    gNow += 9 * 60000;
    handler_->QueryPause();
    EXPECT_TRUE(Lines().empty());
    gNow += 60000;
    handler_->QueryPause();
    handler_->QueryPause();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Sixty,3600,\"v\""}));
}

TEST_F(MetricsHandlerTest, StopwatchesAccumulateAndRestart) {
    Start();
    Set("level", "1");
    gNow += 2000;
    Set("level", "0");
    gNow += 10000;
    Set("level", "1");
    gNow += 3000;
    // Running stretches add up: 2000 + 3000 = 5000 ms, without the 10000 ms during which the
    // stopwatch stood still. Readings are padded on the left to 12 characters.
    EXPECT_EQ(handler_->FilterState("elapsed-time-level", "x"), "        5000");
    Set("level", "restart");
    gNow += 1500;
    EXPECT_EQ(handler_->FilterState("elapsed-time-level", "x"), "        1500");
    // Assigning the elapsed time replaces the reading and leaves the stopwatch standing: a second
    // later it is still 42000.
    Set("elapsed-time-level", "42000");
    gNow += 1000;
    EXPECT_EQ(handler_->FilterState("elapsed-time-level", "x"), "       42000");
    EXPECT_EQ(handler_->FilterState("other", "x"), "x");
    // A stopwatch started at application time 0 is still running.
    gNow = 0;
    Set("zero", "1");
    gNow = 4000;
    EXPECT_EQ(handler_->FilterState("elapsed-time-zero", ""), "        4000");
}

TEST_F(MetricsHandlerTest, SessionBlocksWaitForShutdownAndTimeIsSaved) {
    Start();
    Set("begin-session", "Totals");
    Set("add-state", "score");
    Set("end-session", "");
    // Set after the block was closed, and yet 77 is in the line: state is read when the block is
    // written, not when it is added.
    Set("score", "77");
    gNow += 61000;
    EXPECT_TRUE(Lines().empty());
    handler_->Shutdown();
    EXPECT_TRUE(handler_->IsClosed());
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Totals,61,77"}));
    // Has to be set before the handler is destroyed, because its destruction writes the two specs
    // lines, one with the tag names and one with their texts.
    TSettings::Set("specs", "<specs><cpu>fast, very</cpu><ram>2048</ram></specs>");
    handler_.reset();
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"Totals,61,77", "ComputerSpecFields,61,\"cpu\",\"ram\"",
                                        "ComputerSpecs,61,\"fast, very\",2048"}));
    std::ifstream in(folder_ / "time.dat", std::ios::binary);
    unsigned char bytes[4] = {0, 0, 0, 0};
    in.read(reinterpret_cast<char*>(bytes), 4);
    // 61000 is 0xEE48, so the file holds 48 EE 00 00.
    EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24, 61000);
    EXPECT_EQ(TSettings::Get("collectspecs", ""), folder_.Path().c_str());
}

TEST_F(MetricsHandlerTest, OutputStaysInsideTheUserFolder) {
    port_test::TempFolder elsewhere;
    handler_ = std::make_unique<TDawnsightHandler>();
    // Not the folder SetUp passed to RootFilesIn. No metrics file may appear in it, and the Lost
    // block must not turn up in mine.txt later.
    Set("userdatadir", elsewhere.Path().c_str());
    Set("begin-status", "Lost");
    Set("end-status", "");
    Set("userdatadir", (folder_.Path() + "/").c_str());
    for (const char* name : {"../escape.txt", "/sub/x.txt", "..", "/"}) {
        Set("outputfile", name);
    }
    Set("outputfile", "mine.txt");
    Set("begin-status", "Kept");
    Set("end-status", "");
    EXPECT_EQ(Lines("mine.txt"), (std::vector<std::string>{"Kept,0"}));
    EXPECT_FALSE(std::ifstream(elsewhere / "metrics.txt").good());
    EXPECT_FALSE(std::ifstream(folder_.Path() + "/../escape.txt").good());
}

// Behind the game-state registry: the block language is hidden from later handlers, and
// stopwatches are read as game-state values.
class SeenNames : public TGameStateHandler {
public:
    explicit SeenNames(std::vector<std::string>* seen) : seen_(seen) {}
    bool OnStateChange(const TString& name, const TString&) override {
        // Records the name and answers false below, so that the recorder itself takes nothing.
        seen_->push_back(name.CStr());
        return false;
    }

private:
    std::vector<std::string>* seen_;
};

TEST(MetricsRegistryTest, BlockNamesAreTakenAndStopwatchesRead) {
    test::TRunningPlatform running;
    std::vector<std::string> seen;
    // The store before its handlers: a store an earlier test left behind is dropped as this
    // one is made, and takes the handlers of the list with it.
    TGameState& state = *TGameState::Get();
    AddGameStateHandler(std::make_unique<TDawnsightHandler>());
    AddGameStateHandler(std::make_unique<SeenNames>(&seen));
    state.SetValue("begin-status", "Level");
    state.SetValue("add-value", "x");
    state.SetValue("end-status", "");
    state.SetValue("level", "0");
    state.SetValue("elapsed-time-level", "2500");
    EXPECT_EQ(seen, (std::vector<std::string>{"level", "elapsed-time-level"}));
    // This is the handler's stopwatch reading, padded to 12 characters, and not the stored text
    // 2500; level has no such filter and comes back as it was set.
    EXPECT_EQ(state.GetValue("elapsed-time-level"), "        2500");
    EXPECT_EQ(state.GetValue("level"), "0");
}

TEST(MetricsRegistryTest, StartUpRegistersTheHandlerOnlyWhenAsked) {
    const struct {
        const char* dawnsight;
        const char* postmetrics;
        int handlers;
    } cases[] = {{"", "", 0}, {"1", "", 1}, {"", "1", 1}, {"0", "0", 0}};
    // Either setting is enough, and 0 counts as not asked, like an empty value. The computer id is
    // made in all four rows, with or without a handler.
    for (const auto& c : cases) {
        test::TRunningPlatform running;
        TSettings::Set("dawnsight", c.dawnsight);
        TSettings::Set("postmetrics", c.postmetrics);
        StartMetricsCollection();
        EXPECT_EQ(GetGameStateHandlerCount(), c.handlers) << c.dawnsight << c.postmetrics;
        EXPECT_EQ(TSettings::Get("computerid", "").ByteLength(), 16);
    }
}

TEST(ComputerIdTest, DerivedFromTheHardwareAddress) {
    const std::uint8_t address[8] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0, 0};
    EXPECT_EQ(ComputeComputerIdFrom(address), "QBSDQDWHQFFJWKDK");
    const TString id = ComputeComputerId();
    ASSERT_EQ(id.ByteLength(), 16);
    // The address of the machine running the test is unknown, so its id is checked for shape
    // alone, with one range of characters for even positions and another for odd ones.
    for (int i = 0; i < 16; ++i) {
        const char c = id.CStr()[i];
        if (i % 2 == 0) {
            EXPECT_TRUE(c >= 0x40 && c <= 0x5F) << i;
        } else {
            EXPECT_TRUE(c >= 0x42 && c <= 0x50) << i;
        }
    }
}

}  // namespace
}  // namespace KS50
