// Players over the real preferences database: adding, selecting, renaming and deleting, the
// current player's values, and the script's globals and predicates.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/files/storage_faults.h"
#include "core/prefs/prefs_db.h"
#include "game/flow/game_profiles.h"
#include "game/flow/pers_io_refusals.h"
#include "tests/game/flow/profile_world.h"

namespace {

using KS50::TString;
using test_flow::profile_world;

// Records what a change of player asks of the game variables and the score.
struct recording_hooks : profile_vars_hook, profile_score_hook {
    void save() override {
        calls.push_back("save " + std::string(profiles::current_user_name().CStr()));
    }
    void select_user() override {
        calls.push_back("select " + std::string(profiles::current_user_name().CStr()));
    }
    void clear() override { calls.push_back("clear"); }
    void set_player(const TString& name) override {
        calls.push_back("score " + std::string(name.CStr()));
    }
    unsigned play_clock_ms() override { return clock; }

    std::vector<std::string> calls;
    unsigned clock = 0;
};

struct ProfilesTest : ::testing::Test {
    void add(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            world.players->add_user(name);
        }
    }
    bool lua_flag(const char* expression) {
        world.script->DoLuaString((std::string("r = (") + expression + ") and 1 or 0").c_str());
        return world.script->GetGlobalNumber("r") == 1;
    }
    int stored_current_user() {
        KS50::TPrefsDB database(true);
        return database.GetInt(profiles::kCurrentUserKey, -99, KS50::TPrefsDB::kGlobals);
    }

    profile_world world;
};

TEST_F(ProfilesTest, DeletingPicksThePreviousPlayerOrTheLast) {
    struct row {
        int deleted;
        int current_after;
        const char* name_after;
    };
    const row rows[] = {{0, 1, "C"}, {1, 0, "A"}, {2, 1, "B"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.deleted);
        profile_world fresh;
        fresh.players->add_user("A");
        fresh.players->add_user("B");
        fresh.players->add_user("C");
        fresh.players->delete_user(r.deleted);
        EXPECT_EQ(profiles::num_users(), 2);
        EXPECT_EQ(profiles::current_user(), r.current_after);
        EXPECT_EQ(profiles::current_user_name(), r.name_after);
    }
}

TEST_F(ProfilesTest, DeletingTheLastPlayerLeavesNobodyAndNoWriteMakesOneAgain) {
    add({"Solo"});
    world.players->delete_user(0);
    EXPECT_EQ(profiles::current_user(), -1);
    EXPECT_EQ(stored_current_user(), -1);
    profiles::set_user_int("time_played", 5);
    profiles::set_user_str("name", "ghost");
    EXPECT_EQ(profiles::num_users(), 0);
    EXPECT_EQ(profiles::get_user_int("time_played", 7), 7);
    world.reopen();
    EXPECT_EQ(profiles::num_users(), 0);
    EXPECT_EQ(profiles::current_user(), -1);
}

TEST_F(ProfilesTest, DeletingAnIndexOutsideTheListDoesNothing) {
    add({"A", "B"});
    std::vector<std::string> deleted;
    world.players->set_on_delete_user(
        [&](const TString& name) { deleted.emplace_back(name.CStr()); });
    recording_hooks hooks;
    world.players->set_vars_hook(&hooks);
    world.players->delete_user(2);
    world.players->delete_user(-1);
    EXPECT_TRUE(deleted.empty());
    EXPECT_TRUE(hooks.calls.empty());
    EXPECT_EQ(profiles::num_users(), 2);
    EXPECT_EQ(profiles::current_user(), 1);
}

TEST_F(ProfilesTest, SelectionOfAPlayerSavesThePreviousVariablesFirstAndKeepsThemApart) {
    add({"A", "B", "C"});
    recording_hooks hooks;
    world.players->set_vars_hook(&hooks);
    world.players->set_score_hook(&hooks);
    EXPECT_TRUE(world.players->select_user(0));
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"save C", "score A", "select A"}));

    // With C current, deleting A moves C to index 1: C's variables are saved as C's.
    world.players->select_user(2);
    hooks.calls.clear();
    world.players->delete_user(0);
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"save C", "score C", "select C"}));

    // Deleting the current player saves nobody's variables into another's.
    hooks.calls.clear();
    world.players->delete_user(1);
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"save ", "score B", "select B"}));
}

