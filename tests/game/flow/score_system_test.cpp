// The final score and rank from the player's values, the configuration of the demo's score
// file, the local store of scores and medals through the high-score client, and the medal
// and mode indices that do nothing.
#include "game/flow/score_system.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/files/storage_faults.h"
#include "core/prefs/prefs_db.h"
#include "core/script/script.h"
#include "game/flow/board.h"
#include "game/flow/board_links.h"
#include "game/flow/pers_io_refusals.h"
#include "game/flow/profiles.h"
#include "tests/core/script/log_capture.h"
#include "game/flow/somnar_states.h"
#include "game/model/debug_mode.h"
#include "tests/game/flow/profile_world.h"
#include "tests/game/support/hostile_numbers.h"
#include "tests/core/prefs/killed_writer.h"
#include "tests/game/windows/hiscore_world.h"

namespace {

using KS50::TString;

const char* const kModes[] = {score_system::kMedalName, nullptr};

struct ScoreTest : ::testing::Test {
    ScoreTest() {
        world.players->add_user("Bob");
        score = std::make_unique<game_score_system>();
        score->load_conf(kModes, *world.script);
        score->set_player("Bob");
    }
    double number(const char* expression) {
        world.script->DoLuaString((std::string("r = ") + expression).c_str());
        return world.script->GetGlobalNumber("r");
    }

