// The demo's levels whose way on waits for a puzzle, with their real scripts, saved and resumed
// (a resume runs no scene's entry hook): the observatory's dome, whose telescope saved looking
// for the lyre, or at rest, before the swan was found comes back looking for the swan and
// following the pointer, so the swan can still be found (once the swan was found it keeps what
// it was left with); and the glyphex, saved unsolved, whose skip (armed by the entry) comes back
// from the saved game and, once charged, puts the parts in place and opens the way on.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "game/flow/pers_manager.h"
#include "game/model/mouse_state.h"
#include "game/model/object_registry.h"
#include "game/model/path_helper.h"
#include "game/objects/obj_tele.h"
#include "tests/game/flow/mod_world.h"

namespace {

// The game's board over copies of the named asset folders and files.
struct DemoResume : ::testing::Test, mod_test::mod_world {
    DemoResume(std::initializer_list<const char*> folders,
               std::initializer_list<const char*> files) {
        const std::filesystem::path root = test_flow::assets_folder();
        for (const char* folder : folders) {
            for (const auto& entry : std::filesystem::directory_iterator(root / folder)) {
                const std::string name =
                    std::string(folder) + "/" + entry.path().filename().string();
                assets.Write(name, mod_test::real_asset(name));
            }
        }
        assets.Write("scenes/groups.lua", mod_test::real_asset("scenes/groups.lua"));
        for (const char* file : files) {
            assets.Write(file, mod_test::real_asset(file));
        }
        game_frame_time_set(0.1f);
        // The folder slot that finds a configuration file by its whole name.
        path_helper::reset();
        path_helper::init();
    }
    ~DemoResume() override {
        game.reset();
        path_helper::reset();
    }

    void Draw(int frames) {
        for (int frame = 0; frame < frames; ++frame) {
            game->update();
            game->pre_draw();
        }
    }
    template <typename Kind = object>
    Kind* Find(const char* scene_name, const char* name) {
        return dynamic_cast<Kind*>(
            object_map_find(&game->registry, game->find_scene(scene_name), name));
    }
    bool Active(const char* scene_name, const char* name) {
        const object* found = Find(scene_name, name);
        return found != nullptr && found->active;
    }
};

struct DomeResume : DemoResume {
    DomeResume()
        : DemoResume({"scenes/observatory", "scenes/observatory_dome", "scenes/ce_telescope",
                      "scenes/items_demo"},
                     {}) {}

