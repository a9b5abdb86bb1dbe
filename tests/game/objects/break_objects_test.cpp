// Break objects on a board: the break queue with objects in the board's scenes (the "break"
// and "game" requests it makes, the clicks it takes over, the objects of a deleted scene, the
// play-metrics counter of a click), and story pages (reading flow, placement, voice).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/script/script.h"
#include "core/settings/settings.h"
#include "core/text/text_graphic.h"
#include "game/flow/board.h"
#include "game/flow/scene.h"
#include "game/model/frame_time.h"
#include "game/model/datatype.h"
#include "game/model/game_log.h"
#include "game/model/screen_metrics.h"
#include "game/model/var_bind_callback_table.h"
#include "game/objects/message_mngr_realm.h"
#include "game/objects/obj_break.h"
#include "game/objects/obj_story.h"
#include "tests/services/support/recording_handler.h"
#include "tests/services/support/running_platform.h"

namespace {

using KS50::TString;

// A break object that shows as many pages as it is told and records the points it is handed.
class paged_break : public obj_break {
public:
    bool break_continue(float px, float py) override {
        points.emplace_back(px, py);
        if (--pages > 0) {
            return false;
        }
        return obj_break::break_continue(px, py);
    }
    int pages = 1;
    std::vector<std::pair<float, float>> points;
};

struct BreakQueue : ::testing::Test {
    BreakQueue() {
        game_log_console_set([this](const TString& line, int) { lines.emplace_back(line.CStr()); });
        screen_metrics_set(1024, 768);
        game.setup(script, std::make_unique<message_mngr_realm>(&game.registry));
        game.break_manager.setup(&game, &layer, nullptr, 512, 384, 1024, 768);
        KS50::AddGameStateHandler(std::make_unique<KS50::test::TRecordingHandler>(&values));
        // The first request (the menu) is carried out.
        game.states.process_requests();
    }
    ~BreakQueue() override {
        // The handler writes into this fixture: it goes first.
        KS50::ClearGameStateHandlers();
        game_log_console_set(nullptr);
        game_frame_time_set(0);
        KS50::TSettings::Clear();
    }

    paged_break* Page(const char* scene_name, const char* name, int pages = 1) {
        scene* holder = game.find_scene(scene_name);
        if (holder == nullptr) {
            holder = game.create_scene(scene_name);
        }
        auto made = std::make_unique<paged_break>();
        made->name = name;
        made->pages = pages;
        made->owner_board = &game;
        return static_cast<paged_break*>(holder->add_object(std::move(made)));
    }
    // The requests made since the last call, carried out: "break page", "game" ...
    std::vector<std::string> Requests() {
        std::vector<std::string> seen;
        const size_t count = game.states.queued();
        const int last = game.states.last_requested_get();
        game.states.process_requests();
        if (count == 0) {
            return seen;
        }
        // Requests are one per step in these tests: the last one tells which.
        EXPECT_EQ(count, 1u);
        if (last == board::kStateBreak) {
            seen.push_back("break " + std::string(game.states.state_at(last)->value_text.CStr()));
        } else {
            seen.push_back(game.states.state_at(last)->name);
        }
        return seen;
    }
    void ClickManager(float px, float py) { game.break_manager.click(px, py); }

