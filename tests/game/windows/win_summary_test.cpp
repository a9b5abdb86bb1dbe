// The end-of-game screen over the real profiles and score system: the score texts (with and
// without the rank), the local score and the story medal (written once the end is stored, as
// the close stores it), the credits kept hidden until the close message, and the player's
// progress reset when it closes.
#include "game/windows/win_summary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/files/file_index.h"
#include "core/files/storage_faults.h"
#include "core/text/text_graphic.h"
#include "core/window/button.h"
#include "core/window/message.h"
#include "core/window/modal_window.h"
#include "core/window/text_control.h"
#include "game/flow/game_board.h"
#include "game/flow/game_vars.h"
#include "game/flow/music_manager.h"
#include "game/flow/pers_io_refusals.h"
#include "game/flow/score_system.h"
#include "game/flow/skip_button_manager.h"
#include "game/model/ent_container.h"
#include "game/model/frame_time.h"
#include "game/windows/win_credits.h"
#include "tests/game/flow/profile_world.h"
#include "tests/game/windows/dialog_world.h"

namespace {

constexpr const char* kModes[] = {score_system::kMedalName, nullptr};
constexpr const char* kTexts[] = {"summary_score", "summary_pieces", "summary_helps",
                                  "summary_skiped", "summary_rank"};
constexpr const char* kProgress[] = {"help_tips",         "puzzle_skips",   "time_played",
                                     "difficulty_chosen", "playthrough_on", "diary_enabled"};

struct Summary : ::testing::Test, dialog_test::DialogWorld {
    Summary() {
        // The score rules from the game's assets before the scratch folder takes their place.
        game_score_system_startup(kModes, world.script.get());
        KS50::TFileSystemRoots roots;
        roots.working = roots.assets = assets.Path().c_str();
        roots.user = world.folder.Path().c_str();
        KS50::SetFileSystemRoots(roots);
        world.players->add_user("Ada");
        // As the game's start-up makes it: the score follows the players.
        world.players->set_score_hook(game_score_system_get());
        game_score_system_get()->set_player("Ada");
        for (const char* key : kProgress) {
            profiles::set_user_int(key, 3);
        }
        profiles::set_user_int("somnar_pieces", 4);
        profiles::set_user_int("finished", 0);
    }
    ~Summary() override {
        scripted.manager.Shutdown();
        world.players->set_score_hook(nullptr);
        game_score_system_shutdown();
    }

    // The screen as the game's end opens it: the credits first, then the summary in a modal
    // window of its own over them.
    win_summary* OpenScreen(const std::string& texts, bool credits = true) {
        if (credits) {
            Open<KS50::TWindow>("Window{ name = 'credits', w = 1024, h = 768 }()\n", "credits");
        }
        return Open<win_summary>(
            "medals_idx = medals_idx or { story = 0 }\n"
            "win_summary{ name = 'summary', w = 1024, h = 768,\n" +
                texts + "}()\n",
            "summary");
    }
    static std::string Texts(bool rank) {
        std::string texts;
        for (const char* name : kTexts) {
            if (rank || std::string(name) != "summary_rank") {
                texts += std::string("  Text{ name = '") + name + "', w = 100, h = 20 },\n";
            }
        }
        return texts;
    }
    static std::string Text(win_summary* window, const char* name) {
        auto* text = window->find_child_as<KS50::TText>(name);
        return text != nullptr ? text->GetText().CStr() : "(none)";
    }
    void SendClose(win_summary* window) {
        KS50::TWindow::SendMessage(window, std::make_unique<KS50::TMessage>(
                                               KS50::TMessage::kCloseWindow,
                                               window->GetModalParent()->GetIdString(), nullptr));
        scripted.manager.FlushPendingDestroys();
    }

    test_flow::profile_world world;
    music_manager music;
};

TEST_F(Summary, ShowsTheScoreTermsAndRecordsTheScoreAndTheStoryMedal) {
    int expected = 0;
    int rank = 0;
    game_score_system_get()->compute(expected, rank);
    win_summary* window = OpenScreen(Texts(true));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Text(window, "summary_score"), std::to_string(expected));
    EXPECT_EQ(Text(window, "summary_pieces"), "4");
    EXPECT_EQ(Text(window, "summary_helps"), "3");
    EXPECT_EQ(Text(window, "summary_skiped"), "3");
    // Without a string table the label's id shows.
    EXPECT_EQ(Text(window, "summary_rank"), "summary_rank_" + std::to_string(rank));
    // The end music runs in a context of its own: the two songs in order.
    ASSERT_NE(window->music_context_get(), 0);
    EXPECT_EQ(music.current_id, window->music_context_get());
    EXPECT_EQ(music.current->song_count(), 2);

