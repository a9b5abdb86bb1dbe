/*
 * Checks how portal handlers turn game state changes into command texts for a hosting page, and
 * how numbered page messages come back as restart, menu, mute and pause requests. Each test feeds
 * a handler through OnStateChange, then reads the other end of a socket pair to see what went out.
 * Tick count, application time, volume and game state values come from globals, so a test moves
 * time by assigning to them. The tests cover the MSN, Zylom and AOL handlers, and finally the hook
 * that installs a bridge at startup.
 */
#include "services/portal/portal_bridge.h"

#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/time/app_time.h"
#include "platform/platform_data.h"
#include "port/host/host_channel.h"
#include "services/game_state/game_state.h"
#include "tests/services/support/running_platform.h"

namespace KS50 {
namespace {

// The services take plain function pointers, which can't carry test state, so the fakes read these
// globals. They outlive a single test, hence the reset in SetUp. Moving one clock does not move
// the other.
std::uint32_t gTick = 0;
int gAppTime = 0;
float gVolume = 1.0f;
std::map<std::string, std::string> gValues;

std::uint32_t FakeTick() {
    return gTick;
}
int FakeAppTime() {
    return gAppTime;
}
float GetVolume() {
    return gVolume;
}
void SetVolume(float volume) {
    gVolume = volume;
}
TString GetValue(const char* name) {
    // A name that was not set yields an empty text, because the map's operator[] inserts an empty
    // entry for it.
    return TString(gValues[name].c_str());
}

class PortalBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        gTick = 100000;
        gAppTime = 0;
        gVolume = 1.0f;
        gValues.clear();
        // The previous source is kept so that TearDown can put it back for other tests in the same
        // process.
        previousTime_ = SetAppTimeSource(FakeAppTime);
        ResetPortalState();
        TPortalServices services;
        services.tickCount = FakeTick;
        services.getMasterVolume = GetVolume;
        services.setMasterVolume = SetVolume;
        services.getGameStateValue = GetValue;
        SetPortalServices(services);
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        game_ = port::HostChannel::Adopt(fds[0]);
        page_ = port::HostChannel::Adopt(fds[1]);
        ASSERT_TRUE(game_ && page_);
        // The bridge gets a bare pointer while the fixture keeps ownership, so the host must be
        // cleared before game_ is destroyed; TearDown does that.
        SetPortalHost(game_.get());
    }
    void TearDown() override {
        SetPortalHost(nullptr);
        SetPortalServices(TPortalServices());
        ResetPortalState();
        SetAppTimeSource(previousTime_);
    }
    // Every record the page has received so far.
    std::vector<port::HostRecord> Records() {
        std::vector<port::HostRecord> records;
        port::HostRecord record;
        // One read may bring several records: take all the channel holds before waiting.
        do {
            while (page_->Receive(&record) == port::HostChannel::Status::kRecord) {
                records.push_back(record);
            }
        } while (page_->WaitReadable(50));
        return records;
    }
    // The command texts the page can put together from its records.
    std::vector<std::string> Commands() {
        std::vector<std::string> texts;
        std::string current;
        for (const port::HostRecord& record : Records()) {
            EXPECT_EQ(record.kind, kPortalHostMessage);
            const std::uint64_t word = std::uint64_t(record.word);
            // Characters are packed lowest byte first. A zero byte ends the text, and the rest of
            // that word must be skipped since it can hold leftovers of the previous chunk. A text
            // whose zero has not arrived is not returned.
            for (int i = 0; i < 8; ++i) {
                const char c = char(word >> (8 * i));
                if (c == 0) {
                    texts.push_back(current);
                    current.clear();
                    break;
                }
                current += c;
            }
        }
        return texts;
    }
    std::unique_ptr<port::HostChannel> game_;
    std::unique_ptr<port::HostChannel> page_;
    TAppTimeSource previousTime_ = nullptr;
};