TEST_F(ProfilesTest, SelectionAcceptsMinusOneAndRefusesOutsideTheList) {
    add({"A", "B"});
    EXPECT_FALSE(world.players->select_user(2));
    EXPECT_FALSE(world.players->select_user(-2));
    EXPECT_EQ(profiles::current_user(), 1);
    EXPECT_TRUE(world.players->select_user(-1));
    EXPECT_EQ(profiles::current_user(), -1);
    EXPECT_EQ(profiles::current_user_name(), "");
    world.players->select_user(0);
    world.reopen();
    EXPECT_EQ(profiles::current_user(), 0);
    EXPECT_EQ(profiles::current_user_name(), "A");
}

// The leaving player's save writes a value and commits it (or has it refused), looking at the
// file as a program killed right then would find it.
struct committing_save : profile_vars_hook {
    explicit committing_save(ProfilesTest& owner) : test(owner) {}
    void save() override {
        const int mark = profiles::write_mark();
        profiles::set_user_int("left_at", 7, false);
        if (refused) {
            profiles::drop_since(mark);  // a game save refused takes its writes back
        } else {
            profiles::commit();
        }
        current_on_disk = test.stored_current_user();
    }
    void select_user() override {}
    void clear() override {}

    ProfilesTest& test;
    bool refused = false;
    int current_on_disk = -99;
};

TEST_F(ProfilesTest, AChangeOfPlayerReachesTheDiskInTheLeavingPlayersSave) {
    add({"A", "B"});
    committing_save hook(*this);
    world.players->set_vars_hook(&hook);
    ASSERT_TRUE(world.players->select_user(0));
    // One commit held both: killed right after it, the program restarts with A current and
    // B's value kept.
    EXPECT_EQ(hook.current_on_disk, 0);
    world.reopen();
    EXPECT_EQ(profiles::current_user(), 0);
    EXPECT_TRUE(world.players->select_user(1));
    EXPECT_EQ(profiles::get_user_int("left_at", 0), 7);
}

TEST_F(ProfilesTest, AChangeOfPlayerIsStoredWhenTheLeavingPlayersSaveIsRefused) {
    add({"A", "B"});
    committing_save hook(*this);
    hook.refused = true;
    world.players->set_vars_hook(&hook);
    ASSERT_TRUE(world.players->select_user(0));
    EXPECT_EQ(hook.current_on_disk, 1);
    world.reopen();
    EXPECT_EQ(profiles::current_user(), 0);
    world.players->select_user(1);
    EXPECT_EQ(profiles::get_user_int("left_at", 0), 0);
}

TEST_F(ProfilesTest, ANewPlayerIsCurrentAtOnceWithTheTutorialToCome) {
    add({"A"});
    profiles::set_user_int("tutorial_on", 0);
    profiles::set_user_int("time_played", 300);
    std::vector<std::string> added;
    world.players->set_on_new_user([&](const TString& name) { added.emplace_back(name.CStr()); });
    add({"B"});
    EXPECT_EQ(added, std::vector<std::string>{"B"});
    EXPECT_EQ(profiles::current_user_name(), "B");
    EXPECT_TRUE(lua_flag("is_tutorialized()"));
    EXPECT_EQ(profiles::get_user_int("time_played", -1), 0);
    EXPECT_EQ(profiles::get_user_int("finished", -1), 0);

    world.script->DoLuaString("skip_tutorial()");
    EXPECT_FALSE(lua_flag("is_tutorialized()"));
    world.players->select_user(0);
    EXPECT_FALSE(lua_flag("is_tutorialized()"));
    EXPECT_EQ(profiles::get_user_int("time_played", -1), 300);
}

