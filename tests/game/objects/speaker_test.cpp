// Conversation objects on a board: a conversation's road through the break queue (timed lines,
// answers, the closing hook, the level table, the queue going on), where answer bubbles lie,
// where bubbles sit and when they are mirrored, saved progress, and the two messages.
#include "game/objects/obj_speaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/text/text_graphic.h"
#include "game/flow/board.h"
#include "game/flow/scene.h"
#include "game/model/ent_text.h"
#include "game/model/ent_texture.h"
#include "game/model/frame_time.h"
#include "game/model/game_log.h"
#include "game/model/mouse_state.h"
#include "game/model/screen_metrics.h"
#include "game/objects/message_mngr_realm.h"
#include "game/objects/messages_speaker.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/services/support/running_platform.h"

namespace {

using KS50::TString;
using Lines = std::vector<std::string>;

// Hooks append to the global `log`. "ask" offers three answers: one back to itself, one to a
// timed last line and one that ends the talk; "hi" is spent once it is left.
const char kTalk[] = R"(
local function note(text) return function() log[#log + 1] = text end end
plot_head = "hi"
plot = {
    hi = { speaker = 2, string = "hi_there", enabled = true, only_once = true, next_node = "ask",
           action = note("a hi"), post_action = note("p hi") },
    ask = { speaker = 1, string = "ask", enabled = true, post_action = note("p ask"),
            answers = {
                again = { string = "a_again", enabled = true, next_node = "ask" },
                last = { string = "a_last", enabled = true, next_node = "last" },
                leave = { string = "a_leave", enabled = true },
            } },
    last = { speaker = 2, string = "bye", enabled = true, post_action = note("p last") },
}
)";

// Every piece of a bubble draw: where, how and in which order.
struct piece_draw {
    int piece;
    float x, y;
    bool mirrored;
    float alpha;
};

class recording_piece : public ent_texture {
public:
    recording_piece(int which, std::vector<piece_draw>* draws) : which_(which), draws_(draws) {}
    void draw_at(float px, float py) override {
        draws_->push_back({which_, px, py, mirror_h, alpha});
    }

private:
    int which_;
    std::vector<piece_draw>* draws_;
};

// A text graphic that records its draws instead of drawing.
class recording_text : public KS50::TTextGraphic {
public:
    recording_text() : TTextGraphic("", 180, 80, 0, "", 16, KS50::TColor(1, 1, 1, 1)) {}
    void Draw(const KS50::TVec2& position, unsigned, float, float alpha,
              const std::shared_ptr<KS50::TTexture>&) override {
        shown.push_back(GetText().CStr());
        at.push_back(position);
        alphas.push_back(alpha);
    }
    std::vector<std::string> shown;
    std::vector<KS50::TVec2> at;
    std::vector<float> alphas;
};

struct Speaker : ::testing::Test {
    Speaker() {
        game_log_console_set([this](const TString& line, int) { lines.emplace_back(line.CStr()); });
        screen_metrics_set(1024, 768);
        files.Write("talk.lua", kTalk);
        script.DoLuaString(
            "log = {} lv = {} obj_speaker_settings = { text_gap = 10, answer_gap = 5, "
            "text_width = 200, text_height = 100, text_dx = 20, text_dy = 10, char_delay = 0.1, "
            "text_line_height = 16, fade_time = 0.5 } "
            "function Has(list, value) for _, v in ipairs(list) do if v == value then return "
            "true end end return false end");
        game.setup(script, std::make_unique<message_mngr_realm>(&game.registry));
        register_entity_kind_parents(*game.messages());
        register_object_kind_parents(*game.messages());
        game.messages()->add(&goto_node);
        game.messages()->add(&change_image);
        game.break_manager.setup(&game, &layer, nullptr, 0, 0, 1024, 768);
        game.states.process_requests();
        holder = game.create_scene("parlour");
        game_frame_time_set(0);
    }
    ~Speaker() override {
        game_log_console_set(nullptr);
        game_frame_time_set(0);
        mouse_state::get().reset();
    }