    // The score waits for the end of the story to be stored, here by the close.
    game_score_system* scores = game_score_system_get();
    EXPECT_EQ(scores->GetScoreCount(true), 0);
    SendClose(window);
    ASSERT_EQ(scores->GetScoreCount(true), 1);
    int stored = 0;
    ASSERT_TRUE(scores->GetScoreEntry(true, 0, nullptr, nullptr, nullptr, &stored, nullptr));
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(scores->GetUserMedalCount(), 1);
}

// Full, then pressed as the player's click presses it.
void PressWhenFull(cooldown& button) {
    game_frame_time_set(0.1f);
    for (int frame = 0; frame < 30 && !button.charged; ++frame) {
        button.update();
    }
    EXPECT_TRUE(button.charged);
    button.press();
    game_frame_time_set(0);
}

TEST_F(Summary, TheHintsAndSkipsThePlayerUsedCountAndCostTheirPenalties) {
    for (const char* key : {"help_tips", "puzzle_skips"}) {
        profiles::set_user_int(key, 0);
    }
    game_score_system* scores = game_score_system_get();
    int unused = 0;
    int rank = 0;
    scores->compute(unused, rank);
    ASSERT_GT(scores->penalty_per_help, 0);
    ASSERT_GT(scores->penalty_per_skip, 0);

    // The game's board with its two buttons, each full in a second.
    assets.Write("scenes/tasks.lua", "tasks = { 'find_key' }");
    Lua("powerhelp_conf = { time = 1, use_val = 1 } skip_conf = { time = 1, use_val = 1 }");
    ent_container layer;
    auto game = std::make_unique<game_board>();
    game->ui_layer = &layer;
    game->setup("game", "lv");
    // The skip is a function of the level's scene.
    assets.Write("scenes/hall/scene.lua", "function skip_me() skipped = (skipped or 0) + 1 end");
    scripted.script->DoFile("scenes/hall/scene.lua");
    game->create_scene("hall");
    PressWhenFull(game->hint_button());
    PressWhenFull(game->hint_button());
    // A full skip button that no puzzle armed skips nothing.
    game->skip_button().fill_update(1);
    game->skip_button().press();
    Lua("skip_set_w_table({ f = 'skip_me', t = 1 })");
    PressWhenFull(game->skip_button());
    EXPECT_EQ(Lua("result = skipped"), 1);
    game.reset();
    game_vars::get().clear();

    win_summary* window = OpenScreen(Texts(true));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Text(window, "summary_helps"), "2");
    EXPECT_EQ(Text(window, "summary_skiped"), "1");
    EXPECT_EQ(Text(window, "summary_score"),
              std::to_string(unused - 2 * scores->penalty_per_help - scores->penalty_per_skip));
}

TEST_F(Summary, AScriptWithoutTheRankTextShowsTheOtherFour) {
    win_summary* window = OpenScreen(Texts(false));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Text(window, "summary_rank"), "(none)");
    EXPECT_EQ(Text(window, "summary_pieces"), "4");
    EXPECT_EQ(Text(window, "summary_skiped"), "3");
    EXPECT_NE(Text(window, "summary_score"), "");
}

TEST_F(Summary, AStoryMedalIndexOtherThanZeroAwardsNothing) {
    Lua("medals_idx = { story = 1 }");
    SendClose(OpenScreen(Texts(true)));
    EXPECT_EQ(game_score_system_get()->GetUserMedalCount(), 0);
    EXPECT_EQ(game_score_system_get()->GetScoreCount(true), 1);
}