TEST_F(ProfilesTest, ScriptGlobalsReadAndWriteTheCurrentPlayer) {
    add({"Ann", "Bob"});
    world.script->DoLuaString(
        "set_user_int('score', 42) set_user_str('motto', \"it's \\\"quoted\\\"\")"
        " n = get_num_users() i = get_user_int('score', 0) s = get_user_str('motto', '')"
        " d = get_user_int('absent', 9)");
    EXPECT_EQ(world.script->GetGlobalNumber("n"), 2);
    EXPECT_EQ(world.script->GetGlobalNumber("i"), 42);
    EXPECT_EQ(world.script->GetGlobalString("s"), "it's \"quoted\"");
    EXPECT_EQ(world.script->GetGlobalNumber("d"), 9);
    EXPECT_TRUE(lua_flag("is_name_in_use('Ann')"));
    EXPECT_FALSE(lua_flag("is_name_in_use('ann')"));
    world.script->DoLuaString("set_user_int('playthrough_on', 1)");
    EXPECT_TRUE(lua_flag("is_playthrough_started()"));
    world.players->select_user(0);
    EXPECT_FALSE(lua_flag("is_playthrough_started()"));
    EXPECT_EQ(profiles::get_user_int("score", 0), 0);
}

TEST_F(ProfilesTest, RenamingTellsTheOldAndNewNameAndLeavesOthersAlone) {
    add({"Bob", "Eve"});
    std::vector<std::string> renamed;
    world.players->set_on_rename_user([&](const TString& from, const TString& to) {
        renamed.push_back(std::string(from.CStr()) + ">" + to.CStr());
    });
    world.players->rename_user(0, "Al");
    world.players->rename_user(5, "Nobody");
    EXPECT_EQ(renamed, std::vector<std::string>{"Bob>Al"});
    EXPECT_EQ(profiles::user_name(0), "Al");
    EXPECT_EQ(profiles::num_users(), 2);
}

TEST_F(ProfilesTest, ANameIsAPlayersOwnWithoutRegardToCaseOrTheSpacesAroundIt) {
    add({"Ann", "Bob"});
    using verdict = profiles::name_verdict;
    const std::string longest(profiles::kMaxNameLength, 'x');
    const std::string too_long = longest + "y";
    const struct {
        const char* name;
        int index;
        verdict expected;
    } rows[] = {
        {"", profiles::kNoUser, verdict::empty},
        {" \t ", 0, verdict::empty},
        {" ann ", profiles::kNoUser, verdict::taken},
        {"ANN", 1, verdict::taken},
        {"Ann", 0, verdict::unchanged},
        {"ann", 0, verdict::ok},
        {" Cleo", profiles::kNoUser, verdict::ok},
        {longest.c_str(), profiles::kNoUser, verdict::ok},
        {too_long.c_str(), 1, verdict::too_long},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(profiles::check_name(row.name, row.index), row.expected)
            << '"' << row.name << "\" for " << row.index;
    }
    EXPECT_EQ(profiles::tidy_name("  Zoë  \t"), "Zoë");
}

TEST_F(ProfilesTest, ARenameToNoNameAnothersNameOrItsOwnChangesNothing) {
    add({"Ann", "Bob"});
    std::vector<std::string> renamed;
    world.players->set_on_rename_user([&](const TString& from, const TString& to) {
        renamed.push_back(std::string(from.CStr()) + ">" + to.CStr());
    });
    for (const char* refused : {"", "   ", " bob", "Ann"}) {
        world.players->rename_user(0, refused);
        EXPECT_EQ(profiles::user_name(0), "Ann") << '"' << refused << '"';
    }
    EXPECT_TRUE(renamed.empty());
    EXPECT_TRUE(world.logged("profiles: Player 0 keeps its name: \"bob\" is another player's"));
    world.players->rename_user(0, "  Annie ");
    EXPECT_EQ(renamed, std::vector<std::string>{"Ann>Annie"});
    EXPECT_EQ(profiles::user_name(0), "Annie");
    EXPECT_EQ(profiles::user_name(1), "Bob");
}

TEST_F(ProfilesTest, ResetProgressAndPlayTime) {
    add({"A"});
    recording_hooks hooks;
    world.players->set_vars_hook(&hooks);
    world.players->set_score_hook(&hooks);
    hooks.clock = 61999;
    world.players->add_time_played();
    world.players->add_time_played();
    EXPECT_EQ(profiles::get_user_int("time_played", 0), 122);
    profiles::set_user_int("diary_enabled", 1);
    world.players->reset_progress();
    EXPECT_EQ(profiles::get_user_int("time_played", -1), 0);
    EXPECT_EQ(profiles::get_user_int("diary_enabled", -1), 0);
    EXPECT_EQ(hooks.calls, std::vector<std::string>{"clear"});
}