    obj_speaker_2d& Make(const char* name, const char* file = "talk.lua") {
        auto made = std::make_unique<obj_speaker_2d>();
        made->name = name;
        made->owner_board = &game;
        made->conversation_file = file;
        made->image1_x = 100;
        made->image1_y = 300;
        made->image2_x = 900;
        made->image2_y = 300;
        auto* speaker = static_cast<obj_speaker_2d*>(holder->add_object(std::move(made)));
        game.registry.add(holder, speaker);
        speaker->init();
        return *speaker;
    }
    // A speaker outside the scene, as loading a saved game makes it: its saved properties
    // first, then its init.
    std::unique_ptr<obj_speaker_2d> Restored(const char* name, const TString& current,
                                             const TString& previous) {
        auto made = std::make_unique<obj_speaker_2d>();
        made->name = name;
        made->owner_board = &game;
        made->conversation_file = "talk.lua";
        made->current_node = current;
        made->previous_node = previous;
        made->init();
        return made;
    }
    // Bubble pieces of fixed heights (top and bottom 10, a line 40), so a one-line text makes
    // a bubble 60 high whatever the font's measures.
    void FixedBubbles(obj_speaker& speaker) {
        for (int i = 0; i < 2 * obj_speaker::kPieceCount; ++i) {
            auto piece = std::make_unique<recording_piece>(i, &draws);
            piece->size_set(200, i % obj_speaker::kPieceCount == obj_speaker::kLine ? 40 : 10);
            speaker.bubbles[i] = std::move(piece);
        }
        speaker.top_height = speaker.bottom_height = 10;
        speaker.line_height = 40;
        auto graphic = std::make_unique<recording_text>();
        text = graphic.get();
        speaker.speech_text->graphic = std::move(graphic);
    }
    std::vector<std::string> Log() {
        std::vector<std::string> seen;
        std::unique_ptr<KS50::TLuaTable> log = script.GetGlobalTable("log");
        for (int i = 1; log && log->GetStringAt(i, "").IsNotEmpty(); ++i) {
            seen.emplace_back(log->GetStringAt(i, "").CStr());
        }
        script.DoLuaString("log = {}");
        return seen;
    }
    // The state requests since the last call, carried out.
    std::vector<std::string> Requests() {
        std::vector<std::string> seen;
        const size_t count = game.states.queued();
        const int last = game.states.last_requested_get();
        game.states.process_requests();
        if (count > 0) {
            seen.push_back(last == board::kStateBreak
                               ? "break " +
                                     std::string(game.states.state_at(last)->value_text.CStr())
                               : game.states.state_at(last)->name);
        }
        return seen;
    }
    // A Lua expression's value as text.
    std::string Lua(const std::string& expression) {
        script.DoLuaString(("probe = " + expression).c_str());
        return script.GetGlobalString("probe").CStr();
    }
    // A point on answer `key` of the current node.
    void ClickAnswer(obj_speaker& speaker, const char* key) {
        const auto& answers = speaker.plot.current->answers;
        int index = -1;
        for (size_t i = 0; i < answers.size(); ++i) {
            index = answers[i].key == key ? static_cast<int>(i) : index;
        }
        ASSERT_GE(index, 0) << key;
        for (float y = 0; y < 768; ++y) {
            if (speaker.answer_at(200, y) == index) {
                game.break_manager.click(200, y);
                return;
            }
        }
        FAIL() << "no place for answer " << key;
    }
    // Updates the scene's objects over `seconds`, in frames no longer than the frame time's
    // clamp; at least one frame.
    void Frame(float seconds) {
        do {
            const float step = std::min(seconds, 0.25f);
            game_frame_time_set(step);
            for (const auto& o : holder->objects) {
                o->update();
            }
            seconds -= step;
        } while (seconds > 0);
        game_frame_time_set(0);
    }

