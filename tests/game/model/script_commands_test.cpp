/*
 * Runs the game's script commands as Lua text against a real board and checks the state, replies
 * and log lines they produce. The fixture connects a script, a board, the generic messages and one
 * entity, and its helpers evaluate a Lua expression by storing it in the global r and reading that
 * back. Several commands merely record a request, such as a scene change or a movie, so the tests
 * inspect the board's fields or call its next step themselves. Settings, profiles, mouse and frame
 * time are shared by the process and are reset after each test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "core/script/lua_function.h"
#include "core/script/script.h"
#include "core/settings/settings.h"
#include "core/files/file_index.h"
#include "game/flow/board.h"
#include "game/flow/cursor_manager.h"
#include "game/flow/profiles.h"
#include "game/model/debug_mode.h"
#include "game/model/frame_time.h"
#include "game/model/game_log.h"
#include "game/model/mouse_state.h"
#include "game/model/table_dump.h"
#include "game/objects/message_mngr_realm.h"
#include "game/objects/msg_registry.h"

namespace {

using KS50::TString;

// A board set up on a script, with the generic messages and one 2D entity "hero" in the
// current scene's object map; log lines are collected.
struct CommandsFixture : ::testing::Test {
    // setup comes first because it hands the board the message manager that the following lines
    // fill. Clearing lines at the end drops what setup logged, so a test sees just its own output.
    CommandsFixture() {
        game_log_console_set([this](const TString& line, int) { lines.emplace_back(line.CStr()); });
        game.setup(script, std::make_unique<message_mngr_realm>(&game.registry));
        messages.register_messages(*game.messages());
        register_entity_kind_parents(*game.messages());
        game.messages()->realm_check = false;
        hero.name = "hero";
        game.registry.add(nullptr, &hero);
        lines.clear();
    }
    // The console sink captures this fixture, so it must go before the members do. The other
    // resets keep one test's shared state from reaching the next.
    ~CommandsFixture() override {
        game_log_console_set(nullptr);
        KS50::TSettings::Clear();
        profiles::clear();
        mouse_state::get().reset();
        game_frame_time_set(0);
    }

    TString Text(const std::string& expression) {
        script.DoLuaString(("r = " + expression).c_str());
        return script.GetGlobalString("r");
    }
    double Number(const std::string& expression) {
        script.DoLuaString(("r = " + expression).c_str());
        return script.GetGlobalNumber("r");
    }
    // Lua's "and 1 or 0" turns nil and false into 0 and anything else into 1. An expression with
    // an "or" of its own needs parentheses, since "and" binds tighter.
    bool Flag(const std::string& expression) {
        script.DoLuaString(("r = " + expression + " and 1 or 0").c_str());
        return script.GetGlobalNumber("r") == 1;
    }
    bool Logged(const std::string& line) const {
        for (const std::string& l : lines) {
            if (l == line) {
                return true;
            }
        }
        return false;
    }

    // Members are destroyed in reverse order, so the registered messages outlive both the board
    // and the script.
    msg_registry messages;
    KS50::TScript script;
    board game;
    ent_2d hero;
    std::vector<std::string> lines;
};

TEST_F(CommandsFixture, MsgSendReachesANamedEntityAndAnswersItsReply) {
    script.DoLuaString("msg_send('pos_set', 'hero', {x = 3, y = 4})");
    EXPECT_FLOAT_EQ(hero.x, 3);
    EXPECT_FLOAT_EQ(hero.y, 4);
    // The reply comes back to Lua as msg_send's result and is read here as text, hence ToFloat.
    EXPECT_FLOAT_EQ(Text("msg_send('x?', 'hero', {})").ToFloat(), 3);
    // Missing arguments read as their defaults.
    script.DoLuaString("msg_send('pos_set', 'hero')");
    // x was 3 from the first message, so 0 shows that this one was delivered with its default.
    EXPECT_FLOAT_EQ(hero.x, 0);
}

TEST_F(CommandsFixture, MsgSendWithNoNameGoesToTheCurrentObject) {
    // An empty target name means the board's current object, so hero is reached without being
    // named.
    game.set_current_object(&hero);
    EXPECT_STREQ(Text("whoami()").CStr(), "hero");
    script.DoLuaString("msg_send('pos_set', '', {x = 7, y = 8})");
    EXPECT_FLOAT_EQ(hero.x, 7);

    // Without a current object the empty name has no target: the reply is empty, hero keeps x = 7
    // and the failure is logged.
    game.set_current_object(nullptr);
    EXPECT_STREQ(Text("whoami()").CStr(), "");
    EXPECT_STREQ(Text("msg_send('pos_set', '', {x = 1, y = 1})").CStr(), "");
    EXPECT_FLOAT_EQ(hero.x, 7);
    EXPECT_TRUE(
        Logged("messages: Failed to deliver message 'pos_set' to entity ''. The entity "
               "doesn't exist."));
}

TEST_F(CommandsFixture, SceneChangesKeepTheirFlags) {
    // jump behaves like goto_scene with unload set, move like goto_scene without it; the third
    // argument of goto_scene is the discard flag.
    struct Case {
        const char* call;
        bool unload;
        bool discard;
    } cases[] = {
        {"jump('cave')", true, false},
        {"goto_scene('cave', true, false)", true, false},
        {"move('cave')", false, false},
        {"goto_scene('cave', false, false)", false, false},
        {"goto_scene('cave', true, true)", true, true},
    };
    game.create_scene("cave");  // a target the board knows
    for (const Case& c : cases) {
        // Fresh flags for each case, so that a value left by the previous call cannot satisfy the
        // checks.
        game.flags = board::flow_flags();
        script.DoLuaString(c.call);
        EXPECT_STREQ(game.flags.next_scene.CStr(), "cave") << c.call;
        EXPECT_EQ(game.flags.next_scene_unload, c.unload) << c.call;
        EXPECT_EQ(game.flags.next_scene_discard, c.discard) << c.call;
        EXPECT_FALSE(game.flags.next_scene_restore) << c.call;
        EXPECT_TRUE(game.flags.scene_change_pending) << c.call;
        EXPECT_EQ(Number("board_state()"), board::kStateEnd) << c.call;
        EXPECT_EQ(Number("get_game_state()"), board::kStateEnd) << c.call;
    }
}

TEST_F(CommandsFixture, WhereamiNamesTheCurrentScene) {
    // Before any scene is entered the answer is an empty name, not an error.
    EXPECT_STREQ(Text("whereami()").CStr(), "");
    game.create_scene("hall");
    game.goto_scene("hall");
    EXPECT_STREQ(Text("whereami()").CStr(), "hall");
}

TEST_F(CommandsFixture, SettingsProfileAndPointerQueries) {
    EXPECT_FALSE(Flag("check_dawn_sight()"));
    script.DoLuaString("config_set('dawnsight', '1')");
    EXPECT_TRUE(Flag("check_dawn_sight()"));
    EXPECT_FALSE(Flag("user_finished()"));
    profiles::set_user_int("finished", 1);
    EXPECT_TRUE(Flag("user_finished()"));

    mouse_state::get().move(12.5f, 30);
    // Just the right button is pressed, so the left query must stay false. The position 12.5 is
    // exact in a float, which allows the exact comparison.
    mouse_state::get().button_set(mouse_state::kRight, true);
    EXPECT_EQ(Number("mouse_x()"), 12.5);
    EXPECT_EQ(Number("mouse_y()"), 30);
    EXPECT_FALSE(Flag("mouse_lmb()"));
    EXPECT_TRUE(Flag("mouse_rmb()"));
}

TEST_F(CommandsFixture, TimeAndRandomNumbers) {
    game_frame_time_set(0.02f);
    EXPECT_FLOAT_EQ(static_cast<float>(Number("get_dt()")), 0.02f);
    EXPECT_EQ(Number("timed_get_t()"), 0);
    *game.commands.timed_fraction() = 0.25f;
    EXPECT_EQ(Number("timed_get_t()"), 0.25);
    // random(6) gives whole numbers from 0 to 5. frandom(10, 4) takes a centre and a full width:
    // 10 - 2 = 8 is included and 10 + 2 = 12 is not. A single bad draw in 2000 sets ok to 0.
    script.DoLuaString(
        "ok = 1 for i = 1, 2000 do local d = random(6) local f = frandom(10, 4) "
        "if d < 0 or d > 5 or d % 1 ~= 0 or f < 8 or f >= 12 then ok = 0 end "
        "end");
    EXPECT_EQ(script.GetGlobalNumber("ok"), 1);
    // An upper limit of 0 answers 0, so no remainder by zero is taken.
    EXPECT_EQ(Number("random(0)"), 0);
}

TEST_F(CommandsFixture, ClickGateNeverGoesBelowNone) {
    // Blocks are counted: two calls with false and one with true leave 1.
    script.DoLuaString("allow_click(false) allow_click(false) allow_click(true)");
    EXPECT_EQ(game.click_gate().blocks(), 1);
    // The first release brings the count from 1 to 0 and the second leaves it there. Otherwise a
    // surplus release would cancel a later block.
    script.DoLuaString("allow_click(true) allow_click(true)");
    EXPECT_EQ(game.click_gate().blocks(), 0);
    EXPECT_TRUE(Logged("allow_click: allow_click(true). Amount after = 0"));
}

TEST_F(CommandsFixture, RequesterAndDescriptionRequests) {
    // The command stores its texts in gDialogTable, so the script creates that table first.
    script.DoLuaString("gDialogTable = {} requester('body', 'title', 0, 0)");
    EXPECT_STREQ(Text("gDialogTable.body").CStr(), "body");
    EXPECT_STREQ(Text("gDialogTable.title").CStr(), "title");
    EXPECT_STREQ(game.requester.window.CStr(), board::kRequesterWindow);
    // With tutorial_on set and a position given, the request goes to the tutorial window and the
    // position is kept in the flags.
    profiles::set_user_int("tutorial_on", 1);
    script.DoLuaString("requester('b', 't', 10, 20)");
    EXPECT_STREQ(game.requester.window.CStr(), board::kTutorialRequesterWindow);
    EXPECT_EQ(game.flags.tutorial_x, 10);

    script.DoLuaString("description('hello_id')");
    EXPECT_TRUE(game.description_shown);
    EXPECT_STREQ(game.description.CStr(), "hello_id");  // no string table: the id itself
    script.DoLuaString("description_clean() editor_warning('anything')");
    EXPECT_FALSE(game.description_shown);
}

TEST_F(CommandsFixture, MovieAndSaveRequests) {
    script.DoLuaString("play_video_from_board('intro.ogv') game_over()");
    EXPECT_TRUE(game.video.video_pending);
    // The save ends in the next frame, and the game is over.
    game.update();
    EXPECT_FALSE(game.pers.enabled);
    // Starting the movie clears the request even though no player exists; the log line is then the
    // sole trace of it.
    game.video.start_pending();
    EXPECT_FALSE(game.video.video_pending);
    EXPECT_TRUE(Logged("video: No video player: intro.ogv"));

    // Viewed files are stored as one string with a bar before each name, and b.swf is found as its
    // second entry.
    profiles::set_user_str("viewed_files", "|a.swf|b.swf");
    script.DoLuaString("play_flash('b.swf')");
    EXPECT_STREQ(game.splash.pending.CStr(), "b.swf");
    EXPECT_TRUE(game.splash.already_viewed);
}

TEST_F(CommandsFixture, SceneWatcherIsKeptUnderTheCurrentScene) {
    // The watcher is filed under the scene that is current when the command runs, so the scene is
    // created and entered first.
    game.create_scene("hall");
    game.goto_scene("hall");
    script.DoLuaString("pers_set_scene_watcher({f = function() watched = 1 end})");
    KS50::TLuaFunction* watcher = game.scene_watcher("hall");
    ASSERT_NE(watcher, nullptr);
    watcher->Call(0);
    EXPECT_EQ(script.GetGlobalNumber("watched"), 1);
}

TEST_F(CommandsFixture, DebugMessagePrintsPercentSignsAsTheyAre) {
    // The message must be printed as data: used as a format string, %s and %d would ask for
    // arguments that were never passed.
    script.DoLuaString("debug_message('100%s done %d')");
    EXPECT_TRUE(Logged("script: 100%s done %d"));
}

TEST_F(CommandsFixture, DebugTableLogsNestedTablesAndCycles) {
    script.DoLuaString("debug_table({a = 1, b = {c = 'x'}})");
    const std::vector<std::string> a = {"table_dump: a = \"1\""};
    const std::vector<std::string> b = {"table_dump: b = {", "table_dump: \tc = \"x\"",
                                        "table_dump: }"};
    ASSERT_EQ(lines.size(), 4u);
    // Lua does not fix the order in which a table's keys are visited, so either order of a and b
    // is accepted. The nested block must still stay together.
    const bool a_first = lines[0] == a[0];
    const std::vector<std::string> expected =
        a_first ? std::vector<std::string>{a[0], b[0], b[1], b[2]}
                : std::vector<std::string>{b[0], b[1], b[2], a[0]};
    EXPECT_EQ(lines, expected);

    lines.clear();
    // The table contains itself; the dump marks the repeated table instead of descending into it
    // again.
    script.DoLuaString("t = {} t.self = t debug_table(t)");
    EXPECT_EQ(lines, std::vector<std::string>{"table_dump: self = <cycle>"});

    lines.clear();
    // A chain of 100 nested tables exceeds the depth limit without any cycle. The last line is
    // still a closing brace, so the levels already opened are closed properly.
    script.DoLuaString(
        "deep = {} local t = deep for i = 1, 100 do t.n = {} t = t.n end "
        "debug_table(deep)");
    EXPECT_EQ(lines.back(), "table_dump: }");
    // Top-level entries have no tab, so the entry at the depth limit is indented by one tab less
    // than the limit.
    EXPECT_TRUE(
        Logged("table_dump: " + std::string(kTableDumpMaxDepth - 1, '\t') + "n = <too deep>"));
}

TEST_F(CommandsFixture, LuaContextDebugNamesTheCallingFunctionAndLine) {
    std::string chunk;
    for (int line = 1; line < 12; ++line) {
        chunk += "\n";
    }
    chunk += "function play() lua_context_debug('chan', 'here') end\nplay()";
    script.DoLuaString(chunk.c_str());
    ASSERT_FALSE(lines.empty());
    // Just the start is compared, because Lua's name for a chunk run from a string continues with
    // the chunk's own text.
    const std::string prefix = "chan: here play (line 12, file [string ";
    EXPECT_EQ(lines.back().compare(0, prefix.size(), prefix), 0) << lines.back();
}

TEST_F(CommandsFixture, RegistrationReadsTheCueIndexAndMakesTheTimedControl) {
    EXPECT_EQ(game.commands.cue_index(), 0);
    script.DoLuaString("g_music = {cue = {idx = 3.7}}");
    // The cue index is read during registration, so registering again is what picks up the new
    // g_music; 3.7 is cut to 3.
    game.commands.register_script_commands(script, &game);
    EXPECT_EQ(game.commands.cue_index(), 3);
    sh_timed_control* control = game.commands.timed_control();
    ASSERT_NE(control, nullptr);
    // Message tracing is off between before_run and after_run.
    control->before_run();
    EXPECT_FALSE(game.messages()->trace);
    control->after_run();
    EXPECT_TRUE(game.messages()->trace);
}

TEST(FatalLog, EndsTheProcessWithExitCodeOne) {
    KS50::TScript script;
    script_commands commands;
    // A null board is enough here, as the fatal command needs none.
    commands.register_script_commands(script, nullptr);
    // gtest runs the statement in a child process, so the exit does not end the test run. The
    // empty pattern accepts whatever is written to stderr.
    EXPECT_EXIT(script.DoLuaString("debug_message_fatal('gone %s')"), ::testing::ExitedWithCode(1),
                "");
}

}  // namespace

namespace {

TEST_F(CommandsFixture, SetPointerSelectsThePointerOfThatName) {
    // Ids count from 1 and include the nameless first entry, so hand is 2 and look is 3.
    const std::string conf = "pointers = {{}, {name = 'hand'}, {name = 'look'}}";
    KS50::RegisterMemoryFile(cursor_manager::kConfigFile, conf.data(), conf.size());
    cursor_manager pointers;
    pointers.load_conf(script);
    EXPECT_EQ(pointers.current(), cursor_manager::kSystemPointer);
    pointers.set_cursor_by_name("look");
    EXPECT_EQ(pointers.current(), 3);
    // An unknown name does not keep the previous pointer; the selection becomes kNoPointer.
    pointers.set_cursor_by_name("unknown");
    EXPECT_EQ(pointers.current(), cursor_manager::kNoPointer);

    // The process-wide manager takes only the ids its configuration has.
    cursor_manager::get().load_conf(script);
    // set_pointer acts on the process-wide manager, not on the local one above, which is why that
    // one was loaded too.
    script.DoLuaString("set_pointer('hand')");
    EXPECT_EQ(cursor_manager::get().current(), 2);
}

}  // namespace

TEST_F(CommandsFixture, CueIndexesNoIntCanHoldAreHeldToItsRange) {
    // NaN becomes 0, and infinities or values such as 1e10, beyond the int limit of about 2.1e9,
    // stop at the nearest end of the range. The limit has to apply before the conversion, since
    // C++ leaves an out-of-range float-to-int cast undefined. The string '2.9' is read as a number
    // and cut to 2.
    struct Case {
        const char* idx;
        int expected;
    } cases[] = {
        {"0/0", 0},        {"1/0", INT_MAX},   {"-1/0", INT_MIN},
        {"1e10", INT_MAX}, {"-1e10", INT_MIN}, {"'2.9'", 2},
    };
    for (const Case& c : cases) {
        script.DoLuaString((std::string("g_music = {cue = {idx = ") + c.idx + "}}").c_str());
        game.commands.register_script_commands(script, &game);
        EXPECT_EQ(game.commands.cue_index(), c.expected) << c.idx;
    }
}