    test_flow::profile_world world;
    std::unique_ptr<game_score_system> score;
};

TEST_F(ScoreTest, TheDemoConfigurationIsRead) {
    EXPECT_EQ(score->per_second_round, 1000);
    EXPECT_EQ(score->max_per_time, 3000);
    EXPECT_EQ(score->penalty_per_second, 1);
    EXPECT_EQ(score->per_piece, 100);
    EXPECT_EQ(score->penalty_per_help, 50);
    EXPECT_EQ(score->ranks, (std::vector<int>{1000, 2000, 3000}));
    EXPECT_EQ(score->mode_get(), 0);
}

TEST_F(ScoreTest, TheFinalScoreAddsTheTermsAndClampsThePenaltyBeforeTheFinishedBonus) {
    struct Case {
        const char* what;
        int pieces, diff_hard, skips, tips, seconds, finished;
        int score, rank;
    } cases[] = {
        // skips 500 + hints 500 + time 3000.
        {"every value 0", 0, 0, 0, 0, 0, 0, 4000, 3},
        {"pieces", 5, 0, 0, 0, 0, 0, 4500, 3},
        {"the challenge mode", 0, 1, 0, 0, 0, 0, 4500, 3},
        {"a harder mode has no bonus", 0, 2, 0, 0, 0, 0, 4000, 3},
        {"skips and hints past their bonus", 0, 0, 9, 20, 0, 0, 3000, 2},
        {"time penalty clamped to 0, then finished", 2, 0, 9, 20, 100000, 1, 1000, 0},
        {"finished", 0, 0, 0, 0, 2500, 1, 2500, 2},
    };
    for (const Case& c : cases) {
        profiles::set_user_int("somnar_pieces", c.pieces);
        profiles::set_user_int("diff_hard", c.diff_hard);
        profiles::set_user_int("puzzle_skips", c.skips);
        profiles::set_user_int("help_tips", c.tips);
        profiles::set_user_int("time_played", c.seconds);
        profiles::set_user_int("finished", c.finished);
        int s = -1;
        int rank = -1;
        score->compute(s, rank);
        EXPECT_EQ(s, c.score) << c.what;
        EXPECT_EQ(rank, c.rank) << c.what;
    }
}

TEST_F(ScoreTest, ARankNeedsAScoreAboveItsThresholdAndAZeroEndsTheList) {
    score->max_per_time = 0;
    score->per_second_round = 0;
    for (const auto& c :
         {std::pair<int, int>{999, 0}, {1000, 0}, {2000, 1}, {2001, 2}, {3001, 3}}) {
        int s = c.first;
        int rank = -1;
        score->score_system::compute(s, rank);
        EXPECT_EQ(rank, c.second) << c.first;
    }
    std::ofstream(world.path("ranks.lua")) << "score = { ranks = { 1000, 0, 3000 } }";
    score->conf_file = "user:ranks.lua";
    score->load_conf(kModes, *world.script);
    EXPECT_EQ(score->ranks, std::vector<int>{1000});
}

// The score file's numbers: NaN is 0 (as a missing one), the rest saturates to the int range;
// each changed value says so once. A NaN threshold ends the ranks as a 0 does.
TEST_F(ScoreTest, HostileNumbersOfTheScoreFileGiveZeroOrTheIntBounds) {
    const int expected[game_test::kHostileCount] = {0,  INT_MAX, INT_MIN, INT_MAX,
                                                    -1, INT_MAX, INT_MAX};
    for (size_t i = 0; i < game_test::kHostileCount; ++i) {
        const std::string v = game_test::kHostileNumbers[i].lua;
        std::ofstream(world.path("hostile.lua"))
            << "score = { per_second_round = " << v << ", max_per_time = " << v
            << ", penalty_per_second = " << v << ", ranks = { 10, " << v << ", 30 } }";
        score->conf_file = "user:hostile.lua";
        KS50::test::TLogCapture log;
        score->load_conf(kModes, *world.script);
        EXPECT_EQ(score->per_second_round, expected[i]) << v;
        EXPECT_EQ(score->max_per_time, expected[i]) << v;
        EXPECT_EQ(score->penalty_per_second, expected[i]) << v;
        if (expected[i] == 0) {
            EXPECT_EQ(score->ranks, std::vector<int>{10}) << v;
        } else {
            EXPECT_EQ(score->ranks, (std::vector<int>{10, expected[i], 30})) << v;
        }
        const std::string text = log.Text();
        for (const char* use :
             {"per_second_round", "max_per_time", "penalty_per_second", "score rank"}) {
            const std::string line = std::string("Number for ") + use + " out of range";
            const size_t first = text.find(line);
            EXPECT_EQ(first != std::string::npos, v != "-1") << use << " = " << v;
            if (first != std::string::npos) {
                EXPECT_EQ(text.find(line, first + 1), std::string::npos) << use << " = " << v;
            }
        }
        // The wide sums of the final score hold whatever the terms.
        int s = 1000;
        int rank = -1;
        score->score_system::compute(s, rank);
        EXPECT_GE(s, 0) << v;
    }
}

TEST_F(ScoreTest, ScoresAndTheMedalReachTheLocalStoreOfThePlayer) {
    score->add_local_score(2345);
    EXPECT_EQ(number("num_medals_earned()"), 0);
    score->keep_medal(1);
    EXPECT_EQ(score->GetUserMedalCount(), 0);
    world.script->DoLuaString("keep_medal(0) keep_medal(0)");
    EXPECT_EQ(number("num_medals_earned()"), 1);
    EXPECT_EQ(number("num_medals_to_submit()"), 1);
    score->select_mode(1);
    EXPECT_EQ(score->mode_get(), 0);

    // Another client reads them back from "user:hiscore.dat".
    score.reset();
    game_score_system reader;
    reader.SetRequestField(KS50::kHiscoreFieldGameMode, score_system::kMedalName);
    reader.set_player("Bob");
    ASSERT_EQ(reader.GetScoreCount(true), 1);
    int stored = 0;
    TString name;
    ASSERT_TRUE(reader.GetScoreEntry(true, 0, nullptr, &name, nullptr, &stored, nullptr));
    EXPECT_EQ(stored, 2345);
    EXPECT_STREQ(name.CStr(), "Bob");
    EXPECT_EQ(reader.GetUserMedalCount(), 1);
}

// A score and a medal the disk refused are told as refused saves, with the reason, and wait in
// the table held in memory: Try again writes them, and another client then reads them back. A Try
// again left waiting after the score system went writes nothing.
TEST_F(ScoreTest, AScoreAndAMedalTheDiskRefusedAreToldAndTryAgainStoresThem) {
    auto stored = [] {
        game_score_system reader;
        reader.SetRequestField(KS50::kHiscoreFieldGameMode, score_system::kMedalName);
        reader.set_player("Bob");
        int value = -1;
        if (reader.GetScoreCount(true) == 1) {
            reader.GetScoreEntry(true, 0, nullptr, nullptr, nullptr, &value, nullptr);
        }
        return std::to_string(value) + " " + std::to_string(reader.GetUserMedalCount());
    };
    refused_saves_clear();
    KS50::SetStorageFault("refuse:1");
    score->add_local_score(2345);
    KS50::SetStorageFault("refuse:1");
    score->keep_medal(0);
    KS50::SetStorageFault("");
    EXPECT_EQ(stored(), "-1 0");
    for (int told = 0; told < 2; ++told) {
        ASSERT_TRUE(refused_save_waiting()) << told << " told";
        // The notice names the system's reason, as every refused save's does.
        const refused_save refusal = refused_save_take();
        EXPECT_STREQ(refusal.reason.CStr(), "the score table: No space left on device");
        refusal.retry();
    }
    EXPECT_FALSE(refused_save_waiting());
    EXPECT_EQ(stored(), "2345 1");

    KS50::SetStorageFault("refuse:1");
    score->add_local_score(3456);
    KS50::SetStorageFault("");
    ASSERT_TRUE(refused_save_waiting());
    score.reset();
    refused_save_take().retry();
    EXPECT_TRUE(world.logged("score: No score table to write any more"));
    EXPECT_EQ(stored(), "2345 1");
}

// --- The score of the end of the story ------------------------------------------------------
//
// Bob's store and score table as the game's starts make them: the players over the real
// store, the score system following the current player (each start writes what an earlier one
// left unwritten). The summary's score waits for the end's commit, is stored in it, and reaches
// the table once it stands: one playthrough gives one row, whatever is killed or refused.

// Armed before the players' file opens (its file layer is chosen then); no write refused.
struct armed_hook {
    armed_hook() { KS50::SetStorageFault("full:1000000000"); }
    ~armed_hook() {
        KS50::SetStorageFault("");
        KS50::SetStorageFaultChooser(nullptr);
        refused_saves_clear();
    }
};

struct story_world {
    story_world() {
        world.players->add_user("Bob");
        start();
    }
    ~story_world() { stop(); }