TEST_F(ProfilesTest, GlobalsGoWithTheProfiles) {
    add({"A"});
    world.close();
    world.script->DoLuaString(
        "r = (get_num_users == nil and is_tutorialized == nil and is_playing_collectors == nil)"
        " and 1 or 0");
    EXPECT_EQ(world.script->GetGlobalNumber("r"), 1);
}

// A rename or a delete the disk refuses stands in the game and is told; the player's files stay
// where they are until a commit stores the change (their callbacks run only then): its Try
// again, or after Play on the game's next commit, here another player's value.
TEST(ProfilesRefused, ARefusedRenameOrDeleteStandsAndItsFilesFollowTheCommitThatStoresIt) {
    struct change {
        const char* what;
        std::function<bool(profiles&)> make;
        const char* players_after;
        const char* files_after;
    };
    const change changes[] = {
        {"rename", [](profiles& players) { return players.rename_user(0, "Anna"); },
         "Anna Bob / Bob", "move Ann Anna"},
        {"delete", [](profiles& players) { return players.delete_user(0); }, "Bob / Bob",
         "delete Ann"},
    };
    for (const change& c : changes) {
        for (const bool try_again : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (try_again ? ", Try again" : ", Play on"));
            KS50::SetStorageFault("full:1000000000");  // armed before the players' file opens
            profile_world world;
            world.players->add_user("Ann");
            world.players->add_user("Bob");
            std::string files;
            world.players->set_on_rename_user([&files](const TString& from, const TString& to) {
                files += std::string("move ") + from.CStr() + " " + to.CStr();
            });
            world.players->set_on_delete_user(
                [&files](const TString& name) { files += std::string("delete ") + name.CStr(); });
            const auto players = [] {
                std::string kept;
                for (int i = 0; i < profiles::num_users(); ++i) {
                    kept += std::string(profiles::user_name(i).CStr()) + " ";
                }
                return kept + "/ " + profiles::current_user_name().CStr();
            };
            refused_saves_clear();
            KS50::SetStorageFault("full:1");
            EXPECT_TRUE(c.make(*world.players));
            KS50::SetStorageFault("full:1000000000");
            EXPECT_EQ(players(), c.players_after);
            EXPECT_EQ(files, "") << "files changed for a change the disk refused";
            ASSERT_TRUE(refused_save_waiting()) << "not told";
            const refused_save told = refused_save_take();
            EXPECT_FALSE(refused_save_waiting()) << "told twice";
            if (try_again) {
                told.retry();
            } else {
                told.give_up();
                EXPECT_EQ(files, "");
                profiles::set_user_int("mute", 1);
            }
            EXPECT_FALSE(refused_save_waiting());
            EXPECT_EQ(files, c.files_after);
            world.reopen();
            EXPECT_EQ(players(), c.players_after);
            refused_saves_clear();
            KS50::SetStorageFault("");
        }
    }
}

// An end of the story refused and given up waits for its own player's next end: another
// player's end in between stores none of its writes, and its player's next end (the summary's)
// stores them.
TEST(ProfilesRefused, AnEndGivenUpJoinsItsOwnPlayersNextEndOnly) {
    KS50::SetStorageFault("full:1000000000");  // armed before the players' file opens
    profile_world world;
    world.players->add_user("Ann");
    world.players->add_user("Bob");
    ASSERT_TRUE(world.players->select_user(0));
    refused_saves_clear();
    KS50::SetStorageFault("refuse:1");
    world.players->finish_playthrough([] { profiles::set_user_int("ann_end", 1, false); });
    ASSERT_TRUE(refused_save_waiting());
    refused_saves_clear();  // given up at its notice
    KS50::SetStorageFault("full:1000000000");
    ASSERT_TRUE(world.players->select_user(1));
    world.players->finish_playthrough(nullptr);
    EXPECT_EQ(profiles::get_user_int("ann_end", 0), 0) << "Ann's end was stored for Bob";
    ASSERT_TRUE(world.players->select_user(0));
    world.players->finish_playthrough(nullptr);
    EXPECT_EQ(profiles::get_user_int("ann_end", 0), 1) << "Ann's end was lost";
    EXPECT_EQ(profiles::get_user_int("finished", 0), 1);
    KS50::SetStorageFault("");
}