    KS50::test::TRunningPlatform platform;
    KS50::test::TScratchAssets files;
    KS50::TScript script;
    ent_container layer;
    board_2d game;
    msg_goto_plot_node goto_node;
    msg_change_speaker_image change_image;
    scene* holder = nullptr;
    std::vector<piece_draw> draws;
    recording_text* text = nullptr;
    std::vector<std::string> lines;
};

TEST_F(Speaker, ConversationRoadThroughTheBreakQueue) {
    obj_speaker_2d& speaker = Make("host");
    script.DoLuaString(
        "function talk_started() log[#log + 1] = 'start' end "
        "function talk_done() log[#log + 1] = 'finish' end");
    speaker.on_start = script.GetGlobalFunction("talk_started");
    speaker.on_finish = script.GetGlobalFunction("talk_done");

    // The click queues and opens it: the start hook, then the first line's action.
    speaker.click(0, 0);
    EXPECT_TRUE(speaker.showing);
    EXPECT_EQ(Log(), (Lines{"start", "a hi"}));
    EXPECT_EQ(Requests(), Lines{"break host"});

    // "hi_there" lasts 8 characters x 0.1 s; then it goes on by itself and the step is saved.
    Frame(0.75f);
    EXPECT_EQ(speaker.plot.current_name(), "hi");
    Frame(0.06f);
    EXPECT_EQ(Log(), Lines{"p hi"});
    EXPECT_EQ(speaker.plot.current_name(), "ask");
    EXPECT_EQ(speaker.current_node, "ask");
    EXPECT_EQ(speaker.previous_node, "hi");
    EXPECT_EQ(Lua("lv.plot_host.hi"), "");
    EXPECT_EQ(Lua("type(lv.plot_host.hi)"), "string");

    // Answers wait for the player, however long; a click beside them restarts the line.
    Frame(0.3f);
    Frame(10);
    EXPECT_EQ(speaker.plot.current_name(), "ask");
    game.break_manager.click(700, 700);
    EXPECT_EQ(speaker.fade_timer.fraction_left(), 1.0f);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(Requests(), Lines{});

    // An answer back to the same node is spent and saved.
    ClickAnswer(speaker, "again");
    EXPECT_EQ(Log(), Lines{"p ask"});
    EXPECT_EQ(Lua("lv.plot_host.ask"), "again");

    // The answer that ends the talk: the closing hook, the break's end, "game" asked for.
    ClickAnswer(speaker, "leave");
    EXPECT_EQ(Log(), (Lines{"p ask", "finish"}));
    EXPECT_FALSE(speaker.showing);
    EXPECT_EQ(game.break_manager.queued(), 0u);
    EXPECT_EQ(Requests(), Lines{"game"});
    // Two spent answers of one node: both kept, as a list.
    EXPECT_EQ(Lua("#lv.plot_host.ask .. ' ' .. tostring(Has(lv.plot_host.ask, 'again') and "
                  "Has(lv.plot_host.ask, 'leave'))"),
              "2 true");

    // Opened again it resumes at its last node; a timed last line closes it, running its post
    // action once.
    speaker.click(0, 0);
    EXPECT_EQ(Requests(), Lines{"break host"});
    EXPECT_EQ(speaker.plot.current_name(), "ask");
    Log();
    ClickAnswer(speaker, "last");
    EXPECT_EQ(speaker.plot.current_name(), "last");
    Log();
    Frame(0.31f);
    EXPECT_EQ(Log(), (Lines{"p last", "finish"}));
    EXPECT_FALSE(speaker.showing);
    EXPECT_EQ(Requests(), Lines{"game"});
}

TEST_F(Speaker, ALineWithNoTimeGoesOnAtTheNextUpdate) {
    obj_speaker_2d& speaker = Make("host");
    speaker.char_delay = 0;
    speaker.click(0, 0);
    EXPECT_EQ(speaker.plot.current_name(), "hi");
    Frame(0);
    EXPECT_EQ(speaker.plot.current_name(), "ask");
}

TEST_F(Speaker, TheQueueGoesOnToTheNextObject) {
    obj_speaker_2d& first = Make("first");
    obj_speaker_2d& second = Make("second");
    first.click(0, 0);
    second.click(0, 0);
    EXPECT_EQ(Requests(), Lines{"break first"});
    EXPECT_FALSE(second.showing);
    first.goto_node("last");
    first.start_line();
    Frame(0.31f);
    EXPECT_FALSE(first.showing);
    EXPECT_TRUE(second.showing);
    EXPECT_EQ(second.plot.current_name(), "hi");
    EXPECT_EQ(Requests(), Lines{});
}

TEST_F(Speaker, AConversationWithNothingToSayClosesAtOnce) {
    struct empty_case {
        const char* name;
        const char* file;
    };
    files.Write("headless.lua", "plot_head = 'nobody' plot = { hi = {} }");
    const empty_case cases[] = {
        {"nofile", ""}, {"missing", "missing.lua"}, {"nohead", "headless.lua"}};
    for (const empty_case& c : cases) {
        SCOPED_TRACE(c.name);
        obj_speaker_2d& speaker = Make(c.name, c.file);
        script.DoLuaString("function talk_done() log[#log + 1] = 'finish' end");
        speaker.on_finish = script.GetGlobalFunction("talk_done");
        speaker.click(0, 0);
        EXPECT_EQ(Requests(), Lines{"break " + std::string(c.name)});
        Frame(0.1f);
        EXPECT_EQ(Log(), Lines{"finish"});
        EXPECT_FALSE(speaker.showing);
        EXPECT_EQ(game.break_manager.queued(), 0u);
        EXPECT_EQ(Requests(), Lines{"game"});
    }
}

TEST_F(Speaker, AnswerUnderAPoint) {
    obj_speaker_2d& speaker = Make("host");
    FixedBubbles(speaker);
    speaker.plot.set_current("ask");
    speaker.plot.current->answers[1].enabled = false;  // spent answers keep their places
    struct hit_case {
        float image1_x;
        float x, y;
        int answer;
    };
    // Interlocutor 1 at (100, 300): bubbles span x 120..320 from y 310, 60 high and 5 apart.
    // At exactly the middle of the screen it still counts as the left side; right of it the
    // bubbles sit left of it.
    const hit_case cases[] = {
        {100, 119.9f, 320, -1}, {100, 120, 310, 0},  {100, 320, 374.9f, 0}, {100, 320.1f, 320, -1},
        {100, 200, 309.9f, -1}, {100, 200, 375, 1},  {100, 200, 439.9f, 1}, {100, 200, 440, 2},
        {100, 200, 504.9f, 2},  {100, 200, 505, -1}, {512, 532, 320, 0},    {512, 531, 320, -1},
        {900, 680, 320, 0},     {900, 880, 320, 0},  {900, 881, 320, -1},
    };
    for (const hit_case& c : cases) {
        speaker.image1_x = c.image1_x;
        EXPECT_EQ(speaker.answer_at(c.x, c.y), c.answer)
            << c.image1_x << " (" << c.x << ", " << c.y << ")";
    }
}

TEST_F(Speaker, BubblesSitBesideTheirSpeakerAndMirrorFromTheMiddle) {
    obj_speaker_2d& speaker = Make("host");
    FixedBubbles(speaker);
    speaker.break_open();
    struct place_case {
        int speaker;
        float image_x;
        float corner_x, corner_y;
        bool mirrored;
    };
    // Interlocutor 1's bubble hangs text_dy below it; interlocutor 2's sits on top of it.
    const place_case cases[] = {
        {1, 100, 120, 310, false}, {1, 491, 511, 310, false}, {1, 492, 512, 310, true},
        {1, 512, 532, 310, true},  {1, 513, 293, 310, false}, {2, 900, 680, 240, true},
        {2, 300, 320, 240, false},
    };
    for (const place_case& c : cases) {
        SCOPED_TRACE(c.image_x);
        speaker.image1_x = speaker.image2_x = c.image_x;
        speaker.plot.current->speaker = c.speaker;
        draws.clear();
        text->shown.clear();
        text->at.clear();
        speaker.post_draw();
        // Top, one line, bottom: each drawn about its centre, the text inside the gap.
        ASSERT_EQ(draws.size(), 3u);
        const float tops[] = {5, 30, 55};
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(draws[p].piece, p);
            EXPECT_EQ(draws[p].x, c.corner_x + 100);
            EXPECT_EQ(draws[p].y, c.corner_y + tops[p]);
            EXPECT_EQ(draws[p].mirrored, c.mirrored);
        }
        ASSERT_EQ(text->at.size(), 1u);
        EXPECT_EQ(text->at[0].x, c.corner_x + 10);
        EXPECT_EQ(text->at[0].y, c.corner_y + 10);
        EXPECT_EQ(text->shown[0], "hi_there");
    }
}

