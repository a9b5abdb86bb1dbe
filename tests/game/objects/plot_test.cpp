// The conversation graph read from its file: nodes and answers as written, the walk through
// lines and answers with the hooks each step runs, and files that give nothing to walk.
#include "game/objects/plot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "tests/core/script/scratch_assets.h"

namespace {

using KS50::TString;

// Hooks append to the global `log`; "ask" offers four answers, one of them never shown, and
// "bye" leads to a node that does not exist.
const char kConversation[] = R"(
log = {}
local function note(text) return function() log[#log + 1] = text end end
plot_head = "hello"
plot = {
    hello = { string = "l_hello", speaker = 1.9, enabled = true, only_once = true,
              action = note("a hello"), post_action = note("p hello"), next_node = "ask" },
    ask = { string = "l_ask", speaker = 2, enabled = true, post_action = note("p ask"),
            answers = {
                stay = { string = "a_stay", enabled = true, next_node = "ask" },
                again = { string = "a_again", always_enabled = true, next_node = "hello" },
                hidden = { string = "a_hidden", next_node = "bye" },
                leave = { string = "a_leave", enabled = true },
            } },
    bye = { string = "l_bye", action = note("a bye"), next_node = "nowhere" },
    last = { string = "l_last", post_action = note("p last") },
}
)";

struct Plot : ::testing::Test {
    TString Write(const std::string& name, const std::string& text) {
        files.Write(name, text);
        return TString(name.c_str());
    }
    // What the hooks wrote since the last call.
    std::vector<std::string> Log() {
        std::vector<std::string> lines;
        if (std::unique_ptr<KS50::TLuaTable> log = script.GetGlobalTable("log")) {
            for (int i = 1; log->GetStringAt(i, "").IsNotEmpty(); ++i) {
                lines.emplace_back(log->GetStringAt(i, "").CStr());
            }
        }
        script.DoLuaString("log = {}");
        return lines;
    }
    int AnswerIndex(const char* key) const {
        const auto& answers = graph.current->answers;
        for (size_t i = 0; i < answers.size(); ++i) {
            if (answers[i].key == key) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    KS50::test::TScratchAssets files;
    KS50::TScript script;
    plot graph;
};

using Lines = std::vector<std::string>;

TEST_F(Plot, FileGivesNodesAnswersAndTheHead) {
    ASSERT_TRUE(graph.load(script, Write("talk.lua", kConversation)));
    EXPECT_EQ(graph.nodes.size(), 4u);
    EXPECT_EQ(graph.head, "hello");
    EXPECT_EQ(graph.current_name(), "hello");
    EXPECT_EQ(graph.previous_name(), "");
    EXPECT_EQ(graph.current_speaker(), 1);  // truncated
    EXPECT_EQ(graph.current_string(), "l_hello");
    EXPECT_TRUE(Log().empty());  // loading runs no hook

    plot_node* ask = graph.find("ask");
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->plot, &graph);
    EXPECT_FALSE(ask->only_once);
    EXPECT_FALSE(graph.find("bye")->enabled);
    EXPECT_EQ(graph.find("bye")->next_node, "nowhere");
    // Answers keep the order of the table walk itself.
    script.DoLuaString("order = {} for k in pairs(plot.ask.answers) do order[#order + 1] = k end");
    std::unique_ptr<KS50::TLuaTable> order = script.GetGlobalTable("order");
    ASSERT_EQ(ask->answers.size(), 4u);
    for (size_t i = 0; i < ask->answers.size(); ++i) {
        EXPECT_EQ(ask->answers[i].key, order->GetStringAt(i + 1.0, "")) << i;
    }
    struct answer_case {
        const char* key;
        const char* string;
        bool enabled;
        bool always;
        const char* next;
    };
    const answer_case cases[] = {
        {"stay", "a_stay", true, false, "ask"},
        {"again", "a_again", true, true, "hello"},  // always_enabled is enabled
        {"hidden", "a_hidden", false, false, "bye"},
        {"leave", "a_leave", true, false, ""},
    };
    for (const answer_case& c : cases) {
        const plot_answer* found = nullptr;
        for (const plot_answer& answer : ask->answers) {
            found = answer.key == c.key ? &answer : found;
        }
        ASSERT_NE(found, nullptr) << c.key;
        EXPECT_EQ(found->string, c.string) << c.key;
        EXPECT_EQ(found->enabled, c.enabled) << c.key;
        EXPECT_EQ(found->always_enabled, c.always) << c.key;
        EXPECT_EQ(found->next_node, c.next) << c.key;
    }
}

TEST_F(Plot, WalkThroughLinesAndAnswers) {
    ASSERT_TRUE(graph.load(script, Write("talk.lua", kConversation)));
    // A line without answers goes on to its next node, whose action runs; an only_once node
    // is spent when it is left.
    EXPECT_TRUE(graph.advance());
    EXPECT_EQ(Log(), (Lines{"p hello"}));
    EXPECT_EQ(graph.current_name(), "ask");
    EXPECT_EQ(graph.previous_name(), "hello");
    EXPECT_EQ(graph.previous_string(), "l_hello");
    EXPECT_FALSE(graph.find("hello")->enabled);
    EXPECT_EQ(graph.answer_count(), 4);

    // Advancing a line with answers runs its post action and stays.
    EXPECT_TRUE(graph.advance());
    EXPECT_EQ(Log(), (Lines{"p ask"}));
    EXPECT_EQ(graph.current_name(), "ask");

    // Choices that cannot be made change nothing and run nothing.
    for (int refused : {-1, 4, AnswerIndex("hidden")}) {
        EXPECT_TRUE(graph.choose(refused)) << refused;
    }
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(graph.answer_string(4), "");
    EXPECT_FALSE(graph.answer_enabled(-1));

    // A choice is spent, also when it leads back to its own node.
    const int stay = AnswerIndex("stay");
    EXPECT_TRUE(graph.choose(stay));
    EXPECT_EQ(Log(), (Lines{"p ask"}));
    EXPECT_FALSE(graph.answer_enabled(stay));
    EXPECT_EQ(graph.previous_name(), "ask");
    EXPECT_TRUE(graph.choose(stay));
    EXPECT_TRUE(Log().empty());

    // An always_enabled answer stays; a spent only_once node can still be returned to.
    const int again = AnswerIndex("again");
    EXPECT_TRUE(graph.choose(again));
    EXPECT_EQ(Log(), (Lines{"p ask", "a hello"}));
    EXPECT_EQ(graph.current_name(), "hello");
    EXPECT_TRUE(graph.find("ask")->answers[again].enabled);
    EXPECT_TRUE(graph.advance());
    Log();

    // An answer without a next node ends the conversation, spent, after the post action.
    const int leave = AnswerIndex("leave");
    EXPECT_FALSE(graph.choose(leave));
    EXPECT_EQ(Log(), (Lines{"p ask"}));
    EXPECT_FALSE(graph.answer_enabled(leave));
    EXPECT_EQ(graph.current_name(), "ask");

    // A next node that does not exist keeps the conversation where it is.
    graph.go_to("bye");
    EXPECT_EQ(Log(), (Lines{"a bye"}));
    EXPECT_TRUE(graph.advance());
    EXPECT_EQ(graph.current_name(), "bye");
    // A line with neither answers nor a next node ends it.
    graph.go_to("last");
    EXPECT_FALSE(graph.advance());
    EXPECT_EQ(Log(), (Lines{"p last"}));
}

TEST_F(Plot, UnknownNamesChangeNothingAndSetCurrentRunsNoAction) {
    ASSERT_TRUE(graph.load(script, Write("talk.lua", kConversation)));
    graph.go_to("none");
    graph.set_current("none");
    graph.set_previous("none");
    EXPECT_EQ(graph.current_name(), "hello");
    EXPECT_EQ(graph.previous_name(), "");
    graph.set_current("bye");
    graph.set_previous("ask");
    EXPECT_EQ(graph.current_name(), "bye");
    EXPECT_EQ(graph.previous_name(), "ask");
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(graph.find("hello")->enabled);
}

TEST_F(Plot, FilesThatGiveNothingToWalk) {
    struct empty_case {
        const char* name;
        const char* text;  // null: no file
        bool runs;
        size_t nodes;
    };
    const empty_case cases[] = {
        {"missing.lua", nullptr, false, 0},
        {"broken.lua", "plot = {", false, 0},
        {"raises.lua", "plot_head = 'a' plot = { a = {} } error('no')", false, 0},
        {"no_table.lua", "plot_head = 'a'", true, 0},
        {"wrong_head.lua", "plot_head = 'b' plot = { a = { next_node = 'a' } }", true, 1},
        // Entries that are no node tables are skipped.
        {"odd.lua", "plot_head = 'a' plot = { a = 'text', [true] = {}, b = {} }", true, 1},
    };
    for (const empty_case& c : cases) {
        SCOPED_TRACE(c.name);
        const TString file = c.text != nullptr ? Write(c.name, c.text) : TString("missing.lua");
        EXPECT_EQ(graph.load(script, file), c.runs);
        EXPECT_EQ(graph.nodes.size(), c.nodes);
        EXPECT_EQ(graph.current, nullptr);
        EXPECT_EQ(graph.current_name(), "");
        EXPECT_EQ(graph.current_string(), "");
        EXPECT_EQ(graph.current_speaker(), 0);
        EXPECT_EQ(graph.answer_count(), 0);
        EXPECT_TRUE(graph.advance());
        EXPECT_TRUE(graph.choose(0));
    }
}

TEST_F(Plot, AFileNeverInheritsTheGlobalsOfTheOneBefore) {
    ASSERT_TRUE(graph.load(script, Write("talk.lua", kConversation)));
    ASSERT_TRUE(graph.load(script, Write("headless.lua", "plot = { hello = {} }")));
    EXPECT_EQ(graph.head, "");
    EXPECT_EQ(graph.current, nullptr);
    EXPECT_EQ(graph.nodes.size(), 1u);
    ASSERT_TRUE(graph.load(script, Write("nodeless.lua", "plot_head = 'hello'")));
    EXPECT_TRUE(graph.nodes.empty());
    EXPECT_EQ(graph.current, nullptr);
}

}  // namespace
