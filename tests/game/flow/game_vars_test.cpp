// The game variables and the hint tasks over the real script, serialiser and preferences
// database: stored lists read up to their first bad entry, each player keeping their own
// variables across switches, the current task moving past done tasks, and a stored current
// task brought back into a shortened task list.
#include "game/flow/game_vars.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>

#include <memory>
#include <string>
#include <vector>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/flow/hint_tasks.h"
#include "game/flow/pers_manager.h"
#include "game/model/game_log.h"
#include "tests/core/script/log_capture.h"
#include "tests/game/flow/profile_world.h"
#include "tests/game/support/hostile_numbers.h"

namespace {

using KS50::TString;

struct GameVarsTest : ::testing::Test {
    GameVarsTest() {
        vars.init(world.script.get());
        world.players->set_vars_hook(&vars);
    }
    ~GameVarsTest() override {
        world.players->set_vars_hook(nullptr);
        vars.shutdown();
    }

    test_flow::profile_world world;
    game_vars vars;
};

TEST_F(GameVarsTest, AStoredListEndsAtItsFirstEntryNotAboveZero) {
    world.players->add_user("Bob");
    vars.active_glyphex_parts = {3, 7, 0, 5};
    vars.solved_glyphex_parts = {-2, 4};
    vars.active_places = {"pier", "", "dock"};
    vars.incoming_message = "t_lamp";
    vars.last_place_visited = "pier";
    vars.save();

    vars.select_user();
    EXPECT_EQ(vars.active_glyphex_parts, (std::vector<int>{3, 7}));
    EXPECT_TRUE(vars.solved_glyphex_parts.empty());
    EXPECT_EQ(vars.active_places, std::vector<TString>{"pier"});
    EXPECT_STREQ(vars.incoming_message.CStr(), "t_lamp");
    EXPECT_STREQ(vars.last_place_visited.CStr(), "pier");
}

// A saved part number no int holds: NaN and the negative ones end the list as 0 does, the
// large ones are held to the int range; each changed value says so once.
TEST_F(GameVarsTest, HostileStoredPartNumbersEndTheListOrAreHeld) {
    const struct {
        std::vector<int> parts;
        bool logged;
    } expected[game_test::kHostileCount] = {
        {{3}, true},
        {{3, INT_MAX, 5}, true},
        {{3}, true},
        {{3, INT_MAX, 5}, true},
        {{3}, false},
        {{3, INT_MAX, 5}, true},
        {{3, INT_MAX, 5}, true},
    };
    for (size_t i = 0; i < game_test::kHostileCount; ++i) {
        const std::string v = game_test::kHostileNumbers[i].lua;
        world.script->DoLuaString(("saved = {active_glyphex_parts = {3, " + v + ", 5}}").c_str());
        std::unique_ptr<KS50::TLuaTable> saved = world.script->GetGlobalTable("saved");
        ASSERT_TRUE(saved);
        KS50::test::TLogCapture log;
        vars.vars_module.read_table(*saved);
        EXPECT_EQ(vars.active_glyphex_parts, expected[i].parts) << v;
        const std::string text = log.Text();
        const std::string line = "Number for active_glyphex_parts out of range";
        const size_t first = text.find(line);
        EXPECT_EQ(first != std::string::npos, expected[i].logged) << v;
        if (first != std::string::npos) {
            EXPECT_EQ(text.find(line, first + 1), std::string::npos) << v;
        }
    }
}

// A part number below 1 or a place without a name would cut its stored list short at the next
// load: the setters refuse them, and every list reads back whole and saves again unchanged.
TEST_F(GameVarsTest, PartsBelowOneAndNamelessPlacesAreRefusedSoEveryListReadsBackWhole) {
    world.players->add_user("Bob");
    for (int part : {3, 0, -2, 7}) {
        vars.glyphex_enable_part(part);
        vars.glyphex_solve_part(part);
    }
    for (const char* place : {"pier", "", "dock"}) {
        vars.visit_place(place);
    }
    EXPECT_TRUE(
        world.logged("game_vars: Glyphex part 0 refused (enable): parts are numbered from 1"));
    EXPECT_TRUE(world.logged("game_vars: A visit to a place without a name refused"));
    const auto stored = [] {
        const int length = profiles::get_user_bytes("vars_globals", nullptr, 0);
        std::string text(size_t(length > 0 ? length : 0), '\0');
        if (length > 0) {
            profiles::get_user_bytes("vars_globals", &text[0], length);
        }
        return text;
    };
    vars.save();
    const std::string saved = stored();
    ASSERT_FALSE(saved.empty());

    vars.select_user();
    EXPECT_EQ(vars.active_glyphex_parts, (std::vector<int>{3, 7}));
    EXPECT_EQ(vars.solved_glyphex_parts, (std::vector<int>{3, 7}));
    EXPECT_EQ(vars.active_places, (std::vector<TString>{"pier", "dock"}));
    EXPECT_STREQ(vars.last_place_visited.CStr(), "dock");
    vars.save();
    EXPECT_EQ(stored(), saved);
}

TEST_F(GameVarsTest, EachPlayerKeepsTheirOwnVariablesAcrossSwitches) {
    world.players->add_user("Bob");
    EXPECT_STREQ(vars.user_name.CStr(), "Bob");
    vars.glyphex_enable_part(3);
    vars.glyphex_solve_part(3);
    vars.visit_place("mill");
    vars.incoming_message = "letter";

    // Al is new: Bob's variables are saved under Bob first, Al starts empty.
    world.players->add_user("Al");
    EXPECT_STREQ(vars.user_name.CStr(), "Al");
    EXPECT_TRUE(vars.active_glyphex_parts.empty());
    EXPECT_TRUE(vars.active_places.empty());
    EXPECT_TRUE(vars.incoming_message.IsEmpty());
    vars.glyphex_enable_part(9);

    ASSERT_TRUE(world.players->select_user(0));
    EXPECT_EQ(vars.active_glyphex_parts, std::vector<int>{3});
    EXPECT_EQ(vars.solved_glyphex_parts, std::vector<int>{3});
    EXPECT_EQ(vars.active_places, std::vector<TString>{"mill"});
    EXPECT_STREQ(vars.last_place_visited.CStr(), "mill");
    EXPECT_STREQ(vars.incoming_message.CStr(), "letter");

    ASSERT_TRUE(world.players->select_user(1));
    EXPECT_EQ(vars.active_glyphex_parts, std::vector<int>{9});

    // The exit saves the current player too.
    vars.glyphex_enable_part(10);
    vars.shutdown();
    vars.init(world.script.get());
    vars.select_user();
    EXPECT_EQ(vars.active_glyphex_parts, (std::vector<int>{9, 10}));
}

TEST_F(GameVarsTest, ADeletedPlayerIsForgottenNotWrittenBack) {
    world.players->add_user("Bob");
    vars.glyphex_enable_part(4);
    vars.save();
    world.players->add_user("Al");
    ASSERT_TRUE(world.players->select_user(0));
    // Deleting Bob selects Al: Bob's name is no player any more, so nothing is saved for him
    // (into whoever the profiles name meanwhile), and Al's own variables load.
    world.players->delete_user(0);
    EXPECT_STREQ(vars.user_name.CStr(), "Al");
    EXPECT_TRUE(vars.active_glyphex_parts.empty());
    EXPECT_FALSE(world.logged("could not be saved"));
}

// A rename, were it only of the letters' case, keeps the player whose variables are loaded:
// the next change of player saves them under the new name.
TEST_F(GameVarsTest, ARenamedPlayerKeepsTheirVariablesAcrossTheNextSwitch) {
    for (const char* renamed : {"Anna", "ann", "ANN"}) {
        SCOPED_TRACE(renamed);
        world.players->add_user("Bob");
        world.players->add_user("Ann");
        vars.visit_place("mill");
        vars.glyphex_enable_part(2);
        world.players->rename_user(1, renamed);
        ASSERT_STREQ(profiles::current_user_name().CStr(), renamed);
        ASSERT_TRUE(world.players->select_user(0));
        EXPECT_TRUE(vars.active_places.empty());
        ASSERT_TRUE(world.players->select_user(1));
        EXPECT_EQ(vars.active_places, std::vector<TString>{"mill"});
        EXPECT_STREQ(vars.last_place_visited.CStr(), "mill");
        EXPECT_EQ(vars.active_glyphex_parts, std::vector<int>{2});
        world.players->delete_user(1);
        world.players->delete_user(0);
    }
}

// The demo's task file: explore_house, solve_glyphex, light_lamp, open_cellar.
struct HintTasksTest : ::testing::Test {
    HintTasksTest() {
        world.players->add_user("Bob");
        pers.init("game", "lv", world.script.get());
        tasks.load_tasks(*world.script, pers);
    }