    void start() {
        score = std::make_unique<game_score_system>();
        score->load_conf(kModes, *world.script);
        world.players->set_score_hook(score.get());
        score->set_player(profiles::current_user_name());
        score->settle_story_end();
    }
    void stop() {
        if (world.players) {
            world.players->set_score_hook(nullptr);
        }
        score.reset();
    }
    void restart() {
        stop();
        world.reopen();
        start();
    }
    // The summary's score, then the end of the story stored as the game's end stores it.
    void end(int points) {
        score->end_story(points, 0);
        world.players->finish_playthrough(nullptr);
    }
    // What another program finds: Bob's rows and medals in the table on disk, his end.
    std::string on_disk() {
        game_score_system reader;
        reader.SetRequestField(KS50::kHiscoreFieldGameMode, score_system::kMedalName);
        reader.set_player("Bob");
        std::string rows;
        for (int i = 0; i < reader.GetScoreCount(true); ++i) {
            int points = -1;
            reader.GetScoreEntry(true, i, nullptr, nullptr, nullptr, &points, nullptr);
            rows += std::to_string(points) + " ";
        }
        // The players' file as another program opens it: the game reads what waits unstored too.
        KS50::TPrefsDB stored(true);
        return "rows " + rows + "medals " + std::to_string(reader.GetUserMedalCount()) +
               ", finished " + std::to_string(stored.GetInt("finished", -1));
    }
    // The refusals told, each taken as its notice takes it.
    int told() {
        int count = 0;
        for (; refused_save_waiting(); ++count) {
            refused_save_take();
        }
        return count;
    }

