// The telescope's pointer as the board loads and changes scenes: a level whose dome (with the
// telescope) is loaded after the scene shown first, and the dome left by a click inside the hide
// area. The pointer is hidden exactly while the dome is on show.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/script/script.h"
#include "game/flow/board_links.h"
#include "game/flow/cursor_manager.h"
#include "game/flow/game_board.h"
#include "game/flow/profiles.h"
#include "game/flow/scene.h"
#include "game/model/debug_mode.h"
#include "game/model/frame_time.h"
#include "game/model/mouse_state.h"
#include "game/model/screen_metrics.h"
#include "game/objects/obj_tele.h"
#include "platform/platform.h"
#include "tests/game/flow/board_stage.h"

namespace {

// The hide area is the whole screen: wherever the pointer is, the dome hides it.
constexpr const char* kStars =
    "rand_scale_min = 1 rand_scale_max = 1 alpha_min = 1 alpha_max = 1 alpha_time = 2 "
    "stars_conf = { {name = 'swan', stars = {{300, 200}, {340, 240}}} } "
    "hide_cursor_area = {{0, 0}, {1024, 0}, {1024, 768}, {0, 768}} "
    "tolerance_x = 4 tolerance_y = 4 peephole_radius = 40 ";

struct TelescopeScenes : ::testing::Test, board_test::board_stage {
    TelescopeScenes() {
        board_window_links::set(&links);
        screen_metrics_set(1024, 768);
        mouse_state::get().reset();
        cursor_manager& cursor = cursor_manager::get();
        cursor.set_cursor(cursor_manager::kSystemPointer);
        cursor.system_pointer_set([this](bool shown) { system.push_back(shown); });
        cursor.update();
        assets.Write("scenes/groups.lua", "levels = { observatory = { 'hall', 'dome' } }\n");
        assets.Write("scenes/hall/scene.lua", "level = { { kind = 'dummy', name = 'door' } }\n");
        // Found in the scene's own folder.
        assets.Write("scenes/dome/stars.lua", kStars);
        assets.Write("scenes/dome/scene.lua",
                     "level = { { kind = 'telescope', name = 'scope', active = true,"
                     " stars = 'stars.lua' } }\n");
        assets.Write("scenes/items/scene.lua", "level = { }\n");
    }
    ~TelescopeScenes() override {
        game.reset();
        cursor_manager& cursor = cursor_manager::get();
        cursor.set_cursor(cursor_manager::kSystemPointer);
        cursor.system_pointer_set([](bool shown) {
            if (KS50::TPlatform* platform = KS50::TPlatform::Get()) {
                platform->ShowCursor(shown);
            }
        });
        board_window_links::set(nullptr);
        profiles::clear();
        debug_mode_set(false);
        game_frame_time_set(0);
        mouse_state::get().reset();
    }

    // The level loaded as a new game loads it, then play in its first scene.
    void Start() {
        game = std::make_unique<game_board>();
        game->ui_layer = &layer;
        game->setup("game", "lv");
        game_frame_time_set(0.1f);
        game->start_session("observatory", false, false, false);
        for (int frame = 0; frame < 10 && game->pers_status != pers_manager::kLoadDone; ++frame) {
            Frame();
        }
        game->states.request_state(state_manager::kTopLevel, board::kStateGame, false, 0);
        Frame();
    }
    // One frame as the game window runs it, the pointer's change applied.
    void Frame() {
        game->update();
        game->pre_draw();
        game->draw();
        cursor_manager::get().update();
    }
    // A scene change within the level, as a door's click asks for it, played until the target
    // is shown and play runs again, and a few frames more.
    void Move(const char* target) {
        script->DoLuaString((std::string("move('") + target + "')").c_str());
        for (int frame = 0; frame < 60; ++frame) {
            Frame();
            if (frame > 2 && game->current_scene_get() == game->find_scene(target) &&
                std::string(game->states.top_state()->name) == "game") {
                break;
            }
        }
        for (int frame = 0; frame < 5; ++frame) {
            Frame();
        }
    }
    static int Pointer() { return cursor_manager::get().current(); }
    // Whether the platform's pointer was last asked to show (it starts shown).
    bool SystemShown() const { return system.empty() || system.back(); }

    board_window_links links;
    std::vector<bool> system;
    std::unique_ptr<game_board> game;
};

TEST_F(TelescopeScenes, ThePointerHidesExactlyWhileTheDomeIsShownHoweverItIsLeft) {
    mouse_state::get().move(300, 300);
    Start();
    ASSERT_NE(game->find_scene("dome"), nullptr);
    ASSERT_EQ(game->current_scene_get(), game->find_scene("hall"));
    // The dome was loaded (and its telescope built) after the hall: the hall keeps its pointer.
    EXPECT_EQ(Pointer(), cursor_manager::kSystemPointer);
    EXPECT_TRUE(SystemShown());
    auto* scope = dynamic_cast<obj_tele*>(game->find_scene("dome")->objects.front().get());
    ASSERT_NE(scope, nullptr);
    EXPECT_TRUE(scope->following);
    EXPECT_FALSE(scope->pointer_hidden);

    Move("dome");
    ASSERT_EQ(game->current_scene_get(), game->find_scene("dome"));
    EXPECT_TRUE(scope->pointer_hidden);
    EXPECT_FALSE(SystemShown());

    // Left by a click on the way back, inside the hide area: the hall shows the pointer.
    mouse_state::get().move(900, 652);
    Move("hall");
    ASSERT_EQ(game->current_scene_get(), game->find_scene("hall"));
    EXPECT_EQ(Pointer(), cursor_manager::kSystemPointer);
    EXPECT_TRUE(SystemShown());

    // And back again: hidden once more.
    Move("dome");
    EXPECT_TRUE(scope->pointer_hidden);
    EXPECT_FALSE(SystemShown());
}

}  // namespace