    test_flow::profile_world world;
    pers_manager pers;
    hint_tasks tasks;
};

TEST_F(HintTasksTest, TheCurrentTaskMovesPastEveryDoneTaskOnlyWhenItIsDone) {
    ASSERT_EQ(tasks.task_count(), 4);
    EXPECT_STREQ(tasks.current_hint_key().CStr(), "t_explore_house");
    EXPECT_EQ(pers.modules.back(), &tasks.hints_module);

    // Not the current task: marked, the current one stays.
    world.script->DoLuaString("hint_done('solve_glyphex') hint_done('light_lamp')");
    EXPECT_TRUE(tasks.tasks[1].done);
    EXPECT_EQ(tasks.cur_task, 0);
    // The current one, with the next two done already: forward by three.
    tasks.hint_done("explore_house");
    EXPECT_EQ(tasks.cur_task, 3);
    EXPECT_STREQ(tasks.current_hint_key().CStr(), "t_open_cellar");
    // The last task: the current task is the number of tasks, and there is no hint.
    tasks.hint_done("open_cellar");
    EXPECT_EQ(tasks.cur_task, 4);
    EXPECT_TRUE(tasks.current_hint_key().IsEmpty());
}

TEST_F(HintTasksTest, AnUnknownTaskEndsTheProgramNamingTheTaskAndTheScriptLine) {
    // The fatal line reaches the console; this one writes to the error stream the test reads.
    auto ends = [this] {
        game_log_console_set(
            [](const TString& line, int) { std::fprintf(stderr, "%s\n", line.CStr()); });
        world.script->DoLuaString("\n\nhint_done('well')");
    };
    EXPECT_EXIT(ends(), ::testing::ExitedWithCode(1), "hints: Hint well doesn't exist\\..*line 3");
}

TEST_F(HintTasksTest, TheFlagsComeBackAndACurrentTaskPastAShortenedListIsClamped) {
    tasks.hint_done("explore_house");
    tasks.hint_done("light_lamp");
    pers.save_now(false);
    {
        hint_tasks restored;
        restored.load_tasks(*world.script, pers);
        pers.load_now(false, true);
        EXPECT_EQ(restored.cur_task, 1);
        EXPECT_TRUE(restored.tasks[0].done);
        EXPECT_FALSE(restored.tasks[1].done);
        EXPECT_TRUE(restored.tasks[2].done);
    }
    // A save made with seven tasks, all done, read by the four-task file.
    for (const char* extra : {"a", "b", "c"}) {
        tasks.tasks.push_back(hint_task{true, extra});
    }
    for (hint_task& task : tasks.tasks) {
        task.done = true;
    }
    tasks.cur_task = 7;
    pers.save_now(false);
    hint_tasks shorter;
    shorter.load_tasks(*world.script, pers);
    pers.remove_module(&tasks.hints_module);
    pers.load_now(false, true);
    EXPECT_EQ(shorter.cur_task, 4);
    EXPECT_TRUE(shorter.current_hint_key().IsEmpty());
}

}  // namespace