    // A new game in the observatory, then up into the dome, the pointer nowhere.
    void EnterDome() {
        mouse_state::get().reset();
        Build();
        Start("observatory", true, false);
        Draw(2);
        Lua("move('observatory_dome')");
        for (int frame = 0; frame < 200 && game->current_scene_name() != "observatory_dome";
             ++frame) {
            Draw(1);
        }
        ASSERT_STREQ(game->current_scene_name().CStr(), "observatory_dome");
        Draw(2);
    }
    // The saved game resumed by a new board, the pointer nowhere.
    void Resume() {
        Save();
        mouse_state::get().reset();
        Build();
        Start("observatory", false, true);
        Draw(2);
        ASSERT_STREQ(game->current_scene_name().CStr(), "observatory_dome");
    }
    obj_tele* Scope() {
        obj_tele* found = Find<obj_tele>("observatory_dome", "observatory_scope");
        EXPECT_NE(found, nullptr);
        return found;
    }
    bool WayOn() { return Active("observatory_dome", "observatory_onward"); }
    // The pointer over a point of the sky: frames until the scene has seen a match.
    void LookAt(float px, float py) {
        mouse_state::get().x = px;
        mouse_state::get().y = py;
        for (int frame = 0; frame < 20 && !WayOn(); ++frame) {
            Draw(1);
        }
    }
    void ClickLyre() {
        object* lyre = Find("observatory_dome", "observatory_lyre");
        ASSERT_NE(lyre, nullptr);
        lyre->click(0, 0);
        Draw(2);
    }
};

// The swan's middle, where the peephole finds it.
constexpr float kSwanX = 342;
constexpr float kSwanY = 244;

TEST_F(DomeResume, ALyreOrARestBeforeTheSwanComesBackLookingForTheSwan) {
    // What a game saved while the lyre worked before the swan could hold, set as its button and
    // a match set it.
    const struct {
        const char* what;
        const char* left;
    } cases[] = {
        {"the lyre looked for",
         "msg_send('constellation_set', 'observatory_scope', { name = 'lyre' })"
         " msg_send('follow_mouse', 'observatory_scope', { follow = true })"},
        {"the lyre looked for, at rest",
         "msg_send('constellation_set', 'observatory_scope', { name = 'lyre' })"
         " msg_send('follow_mouse', 'observatory_scope', { follow = false })"},
        {"the swan looked for, at rest elsewhere",
         "msg_send('follow_mouse', 'observatory_scope', { follow = false })"},
        {"no constellation", "msg_send('constellation_set', 'observatory_scope', { name = '' })"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stored.clear();
        EnterDome();
        // The peephole taken away from the swan first.
        LookAt(600, 300);
        Lua(c.left);
        Draw(2);
        ASSERT_FALSE(WayOn());
        Resume();
        obj_tele* scope = Scope();
        ASSERT_NE(scope, nullptr);
        EXPECT_STREQ(scope->cur_cons_name.CStr(), "swan");
        EXPECT_TRUE(scope->following);
        EXPECT_FALSE(WayOn());
        LookAt(kSwanX, kSwanY);
        EXPECT_TRUE(WayOn());
        EXPECT_FALSE(scope->following);
    }
}

TEST_F(DomeResume, OnceTheSwanIsFoundTheLyreIsLookedForAndKept) {
    EnterDome();
    // Before the swan the lyre does nothing.
    ClickLyre();
    obj_tele* scope = Scope();
    ASSERT_NE(scope, nullptr);
    EXPECT_STREQ(scope->cur_cons_name.CStr(), "swan");
    LookAt(kSwanX, kSwanY);
    ASSERT_TRUE(WayOn());
    ClickLyre();
    EXPECT_STREQ(scope->cur_cons_name.CStr(), "lyre");
    EXPECT_TRUE(scope->following);

    Resume();
    scope = Scope();
    ASSERT_NE(scope, nullptr);
    EXPECT_TRUE(WayOn());
    EXPECT_STREQ(scope->cur_cons_name.CStr(), "lyre");
    EXPECT_TRUE(scope->following);
}

struct GlyphexResume : DemoResume {
    GlyphexResume()
        : DemoResume({"scenes/glyphex", "scenes/items_demo"},
                     {"scenes/tasks.lua", "misc/skip/skip_conf.lua", "misc/skip/layout.lua"}) {
        Lua(mod_test::real_asset("misc/skip/skip_conf.lua"));
    }
    bool WayOn() { return Active("glyphex", "glyphex_way_on"); }
};

TEST_F(GlyphexResume, AnUnsolvedGlyphexComesBackWithItsSkipWhichOpensTheWayOn) {
    Build();
    Start("glyphex", true, false);
    Draw(2);
    ASSERT_TRUE(game->skip_button().skipping);
    ASSERT_FALSE(WayOn());
    Save();

    Build();
    Start("glyphex", false, true);
    Draw(2);
    skip_button_manager& skip = game->skip_button();
    EXPECT_TRUE(skip.skipping);
    EXPECT_STREQ(skip.action_name.CStr(), "glyphex_skip");
    EXPECT_FALSE(WayOn());
    Draw(20);
    ASSERT_TRUE(skip.charged);
    skip.press();
    Draw(2);
    EXPECT_TRUE(WayOn());
    EXPECT_FALSE(skip.skipping);
}

}  // namespace