TEST_F(Speaker, AnswersFadeInOneAfterAnotherAndTheHoveredOneIsHighlighted) {
    obj_speaker_2d& speaker = Make("host");
    FixedBubbles(speaker);
    speaker.plot.go_to("ask");
    speaker.break_open();
    speaker.plot.current->answers[2].enabled = false;
    mouse_state::get().move(200, 380);  // on answer 1
    Frame(0.25f);                       // half of the fade
    draws.clear();
    text->shown.clear();
    text->alphas.clear();
    speaker.post_draw();
    // The line being answered over interlocutor 2 at full alpha, then the enabled answers.
    ASSERT_EQ(text->shown.size(), 3u);
    EXPECT_EQ(text->shown[0], "hi_there");
    EXPECT_EQ(text->alphas[0], 1.0f);
    EXPECT_EQ(text->alphas[1], 1.0f);  // 3 x 0.5 - 0
    EXPECT_EQ(text->alphas[2], 0.5f);  // 3 x 0.5 - 1
    EXPECT_EQ(speaker.hovered_answer, 1);
    ASSERT_EQ(draws.size(), 9u);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(draws[3 + p].piece, p);                             // normal
        EXPECT_EQ(draws[6 + p].piece, obj_speaker::kPieceCount + p);  // highlighted
    }
}