TEST_F(PortalBridgeTest, TextsGoOutInEightByteChunks) {
    SendPortalMessage("Restart", false);
    std::vector<port::HostRecord> records = Records();
    ASSERT_EQ(records.size(), 1u);
    // Seven characters and the closing zero fill exactly one word, with 'R' (0x52) in the lowest
    // byte.
    EXPECT_EQ(std::uint64_t(records[0].word), 0x0074726174736552ull);  // "Rest" low, "art\0" high

    SendPortalMessage("GameEnd(\"<gamedata></gamedata>\")", false);
    records = Records();
    // The text has 32 characters, which fill four chunks, so the closing zero needs a fifth.
    ASSERT_EQ(records.size(), 5u);
    const std::uint64_t last = std::uint64_t(records[4].word);
    EXPECT_EQ(last & 0xFF, 0u);
    // The rest of the last chunk keeps what the chunk before it held there.
    EXPECT_EQ(last >> 8, std::uint64_t(records[3].word) >> 8);

    SetPortalHost(nullptr);
    SendPortalMessage("Dropped", false);
    SetPortalHost(game_.get());
    // A text sent without a host is lost, not queued for the next one.
    EXPECT_TRUE(Records().empty());
}

// The score of 20 comes 3000 ticks after the first broadcast and is dropped for good. The score of
// 30 comes 6000 ticks after it and passes, so a dropped score does not restart the interval. Both
// texts say 4 seconds because only the tick count moves.
TEST_F(PortalBridgeTest, ScoreBroadcastsAreThrottled) {
    auto handler = CreateMsnPortalHandler(false);
    handler->OnStateChange("windowmessage", "7");
    gAppTime = 4000;
    handler->OnStateChange("score", "10");
    gTick += 3000;
    handler->OnStateChange("score", "20");
    gTick += 3000;
    handler->OnStateChange("score", "30");
    EXPECT_EQ(Commands(), (std::vector<std::string>{
                              "ScoreBroadcast(\"<game><score>10</score><time>4</time></game>\")",
                              "ScoreBroadcast(\"<game><score>30</score><time>4</time></game>\")"}));
}

TEST_F(PortalBridgeTest, MsnGameReadyWaitsForThePage) {
    auto handler = CreateMsnPortalHandler(false);
    handler->OnStateChange("windowmessage", "7");
    gAppTime = 1000;
    EXPECT_FALSE(handler->OnStateChange("gamemode", "classic"));
    EXPECT_EQ(Commands(),
              (std::vector<std::string>{"GameReady(\"<data><mode>classic</mode></data>\")"}));
    EXPECT_TRUE(handler->QueryPause());
    gTick += 2500;
    gAppTime = 3500;
    EXPECT_EQ(GetPortalWaitTime(), 2500);  // the clock stands still during the wait
    EXPECT_TRUE(handler->OnStateChange("windowmessage", "9"));
    EXPECT_FALSE(handler->QueryPause());
    // The wait ended with message 9, so further ticks must not add to it.
    gTick += 1000;
    EXPECT_EQ(GetPortalWaitTime(), 2500);
    gAppTime = 4000;
    handler->OnStateChange("gameover", "");
    const std::vector<std::string> commands = Commands();
    ASSERT_EQ(commands.size(), 2u);
    // The game started at 0 and ends at 4000, of which 2500 were spent waiting: 1500 ms are left,
    // cut to 1 second. The score is 0 because no value was set.
    EXPECT_EQ(commands[0], "ScoreSubmit(\"<game><score>0</score><time>1</time></game>\")");
    EXPECT_EQ(commands[1], "GameEnd(\"<gamedata></gamedata>\")");
}

TEST_F(PortalBridgeTest, MsnSoundIsOffWhileNoGameRuns) {
    auto handler = CreateMsnPortalHandler(false);
    // Even a request to unmute leaves the volume at 0 before the first start message.
    EXPECT_TRUE(handler->OnStateChange("mute", "0"));
    EXPECT_EQ(gVolume, 0.0f);
    EXPECT_TRUE(handler->QueryMuteGame());
    handler->OnStateChange("windowmessage", "7");
    EXPECT_EQ(gVolume, 1.0f);
    handler->OnStateChange("gameover", "");
    handler->OnStateChange("windowmessage", "5");
    EXPECT_EQ(gVolume, 0.0f);
}