    armed_hook hook;
    test_flow::profile_world world;
    std::unique_ptr<game_score_system> score;
};

TEST(StoryEnd, TheScoreReachesTheTableOnceTheEndIsStoredAndOnlyOnce) {
    story_world story;
    story.score->end_story(1500, 0);
    EXPECT_EQ(story.on_disk(), "rows medals 0, finished 0");
    story.world.players->finish_playthrough(nullptr);
    EXPECT_EQ(story.on_disk(), "rows 1500 medals 1, finished 1");
    EXPECT_GT(story.world.committed(profile_score_hook::kStoryEndKey), 0);
    // The summary's close finishes the playthrough again; a restart looks again: nothing is
    // written for either.
    KS50::SetStorageFault("count");
    story.world.players->finish_playthrough(nullptr);
    EXPECT_EQ(KS50::StorageWritesCounted(), 0);
    story.stop();
    story.world.reopen();
    KS50::SetStorageFault("count");
    story.start();
    EXPECT_EQ(KS50::StorageWritesCounted(), 0);
    EXPECT_EQ(story.on_disk(), "rows 1500 medals 1, finished 1");
    // The next playthrough's end is a row of its own.
    story.end(900);
    EXPECT_EQ(story.on_disk(), "rows 1500 900 medals 1, finished 1");
    EXPECT_EQ(story.told(), 0);
}

// A full disk at the end refuses the end's commit: one notice, and the table untouched. Its Try
// again, with room by then, stores the end, and the summary's close writes the score.
TEST(StoryEnd, AFullDiskAtTheEndIsOneNoticeAndItsTryAgainStoresTheEndAndItsScore) {
    story_world story;
    KS50::SetStorageFault("full:1");
    story.score->end_story(1500, 0);
    story.world.players->finish_playthrough(nullptr);
    EXPECT_EQ(story.on_disk(), "rows medals 0, finished 0");
    ASSERT_TRUE(refused_save_waiting());
    const refused_save notice = refused_save_take();
    EXPECT_EQ(story.told(), 0) << "one refusal, told more than once";
    KS50::SetStorageFault("full:1000000000");
    notice.retry();
    story.world.players->finish_playthrough(nullptr);
    EXPECT_EQ(story.on_disk(), "rows 1500 medals 1, finished 1");
    EXPECT_EQ(story.told(), 0);
}

// The end's commit refused and given up ("Play on"), and again at the summary's close. The disk
// full still as the program ends, the next start resumes the
// story before its end, and the player ends it again: the table then holds that end's row
// alone. With room by the program's end, the end is stored then, and the next start scores it,
// once.
TEST(StoryEnd, AnEndRefusedAndGivenUpScoresOnce) {
    for (const bool room_at_exit : {false, true}) {
        SCOPED_TRACE(room_at_exit ? "room at the exit" : "full at the exit");
        story_world story;
        KS50::SetStorageFault("full:1");
        story.end(1500);
        EXPECT_EQ(story.told(), 1);
        // The summary's close tries the end once more: refused again, given up again.
        story.world.players->finish_playthrough(nullptr);
        EXPECT_EQ(story.told(), 1);
        story.stop();
        if (room_at_exit) {
            KS50::SetStorageFault("full:1000000000");
        }
        story.world.close();
        KS50::SetStorageFault("full:1000000000");
        story.world.open();
        story.start();
        if (room_at_exit) {
            EXPECT_EQ(story.on_disk(), "rows 1500 medals 1, finished 1");
            continue;
        }
        EXPECT_EQ(story.on_disk(), "rows medals 0, finished 0");
        story.end(1400);
        EXPECT_EQ(story.on_disk(), "rows 1400 medals 1, finished 1");
    }
}

// The end stored, the table's write refused and given up: the row lives in memory only, and
// the next start writes it, once.
TEST(StoryEnd, ATableWriteRefusedAfterTheEndIsWrittenByTheNextStart) {
    story_world story;
    KS50::SetStorageFaultChooser(
        [](long long, const char* what) { return what == nullptr || std::string(what) == "file"; });
    story.end(1500);
    KS50::SetStorageFaultChooser(nullptr);
    ASSERT_TRUE(refused_save_waiting());
    EXPECT_EQ(refused_save_take().reason, "the score table: No space left on device");
    EXPECT_EQ(story.told(), 0);
    EXPECT_EQ(story.on_disk(), "rows medals 0, finished 1");
    story.restart();
    EXPECT_EQ(story.on_disk(), "rows 1500 medals 1, finished 1");
    story.restart();
    EXPECT_EQ(story.on_disk(), "rows 1500 medals 1, finished 1");
}

// The end killed at each of its writes in turn, the end's commit and the table's rewrite among
// them; then a start, and the story ended again if its end was not stored. The table holds one
// row, and the start leaves nothing of a killed rewrite beside it.
TEST(StoryEnd, KilledAtAnyWriteOfTheEndTheStoryScoresOnce) {
    bool finished = false;
    for (int n = 1; n < 100 && !finished; ++n) {
        SCOPED_TRACE("killed at write " + std::to_string(n));
        story_world story;
        // The child writes over the store alone: the parent's connection goes first.
        story.stop();
        story.world.close();
        const int reported =
            KS50::test::KillWriterAtWrite(n, [&story](const KS50::test::TReportCommit& report) {
                story.world.open();
                story.start();
                story.end(1500);
                report(1);
            });
        finished = reported < 0;  // every write happened: the child ended by itself
        story.world.open();
        story.start();
        const std::string after = story.on_disk();
        EXPECT_TRUE(after == "rows 1500 medals 1, finished 1" ||
                    (!finished && after == "rows medals 0, finished 0"))
            << after;
        if (after.find("finished 0") != std::string::npos) {
            story.end(1400);
            EXPECT_EQ(story.on_disk(), "rows 1400 medals 1, finished 1");
        }
        for (const auto& entry : std::filesystem::directory_iterator(story.world.folder.Path())) {
            EXPECT_EQ(entry.path().filename().string().rfind(".hiscore.dat.", 0), std::string::npos)
                << entry.path();
        }
        EXPECT_EQ(story.told(), 0);
    }
    EXPECT_TRUE(finished) << "the end still had writes after 100";
}

// The developer's shortcut keys as the game window would report them: each press seen once.
class key_links : public board_window_links {
public:
    bool debug_key_down(int key_code) override {
        const bool down = key_code == pressed;
        if (down) {
            pressed = 0;
        }
        return down;
    }
    int pressed = 0;
};

TEST_F(ScoreTest, TheDebugKeySAddsARandomLocalScoreInDeveloperRunsOnly) {
    key_links keys;
    board_window_links::set(&keys);
    game_score_system_startup(kModes, world.script.get());
    game_score_system_get()->set_player("Bob");
    board_2d game;
    game_state playing;
    playing.owner_board = &game;
    auto count = [] {
        game_score_system reader;
        reader.SetRequestField(KS50::kHiscoreFieldGameMode, score_system::kMedalName);
        reader.set_player("Bob");
        return reader.GetScoreCount(true);
    };

    keys.pressed = game_state::kKeyScore;
    playing.update();
    EXPECT_EQ(count(), 0);  // not a developer run
    debug_mode_set(true);
    keys.pressed = game_state::kKeyScore;
    playing.update();
    EXPECT_EQ(count(), 1);
    game_score_system reader;
    reader.SetRequestField(KS50::kHiscoreFieldGameMode, score_system::kMedalName);
    reader.set_player("Bob");
    int stored = -1;
    ASSERT_TRUE(reader.GetScoreEntry(true, 0, nullptr, nullptr, nullptr, &stored, nullptr));
    EXPECT_GE(stored, 0);
    EXPECT_LT(stored, game_state::kDebugScoreRange);

    debug_mode_set(false);
    game_score_system_shutdown();
    board_window_links::set(nullptr);
}

// The marks of an accepted submission are written to the score table too: refused, the table
// still names the rows unsent for the next start, so the refusal is told as the others are,
// with its reason, and Try again writes the marks.
struct SubmittedScore : ::testing::Test, hiscore_test::HiscoreWorld {};

TEST_F(SubmittedScore, TheMarksOfAnAcceptedSubmissionTheDiskRefusedAreToldAndTryAgainWritesThem) {
    auto unsent_on_disk = [] {
        game_score_system reader;
        reader.SetRequestField(KS50::kHiscoreFieldGameMode, hiscore_test::kModes[0]);
        reader.set_player(profiles::current_user_name());
        return reader.FindPlayerScore(0, nullptr, nullptr, nullptr);
    };
    refused_saves_clear();
    ASSERT_TRUE(score()->AddLocalScore(1200, false, TString()));
    ASSERT_TRUE(score()->Submit("Annie", "", false, KS50::kHiscoreSubmitScore));
    KS50::SetStorageFault("full:1");
    int result = KS50::kHiscoreRunning;
    TString error;
    ASSERT_TRUE(poll_until([] {},
                           [&] {
                               result = score()->Poll(&error, nullptr);
                               return result != KS50::kHiscoreRunning;
                           }));
    KS50::SetStorageFault("");
    EXPECT_EQ(result, KS50::kHiscoreDone) << error.CStr();
    EXPECT_TRUE(unsent_on_disk());
    ASSERT_TRUE(refused_save_waiting());
    const refused_save refusal = refused_save_take();
    EXPECT_STREQ(refusal.reason.CStr(), "the score table: No space left on device");
    EXPECT_FALSE(refused_save_waiting());  // told once
    refusal.retry();
    EXPECT_FALSE(refused_save_waiting());
    EXPECT_FALSE(unsent_on_disk());
}

}  // namespace