// A given-up end follows its player through a rename and goes with a deleted one: a new player
// who takes the deleted one's name must not store the old story's writes at their own end.
TEST(ProfilesRefused, AnEndGivenUpFollowsARenameAndGoesWithADelete) {
    KS50::SetStorageFault("full:1000000000");
    profile_world world;
    world.players->add_user("Ann");
    world.players->add_user("Bob");
    auto give_up_end = [&](int index, const char* key) {
        ASSERT_TRUE(world.players->select_user(index));
        refused_saves_clear();
        KS50::SetStorageFault("refuse:1");
        world.players->finish_playthrough([key] { profiles::set_user_int(key, 1, false); });
        ASSERT_TRUE(refused_save_waiting());
        refused_saves_clear();
        KS50::SetStorageFault("full:1000000000");
    };
    give_up_end(0, "ann_end");
    give_up_end(1, "bob_end");
    ASSERT_TRUE(world.players->rename_user(0, "Anna"));
    ASSERT_TRUE(world.players->select_user(0));
    world.players->finish_playthrough(nullptr);
    EXPECT_EQ(profiles::get_user_int("ann_end", 0), 1) << "the end did not follow the rename";

    ASSERT_TRUE(world.players->delete_user(1));
    ASSERT_TRUE(world.players->add_user("Bob"));
    world.players->finish_playthrough(nullptr);
    EXPECT_EQ(profiles::get_user_int("bob_end", 0), 0)
        << "the deleted Bob's end reached the new Bob";
    KS50::SetStorageFault("");
}

// The players as the profiles hold them: their names, then "/" and the current one's.
std::string players_and_current() {
    std::string kept;
    for (int i = 0; i < profiles::num_users(); ++i) {
        kept += std::string(profiles::user_name(i).CStr()) + " ";
    }
    return kept + "/ " + profiles::current_user_name().CStr();
}

// Every refusal waiting answered Play on.
void play_on_all() {
    while (refused_save_waiting()) {
        refused_save_take().give_up();
    }
}

// The newest choice of a player is stored, whether or not it equals the stored one: N0 chosen
// back after a refused choice of N1, or after a refused delete that chose N1, is the player the
// next start greets once a commit has room.
TEST(ProfilesRefused, AChoiceBackToTheStoredPlayerTakesThePlaceOfAWaitingOne) {
    const struct {
        const char* what;
        std::function<bool(profiles&)> refused;
        const char* players_after;
    } roads[] = {
        {"a choice", [](profiles& players) { return players.select_user(1); }, "N0 N1 N2 / N0"},
        {"a delete", [](profiles& players) { return players.delete_user(2); }, "N0 N1 / N0"},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.what);
        KS50::SetStorageFault("full:1000000000");  // armed before the players' file opens
        profile_world world;
        for (const char* name : {"N0", "N1", "N2"}) {
            world.players->add_user(name);
        }
        ASSERT_TRUE(world.players->select_user(0));
        refused_saves_clear();
        KS50::SetStorageFault("full:1");
        ASSERT_TRUE(road.refused(*world.players));
        ASSERT_TRUE(refused_save_waiting()) << "not told";
        play_on_all();
        ASSERT_TRUE(world.players->select_user(0));
        play_on_all();
        KS50::SetStorageFault("full:1000000000");
        profiles::set_user_int("level", 3);  // N0's progress, on a disk with room
        EXPECT_FALSE(profiles::unstored());
        world.reopen();
        EXPECT_EQ(players_and_current(), road.players_after);
        EXPECT_EQ(profiles::get_user_int("level", 0), 3);
        refused_saves_clear();
        KS50::SetStorageFault("");
    }
}