TEST_F(Summary, TheCreditsStayHiddenUntilTheCloseMessageThatFinishesTheGame) {
    win_summary* window = OpenScreen(Texts(true));
    KS50::TWindow* root = scripted.manager.GetRootWindow();
    EXPECT_FALSE(Shown(root, "credits"));
    EXPECT_EQ(profiles::get_user_int("finished", -1), 0);

    SendClose(window);
    EXPECT_TRUE(Shown(root, "credits"));
    EXPECT_EQ(profiles::get_user_int("finished", -1), 1);
    for (const char* key : kProgress) {
        EXPECT_EQ(profiles::get_user_int(key, -1), 0) << key;
    }
    // The summary's modal window went with the message; the credits remain.
    EXPECT_EQ(root->FindChild("summary", -1), nullptr);
    // What the player's next start reads: the values are on disk.
    world.reopen();
    world.players->select_user(0);
    EXPECT_EQ(profiles::get_user_int("finished", -1), 1);
    EXPECT_EQ(profiles::get_user_int("help_tips", -1), 0);
}

// On a full disk the close's end of the story is refused: told once, though the window's end
// that follows the close message in the same frame finishes the game too.
TEST_F(Summary, AnEndRefusedAsTheWindowClosesIsToldOnce) {
    KS50::SetStorageFault("full:1000000000");  // armed before the players' file opens
    world.reopen();
    world.players->set_score_hook(game_score_system_get());
    refused_saves_clear();
    win_summary* window = OpenScreen(Texts(true));
    ASSERT_NE(window, nullptr);
    KS50::SetStorageFault("full:1");
    SendClose(window);
    EXPECT_EQ(scripted.manager.GetRootWindow()->FindChild("summary", -1), nullptr);
    int told = 0;
    for (; refused_save_waiting(); ++told) {
        refused_save_take();
    }
    EXPECT_EQ(told, 1);
    KS50::SetStorageFault("");
    EXPECT_EQ(game_score_system_get()->GetScoreCount(true), 0);
}

TEST_F(Summary, WithoutACreditsWindowTheRestWorks) {
    win_summary* window = OpenScreen(Texts(true), false);
    ASSERT_NE(window, nullptr);
    SendClose(window);
    EXPECT_EQ(game_score_system_get()->GetScoreCount(true), 1);
    EXPECT_EQ(profiles::get_user_int("finished", -1), 1);
    EXPECT_EQ(profiles::get_user_int("playthrough_on", -1), 0);
}

TEST_F(Summary, TheWindowsEndAloneFinishesTheGame) {
    OpenScreen(Texts(true), false);
    Close();
    EXPECT_EQ(profiles::get_user_int("finished", -1), 1);
    EXPECT_EQ(profiles::get_user_int("time_played", -1), 0);
}

// The game's own end screen, as the board's game over reads it: the roll hidden under the
// summary until Continue, then shown.
TEST_F(Summary, TheGamesEndScreenShowsTheSummaryAndThenTheRoll) {
    KS50::ClearFileIndex();
    KS50::TFileSystemRoots roots;
    roots.working = roots.assets = test_flow::assets_folder().c_str();
    roots.user = world.folder.Path().c_str();
    KS50::SetFileSystemRoots(roots);
    KS50::IndexFolder(test_flow::assets_folder().c_str(), "");
    auto* modal = new KS50::TModalWindow;
    scripted.manager.PushModal(modal);
    scripted.manager.CreateWindowsFromFile(modal, "windows/credits/credits.lua");

    KS50::TWindow* root = scripted.manager.GetRootWindow();
    auto* credits = win_base::find_child_as<win_credits>(root, "credits");
    auto* summary = win_base::find_child_as<win_summary>(root, "summary_window");
    ASSERT_NE(credits, nullptr);
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(credits->scrolling());
    EXPECT_NE(std::string(credits->text_get().graphic_get()->GetText().CStr()).find("Lua 5.1"),
              std::string::npos);
    EXPECT_FALSE(Shown(root, "credits"));
    EXPECT_EQ(Text(summary, "summary_pieces"), "4");

    auto* next = summary->find_child_as<KS50::TButton>("summary_continue");
    ASSERT_NE(next, nullptr);
    next->RunCommand();
    scripted.manager.DispatchQueuedMessages();
    scripted.manager.FlushPendingDestroys();
    EXPECT_EQ(root->FindChild("summary_window", -1), nullptr);
    EXPECT_TRUE(Shown(root, "credits"));
    EXPECT_EQ(profiles::get_user_int("finished", -1), 1);
    EXPECT_EQ(game_score_system_get()->GetUserMedalCount(), 1);
}

}  // namespace