TEST_F(PortalBridgeTest, PageMessagesBecomeRequests) {
    auto handler = CreateMsnPortalHandler(false);
    handler->OnStateChange("windowmessage", "7");  // the first start only starts the clock
    EXPECT_FALSE(handler->QueryRestartMode());
    handler->OnStateChange("windowmessage", "7");
    EXPECT_TRUE(handler->QueryRestartMode());
    // Asking takes the request, so the same restart is not reported twice.
    EXPECT_FALSE(handler->QueryRestartMode());
    handler->OnStateChange("windowmessage", "1");
    EXPECT_TRUE(handler->QueryJumpToMenu());
    handler->OnStateChange("windowmessage", "7");  // back from the menu: no restart
    EXPECT_FALSE(handler->QueryRestartMode());
    handler->OnStateChange("windowmessage", "8");
    EXPECT_TRUE(handler->QueryRestartMode());
    handler->OnStateChange("windowmessage", "2");
    EXPECT_TRUE(handler->QueryMuteGame());
    handler->OnStateChange("windowmessage", "3");
    EXPECT_FALSE(handler->QueryMuteGame());
}

TEST_F(PortalBridgeTest, ZylomRestartButtonAfterTheInterval) {
    auto handler = CreateZylomPortalHandler();
    handler->OnStateChange("cmdline", "game.exe -zylom -com_interval=60");
    handler->OnStateChange("windowmessage", "7");
    gAppTime = 60000;
    EXPECT_EQ(handler->FilterState("restartbutton", ""), "0");
    // At exactly 60 seconds the button is still withheld; the interval has to be exceeded, as it
    // is at 61.
    gAppTime = 61000;
    EXPECT_EQ(handler->FilterState("restartbutton", ""), "1");
    EXPECT_EQ(handler->FilterState("systemmode", "pc"), "zylom");
    handler->OnStateChange("restartbutton", "1");  // no score submitted yet
    // Score and sublevel are fetched through the value service when the game ends, while the level
    // comes from the state change below.
    gValues["score"] = "5";
    gValues["sublevel"] = "2";
    handler->OnStateChange("level", "3");
    handler->OnStateChange("gameover", "");
    handler->OnStateChange("restartbutton", "1");
    // The single Restart at the end shows that the earlier button press, made before a score was
    // submitted, sent nothing.
    EXPECT_EQ(Commands(),
              (std::vector<std::string>{"ScoreSubmit(\"<game><score>5</score><time>61</time>"
                                        "<level>3</level><sublevel>2</sublevel></game>\")",
                                        "GameEnd(\"<gamedata></gamedata>\")", "Restart"}));
    EXPECT_FALSE(handler->QueryPause());  // Zylom never waits
}

TEST_F(PortalBridgeTest, AolAnswersOnlyItsModeAndSwallowsMute) {
    auto handler = CreateAolPortalHandler();
    handler->OnStateChange("cmdline", "game.exe -aol");
    EXPECT_EQ(handler->FilterState("systemmode", "pc"), "aol");
    // The change counts as handled, yet the volume stays as it was.
    EXPECT_TRUE(handler->OnStateChange("mute", "1"));
    EXPECT_EQ(gVolume, 1.0f);
    handler->OnStateChange("gamemode", "classic");
    handler->OnStateChange("windowmessage", "4");
    EXPECT_FALSE(handler->QueryPause());
    EXPECT_EQ(GetPortalWaitTime(), 0);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(PortalBridgeTest, PageHostedRunSendsNothing) {
    auto handler = CreateMsnPortalHandler(true);
    handler->OnStateChange("sessionready", "");
    EXPECT_TRUE(Commands().empty());
    EXPECT_FALSE(handler->QueryPause());
}

TEST_F(PortalBridgeTest, MainEntryHookAddsTheBridgeAndUsesTheRecordsChannel) {
    test::TRunningPlatform running;
    // Set again after the platform has started, so that the bridge runs on the test's clock.
    SetAppTimeSource(FakeAppTime);
    TPlatformData* record = TPlatformData::Attached();
    ASSERT_NE(record, nullptr);
    record->parentWindow = std::move(game_);
    // With the fixture's host cleared, the command read below can only have travelled through the
    // channel moved into the platform record.
    SetPortalHost(nullptr);
    CreatePortalBridge("-zylom");
    ASSERT_EQ(GetGameStateHandlerCount(), 1);
    TGameState& state = *TGameState::Get();
    EXPECT_EQ(state.GetValue("systemmode"), "zylom");
    state.SetValue("sessionready", "1");
    EXPECT_EQ(Commands(), (std::vector<std::string>{"SessionReady(\"<data></data>\")"}));
    record->parentWindow.reset();
}

}  // namespace
}  // namespace KS50