// A new player refused and played on leaves the run unsaved, the newcomer's alone: what earlier
// notices' Play on kept (a value, a rename) is still stored once the disk has room, at the run's
// next commit or at the quit's, and what follows it (the renamed player's files) follows then;
// nothing of the unsaved run is stored with it.
TEST(ProfilesRefused, WhatWaitedBeforeANewcomerGivenUpIsStoredOnceTheDiskTakesIt) {
    for (const bool at_quit : {false, true}) {
        SCOPED_TRACE(at_quit ? "the quit's commit" : "a later commit of the run");
        KS50::SetStorageFault("full:1000000000");
        profile_world world;
        world.players->add_user("Ann");
        world.players->add_user("Bob");
        ASSERT_TRUE(world.players->select_user(0));
        std::string files;
        world.players->set_on_rename_user([&files](const TString& from, const TString& to) {
            files += std::string("move ") + from.CStr() + " " + to.CStr();
        });
        refused_saves_clear();
        KS50::SetStorageFault("full:1");
        profiles::set_user_int("level", 5);
        ASSERT_TRUE(world.players->rename_user(0, "Anna"));
        ASSERT_TRUE(refused_save_waiting());
        play_on_all();
        EXPECT_FALSE(world.players->add_user("Dan"));
        ASSERT_TRUE(refused_save_waiting());
        refused_save_take().give_up();  // Play on: the run goes on unsaved, with Dan
        ASSERT_TRUE(world.players->run_unsaved());
        EXPECT_EQ(players_and_current(), "Anna Bob Dan / Dan");
        profiles::set_user_int("level", 9);
        EXPECT_TRUE(profiles::unstored());
        EXPECT_FALSE(profiles::commit(true)) << "stored on a full disk";
        EXPECT_EQ(files, "");

        KS50::SetStorageFault("full:1000000000");  // room again
        if (at_quit) {
            EXPECT_TRUE(profiles::commit(true));
        } else {
            profiles::set_user_int("mute", 1);
        }
        EXPECT_FALSE(profiles::unstored());
        EXPECT_EQ(files, "move Ann Anna");
        EXPECT_FALSE(refused_save_waiting());
        world.reopen();
        EXPECT_EQ(players_and_current(), "Anna Bob / Anna");
        EXPECT_EQ(profiles::get_user_int("level", 0), 5);
        refused_saves_clear();
        KS50::SetStorageFault("");
    }
}

// The score hook's side of a story's end: the end it hands over once, and the rows it settles,
// each as the player the requests carry and the end that player has stored.
struct end_hooks : profile_score_hook {
    void set_player(const TString& name) override { player = name.CStr(); }
    unsigned play_clock_ms() override { return 0; }
    TString take_story_end() override { return std::exchange(end, TString()); }
    void settle_story_end() override {
        const TString stored = profiles::get_user_str(kStoryEndKey, TString());
        if (stored.IsNotEmpty()) {
            settled += player + " " + stored.CStr() + ";";
        }
    }
    std::string player;
    TString end;
    std::string settled;
};

// An end played on from a refusal and stored after another player was chosen is scored as the
// player's whose end it is, and the requests go on carrying the current player's name.
TEST(ProfilesRefused, AnEndStoredAfterAnotherPlayerIsChosenIsScoredAsItsPlayers) {
    KS50::SetStorageFault("full:1000000000");
    profile_world world;
    end_hooks hooks;
    world.players->set_score_hook(&hooks);
    world.players->add_user("Robin");
    world.players->add_user("Bea");
    ASSERT_TRUE(world.players->select_user(0));
    refused_saves_clear();
    KS50::SetStorageFault("full:1");
    hooks.end = "end-1";
    world.players->finish_playthrough(nullptr);
    ASSERT_TRUE(refused_save_waiting());
    play_on_all();
    ASSERT_TRUE(world.players->select_user(1));
    play_on_all();
    EXPECT_EQ(hooks.settled, "") << "scored before the end was stored";
    KS50::SetStorageFault("full:1000000000");
    EXPECT_TRUE(profiles::commit(true));
    EXPECT_EQ(hooks.settled, "Robin end-1;");
    EXPECT_EQ(hooks.player, "Bea");
    world.players->set_score_hook(nullptr);
    refused_saves_clear();
    KS50::SetStorageFault("");
}

}  // namespace
