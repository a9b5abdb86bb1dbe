// The play-metrics recorder against a game-state store that journals every write: the exact
// writes of a scene-change block, the numeric states set back to 0 after it while texts stay,
// a state never set sent as "0", and the session block.
#include "game/flow/metrics.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "services/game_state/game_state.h"
#include "services/game_state/game_state_handler.h"
#include "tests/services/support/running_platform.h"

namespace {

using KS50::TString;

// Sees every write and takes none, so the store keeps each value.
class journal_handler : public KS50::TGameStateHandler {
public:
    explicit journal_handler(std::vector<std::string>& journal) : journal_(journal) {}
    bool OnStateChange(const TString& name, const TString& value) override {
        journal_.push_back(std::string(name.CStr()) + "=" + value.CStr());
        return false;
    }

private:
    std::vector<std::string>& journal_;
};

struct MetricsTest : ::testing::Test {
    MetricsTest() {
        // The store first: a store an earlier test of this program left behind is dropped as
        // this one is made, and takes the handlers of the list with it.
        state = KS50::TGameState::Get();
        KS50::AddGameStateHandler(std::make_unique<journal_handler>(journal));
    }
    std::string value(const char* key) { return state->GetValue(key).CStr(); }

    KS50::test::TRunningPlatform running;
    std::vector<std::string> journal;
    KS50::TGameState* state = nullptr;
};

TEST_F(MetricsTest, ASceneChangeBlockIsItsExactWritesAndResetsItsNumbers) {
    state->SetValue("Area", "house");
    state->SetValue("SceneLeft", "hall");
    state->SetValue("WentTo", "garden");
    state->SetValue("++SceneUsefulClicks", "");
    state->SetValue("++SceneUsefulClicks", "");
    state->SetValue("SceneHintsUsed", "-2");
    state->SetValue("DifficultyMode", "Casual");
    journal.clear();

    metrics_scene_change_record();
    const std::vector<std::string> expected = {
        // The states never set are made 0 as they join the block.
        "SceneQuit=0", "SceneSomnarPiecesAvailable=0", "SceneSomnarPiecesCollected=0",
        "SceneTotalClicks=0",
        // The block.
        "begin-status=SceneChange", "add-state=Area", "add-state=SceneLeft", "add-state=WentTo",
        "add-timer=GameTime", "add-timer=ScenePlayTime", "add-state=SceneQuit",
        "add-state=SceneSomnarPiecesAvailable", "add-state=SceneSomnarPiecesCollected",
        "add-state=SceneUsefulClicks", "add-state=SceneTotalClicks", "add-state=SceneHintsUsed",
        "add-state=DifficultyMode", "end-status=SceneChange",
        // The numbers back to 0, in the block's order; texts are left.
        "SceneQuit=0", "SceneSomnarPiecesAvailable=0", "SceneSomnarPiecesCollected=0",
        "SceneUsefulClicks=0", "SceneTotalClicks=0", "SceneHintsUsed=0",
        // The scene's timer starts over and the game timer runs.
        "ScenePlayTime=restart", "ScenePlayTime=0", "GameTime=1"};
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(value("SceneUsefulClicks"), "0");
    EXPECT_EQ(value("SceneHintsUsed"), "0");
    EXPECT_EQ(value("Area"), "house");
    EXPECT_EQ(value("DifficultyMode"), "Casual");
}

TEST_F(MetricsTest, TheSessionBlockSendsTheVersionAndItsEntries) {
    metrics_setup("1.2.3");
    EXPECT_FALSE(metrics_local_log());
    journal.clear();
    metrics_session_record();
    const std::vector<std::string> expected = {
        "HelpScreenVisits=0",         "FullScreenMode=0",         "SessionHintsUsed=0",
        "begin-session=SessionData",  "add-value=1.2.3",          "add-timer=SessionTime",
        "add-state=HelpScreenVisits", "add-state=FullScreenMode", "add-timer=SessionPlayTime",
        "add-state=SessionHintsUsed", "end-session=SessionData",  "HelpScreenVisits=0",
        "FullScreenMode=0",           "SessionHintsUsed=0"};
    EXPECT_EQ(journal, expected);
}

}  // namespace