TEST_F(Speaker, SavedProgressComesBackWhole) {
    obj_speaker_2d& before = Make("host");
    plot_node* hi = before.plot.find("hi");
    plot_node* ask = before.plot.find("ask");
    plot_node* last = before.plot.find("last");
    ask->answers[0].enabled = false;
    ask->answers[2].enabled = false;
    hi->enabled = false;
    last->enabled = false;
    before.plot.set_previous("hi");
    before.plot.set_current("ask");
    before.save_state();
    EXPECT_EQ(Lua("type(lv.plot_host.ask)"), "table");
    EXPECT_EQ(Lua("#lv.plot_host.ask"), "2");
    EXPECT_EQ(Lua("lv.plot_host.hi"), "");
    EXPECT_EQ(Lua("lv.plot_host.last"), "");

    // The object comes back with its saved properties; the same file spent the same way.
    std::unique_ptr<obj_speaker_2d> after =
        Restored("host", before.current_node, before.previous_node);
    EXPECT_EQ(after->plot.current_name(), "ask");
    EXPECT_EQ(after->plot.previous_name(), "hi");
    for (const auto& node : before.plot.nodes) {
        plot_node* again = after->plot.find(node->name);
        EXPECT_EQ(again->enabled, node->enabled) << node->name.CStr();
        for (size_t i = 0; i < node->answers.size(); ++i) {
            EXPECT_EQ(again->answers[i].enabled, node->answers[i].enabled) << i;
        }
    }

    // A node marker and an answer's key on one node; a single key as a plain string; names of
    // nodes that do not exist, and list entries that are no texts, are passed over.
    script.DoLuaString(
        "lv.plot_host = { ask = { '', 'leave' }, nowhere = '', last = 'nothing', hi = { {}, 7 } }");
    std::unique_ptr<obj_speaker_2d> third = Restored("host", "", "");
    EXPECT_FALSE(third->plot.find("ask")->enabled);
    for (const plot_answer& answer : third->plot.find("ask")->answers) {
        EXPECT_EQ(answer.enabled, answer.key != "leave") << answer.key.CStr();
    }
    EXPECT_TRUE(third->plot.find("last")->enabled);
    EXPECT_TRUE(third->plot.find("hi")->enabled);
    EXPECT_EQ(third->plot.current_name(), "hi");
}

TEST_F(Speaker, MessagesJumpAndChangeAPortrait) {
    obj_speaker_2d& speaker = Make("host");
    script.DoLuaString("args = { node = 'last' }");
    game.messages()->send("goto_plot_node", "host", *script.GetGlobalTable("args"));
    EXPECT_EQ(speaker.plot.current_name(), "last");
    EXPECT_EQ(speaker.plot.previous_name(), "");
    EXPECT_TRUE(Log().empty());  // the node's action does not run
    EXPECT_EQ(speaker.current_node, "last");
    // An unknown node changes nothing but saves all the same.
    script.DoLuaString("lv.plot_host = nil args = { node = 'nowhere' }");
    game.messages()->send("goto_plot_node", "host", *script.GetGlobalTable("args"));
    EXPECT_EQ(speaker.plot.current_name(), "last");
    EXPECT_EQ(Lua("type(lv.plot_host)"), "table");

    script.DoLuaString("args = { speaker = 0, image = 'nobody.png' }");
    game.messages()->send("change_speaker_image", "host", *script.GetGlobalTable("args"));
    EXPECT_EQ(speaker.image2_file, "nobody.png");
    EXPECT_EQ(speaker.image1_file, "");
    EXPECT_EQ(speaker.portrait2->texture, nullptr);  // a missing picture shows nothing
    script.DoLuaString("args = { speaker = 1, image = 'me.png' }");
    game.messages()->send("change_speaker_image", "host", *script.GetGlobalTable("args"));
    EXPECT_EQ(speaker.image1_file, "me.png");
}

TEST_F(Speaker, DemoConversationKeepsTheTableWalkOrderOfItsAnswers) {
    // The test data folder is tests/data of the source tree.
    const std::filesystem::path sources =
        std::filesystem::path(KS50_TEST_DATA).parent_path().parent_path();
    std::ifstream source(sources / "assets/scenes/parlour/parlour_talk.lua");
    std::stringstream text;
    text << source.rdbuf();
    ASSERT_FALSE(text.str().empty());
    files.Write("parlour_talk.lua", text.str());
    plot graph;
    ASSERT_TRUE(graph.load(script, "parlour_talk.lua"));
    plot_node* question = graph.find("question");
    ASSERT_NE(question, nullptr);
    std::vector<std::string> keys;
    for (const plot_answer& answer : question->answers) {
        keys.emplace_back(answer.key.CStr());
    }
    EXPECT_EQ(keys, (Lines{"clock", "bye", "tea"}));
}

}  // namespace