    KS50::test::TRunningPlatform platform;
    KS50::TScript script;
    ent_container layer;
    board game;
    std::vector<std::string> values;
    std::vector<std::string> lines;
};

using Strings = std::vector<std::string>;

TEST_F(BreakQueue, TwoQueuedObjectsMakeOneBreakAndOneGameRequest) {
    paged_break* first = Page("hall", "letter", 2);
    paged_break* second = Page("hall", "diary");
    EXPECT_FALSE(game.break_manager.clickable);

    first->click(0, 0);
    EXPECT_TRUE(first->showing);
    EXPECT_TRUE(game.break_manager.clickable);
    EXPECT_EQ(Requests(), Strings{"break letter"});
    EXPECT_TRUE(game.flags.in_break);
    second->click(0, 0);
    second->click(0, 0);
    EXPECT_FALSE(second->showing);
    EXPECT_EQ(game.break_manager.queued(), 2u);

    // A page left: the first stays in front and nothing is asked.
    ClickManager(-12, 4);
    ASSERT_EQ(first->points.size(), 1u);
    EXPECT_EQ(first->points[0], std::make_pair(500.0f, 388.0f));
    EXPECT_EQ(game.break_manager.front(), first);
    EXPECT_EQ(Requests(), Strings{});

    ClickManager(0, 0);
    EXPECT_FALSE(first->showing);
    EXPECT_TRUE(second->showing);
    EXPECT_EQ(Requests(), Strings{});
    ClickManager(0, 0);
    EXPECT_FALSE(second->showing);
    EXPECT_FALSE(game.break_manager.clickable);
    EXPECT_EQ(Requests(), Strings{"game"});
    EXPECT_FALSE(game.flags.in_break);
}

TEST_F(BreakQueue, AShowingObjectClickedAgainRunsItsClickButIsNotQueuedTwice) {
    game.metrics_on = true;
    script.DoLuaString("clicks = 0 hook = function() clicks = clicks + 1 end");
    paged_break* page = Page("hall", "letter");
    page->on_click = script.GetGlobalFunction("hook");
    page->click(0, 0);
    page->click(3, 4);
    EXPECT_EQ(game.break_manager.queued(), 1u);
    EXPECT_EQ(script.GetGlobalNumber("clicks"), 2);
    EXPECT_FLOAT_EQ(page->click_x, 3);
    EXPECT_EQ(values, (Strings{"SceneUsefulClicks=1", "SceneUsefulClicks=2"}));
    EXPECT_EQ(Requests(), Strings{"break letter"});

    values.clear();
    game.metrics_on = false;
    ClickManager(0, 0);
    page->click(0, 0);
    EXPECT_TRUE(values.empty());
}

TEST_F(BreakQueue, ADeletedScenesObjectsLeaveTheQueue) {
    paged_break* letter = Page("hall", "letter");
    paged_break* note = Page("garden", "note");
    letter->click(0, 0);
    note->click(0, 0);
    EXPECT_EQ(Requests(), Strings{"break letter"});

    game.delete_scene("hall");
    EXPECT_EQ(game.break_manager.front(), note);
    EXPECT_TRUE(note->showing);
    EXPECT_EQ(Requests(), Strings{});
    game.delete_scene("garden");
    EXPECT_EQ(game.break_manager.queued(), 0u);
    EXPECT_FALSE(game.break_manager.clickable);
    EXPECT_EQ(Requests(), Strings{"game"});
    // A click after the break reaches nobody.
    ClickManager(0, 0);
}

// A text graphic that only holds its text: the page's typing counts its letters.
class plain_graphic : public KS50::TTextGraphic {
public:
    explicit plain_graphic(const TString& text)
        : TTextGraphic(text, 100, 40, 0, "", 15, KS50::TColor(1, 1, 1, 1)) {}
    void Draw(const KS50::TVec2&, unsigned, float, float,
              const std::shared_ptr<KS50::TTexture>&) override {}
};

struct StoryPage : BreakQueue {
    // A page of the scene "hall" at (px, py), its name and the properties given (a Lua table
    // body) read as the scene loader reads them, under the settings given (a Lua table body).
    template <typename Page = obj_story>
    Page* Story(const char* name, float px, float py, const std::string& properties = "",
                const std::string& settings = "") {
        script.DoLuaString(("obj_story_settings = {" + settings + "} p = {name = '" +
                            std::string(name) + "', " + properties + "}")
                               .c_str());
        scene* holder = game.find_scene("hall");
        if (holder == nullptr) {
            holder = game.create_scene("hall");
        }
        auto made = std::make_unique<Page>();
        made->name = name;
        made->owner_board = &game;
        made->scene_record = holder;
        Page* page = static_cast<Page*>(holder->add_object(std::move(made)));
        std::unique_ptr<KS50::TLuaTable> table = script.GetGlobalTable("p");
        var_bind_callback_table binder;
        binder.current = table.get();
        binder.node = &root;
        page->declare_properties(binder);
        page->pos_set(px, py);
        page->init();
        page->teletype.graphic.reset(new plain_graphic("Hello"));
        return page;
    }
    // The top-left corner of the typed text.
    std::pair<float, float> TextCorner(const obj_story& page) const {
        return {page.teletype.x - page.teletype.width * page.teletype.scale_x / 2,
                page.teletype.y - page.teletype.height * page.teletype.scale_y / 2};
    }
    bool Logged(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    dt_table root;
};

TEST_F(StoryPage, AClickCompletesTheTextAndTheNextClosesThePage) {
    script.DoLuaString("read = 0 done = function() read = read + 1 end");
    obj_story* page = Story("letter", 700, 300, "on_story_read_fnc = done");
    page->click(0, 0);
    EXPECT_TRUE(page->showing);
    EXPECT_TRUE(game.story_curtain.is_visible());
    EXPECT_FALSE(page->teletype.is_complete());

    ClickManager(0, 0);
    EXPECT_TRUE(page->teletype.is_complete());
    EXPECT_TRUE(page->showing);
    EXPECT_EQ(script.GetGlobalNumber("read"), 0);

    ClickManager(0, 0);
    EXPECT_FALSE(page->showing);
    EXPECT_EQ(script.GetGlobalNumber("read"), 1);
    EXPECT_FALSE(game.break_manager.clickable);
    EXPECT_EQ(page->teletype.revealed, 0);

    // Reopened, the page types from the first letter again.
    page->click(0, 0);
    EXPECT_TRUE(page->showing);
    EXPECT_FALSE(page->teletype.is_complete());
}

// A page whose scene is deleted while it shows takes its curtain down; a closed page's
// deletion leaves alone a curtain another page put up.
TEST_F(StoryPage, APageDeletedWhileOpenTakesItsCurtainDown) {
    Story("letter", 700, 300)->click(0, 0);
    ASSERT_TRUE(game.story_curtain.is_visible());
    game.delete_scene("hall");
    EXPECT_FALSE(game.story_curtain.is_visible() && !game.story_curtain.fading_out);

    obj_story* closed = Story("note", 700, 300);
    closed->click(0, 0);
    ClickManager(0, 0);
    ClickManager(0, 0);
    ASSERT_FALSE(closed->showing);
    game.story_curtain.show(512, 384);  // put up by something else
    game.story_curtain.fading_out = false;
    game.delete_scene("hall");
    EXPECT_TRUE(game.story_curtain.is_visible());
    EXPECT_FALSE(game.story_curtain.fading_out);
}

TEST_F(StoryPage, ThePageStaysOpenUntilTheClickDelayHasRunOut) {
    obj_story* page = Story("letter", 700, 300, "", "time_to_click = 1.5");
    page->click(0, 0);
    page->teletype.complete();
    ClickManager(0, 0);
    EXPECT_TRUE(page->showing);
    game_frame_time_set(0.25f);
    for (int frame = 0; frame < 5; ++frame) {
        page->post_draw();
    }
    ClickManager(0, 0);
    EXPECT_TRUE(page->showing);
    page->post_draw();
    EXPECT_EQ(page->click_delay_left, 0);
    ClickManager(0, 0);
    EXPECT_FALSE(page->showing);

    // Opening again restarts the delay.
    page->click(0, 0);
    EXPECT_FLOAT_EQ(page->click_delay_left, 1.5f);
}

TEST_F(StoryPage, TheTextIsPlacedAwayFromTheObjectOrWhereThePageSays) {
    const std::string settings = "text_dx = 40, text_dy = 60, text_width = 300, text_height = 200";
    struct Case {
        const char* properties;
        float x;
        float corner_x, corner_y;
    } cases[] = {
        {"", 512, 40, 60},   // the middle counts as the right half
        {"", 200, 552, 60},  // left half: the text goes right
        {"text_x_rational = 100, text_width = 5", 200, 98, 60},
        {"text_y_rational = 400, text_height = 51", 900, 40, 375},
    };
    for (const Case& c : cases) {
        obj_story* page = Story("letter", c.x, 300, c.properties, settings);
        page->click(0, 0);
        EXPECT_EQ(TextCorner(*page), std::make_pair(c.corner_x, c.corner_y)) << c.properties;
        game.delete_scene("hall");
        game.states.process_requests();
    }
}

TEST_F(StoryPage, ThePhotoGoesBesideTheTextOrMirroredInTheAlternativeLayout) {
    const std::string settings =
        "text_dx = 40, text_dy = 60, text_width = 300, text_height = 200, photo_dx = 100, "
        "alt_photo_dx = 150, alt_photo_dy = 90, alt_text_dx = 30, alt_text_dy = 20, "
        "alt_text_width = 250, alt_text_height = 120";
    struct Case {
        bool alternative;
        float x;
        float photo_x, photo_y;
        bool mirrored;
        float corner_x;
    } cases[] = {
        {false, 700, 100, 30, false, 40},
        {false, 100, 612, 30, false, 552},
        // Right of the middle the text keeps the alternative offsets from the left edge (not
        // the screen's corner); left of it, the same distance from the right edge.
        {true, 700, 150, 90, false, 30},
        {true, 100, 874, 90, true, 1024 - 30 - 250},
    };
    for (const Case& c : cases) {
        auto* page = Story<obj_story_2d>("letter", c.x, 300,
                                         c.alternative ? "alternative = true" : "", settings);
        page->click(0, 0);
        EXPECT_FLOAT_EQ(page->photo_x, c.photo_x) << c.x;
        EXPECT_FLOAT_EQ(page->photo_y, c.photo_y) << c.x;
        EXPECT_EQ(page->photo_entity.mirror_h, c.mirrored) << c.x;
        EXPECT_FLOAT_EQ(TextCorner(*page).first, c.corner_x) << c.x;
        if (c.alternative) {
            EXPECT_FLOAT_EQ(TextCorner(*page).second, 20) << c.x;
        }
        // The page's own text position stays as the scene gave it.
        EXPECT_FLOAT_EQ(page->text_x, 0) << c.x;
        game.delete_scene("hall");
        game.states.process_requests();
    }
}

TEST_F(StoryPage, ThePhotoFadesInAndStopsOpaque) {
    auto* page = Story<obj_story_2d>("letter", 700, 300, "highlight = true");
    page->click(0, 0);
    EXPECT_EQ(page->photo_entity.alpha_get(), 0);
    game_frame_time_set(0.25f);
    for (float alpha : {0.25f, 0.5f, 0.75f, 1.0f, 1.0f}) {
        page->post_draw();
        EXPECT_FLOAT_EQ(page->photo_entity.alpha_get(), alpha);
    }
}

TEST_F(StoryPage, TheVoiceIsAskedForOnlyWithTheVoiceOverOnAndOnlyInsideItsFolder) {
    KS50::TSettings::Set("voiceoveractive", "0");
    obj_story* quiet = Story("letter", 700, 300);
    EXPECT_FALSE(quiet->voice_wanted);
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                             [](const std::string& line) { return line.rfind("story:", 0) == 0; }));

    KS50::TSettings::Set("voiceoveractive", "1");
    obj_story* spoken = Story("note", 700, 300);
    EXPECT_TRUE(spoken->voice_wanted);
    EXPECT_TRUE(Logged("story: Voice not found: sounds/stories/hall/note.ogg"));
    // A missing voice is silent when the page opens.
    spoken->click(0, 0);
    EXPECT_EQ(spoken->voice.variant_count(), 0u);

    lines.clear();
    Story("../../settings", 700, 300);
    EXPECT_TRUE(Logged("story: No voice for the story \"../../settings\" of the scene \"hall\""));
}

TEST_F(StoryPage, OpeningAndClosingCountForTheMetricsOnlyWhenTheyAreOn) {
    obj_story* page = Story("letter", 700, 300);
    page->click(0, 0);
    page->teletype.complete();
    ClickManager(0, 0);
    EXPECT_TRUE(values.empty());

    game.metrics_on = true;
    page->click(0, 0);
    page->teletype.complete();
    ClickManager(0, 0);
    EXPECT_EQ(values, (Strings{"SessionStoryObjectScreenTime=1", "SceneStoryObjectScreenTime=1",
                               "SessionStoryObjectTimes=1", "SceneStoryObjectTimes=1",
                               "SceneUsefulClicks=1", "SessionStoryObjectScreenTime=0",
                               "SceneStoryObjectScreenTime=0"}));
}

}  // namespace
