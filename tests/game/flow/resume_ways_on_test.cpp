// The demo's levels whose way on waits for a puzzle, with their real scripts, saved and resumed
// (a resume runs no scene's entry hook): the observatory's dome, whose telescope saved looking
// for the lyre, or at rest, before the swan was found comes back looking for the swan and
// following the pointer, so the swan can still be found (once the swan was found it keeps what
// it was left with); and the glyphex, saved unsolved, whose skip (armed by the entry) comes back
// from the saved game and, once charged, puts the parts in place and opens the way on. A saved
// game whose current scene the resume cannot make (renamed by an update of the game's data,
// none, unknown, or not among the saved scenes) resumes in a scene of its level the player can
// play, with everything else it saved, and so does the next resume.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/files/file_index.h"
#include "game/flow/inventory_manager.h"
#include "game/flow/pers_manager.h"
#include "game/flow/scene.h"
#include "game/flow/state_manager.h"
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

// The saved-game demo's second level: the study, whose lever puts its lamp out, notes it in the
// level's and the game's tables and drops the key into the inventory, and the shed beside it.
struct StudyResume : DemoResume {
    StudyResume()
        : DemoResume({"scenes/saveA1", "scenes/saveA2", "scenes/saveB1", "scenes/saveB2"},
                     {"misc/story/story_settings.lua", "sounds/hum_loop.ogg"}) {}

    // A new game in the study: the lever pulled, then into the shed and, when asked, back, and
    // the quit's save.
    void PlayTheStudy(bool back_in_the_study) {
        stored.clear();
        Build();
        Start("save_b", true, false);
        Draw(2);
        object* lever = Find("saveB1", "saveB1_lever");
        ASSERT_NE(lever, nullptr);
        lever->click(0, 0);
        Draw(30);
        ASSERT_EQ(Held(), "key");
        Lua("move('saveB2')");
        Reach("saveB2");
        if (back_in_the_study) {
            Lua("move('saveB1')");
            Reach("saveB1");
        }
        Save(true);
    }
    void Reach(const char* scene_name) {
        for (int frame = 0; frame < 200 && game->current_scene_name() != scene_name; ++frame) {
            Draw(1);
        }
        ASSERT_STREQ(game->current_scene_name().CStr(), scene_name);
    }
    std::string Held() {
        const entity* item = game->inventory->item_at(0);
        return item != nullptr ? item->name.CStr() : "";
    }
    // A restarted program's Play: the saved game resumed, the level the settings start a new
    // game in chosen.
    void Resume(const char* first_level = "house") {
        journal.lines.clear();
        Build();
        game->first_level = first_level;
        Start(first_level, false, true);
        Draw(2);
    }
    // The player plays in the scene: it is shown, its objects take the pointer, the state is
    // "game", and the saved game's other values are there (the level's and the game's tables,
    // the inventory, and the study's lamp when the study is the one saved).
    void ExpectPlaying(const char* scene_name, bool study_as_saved) {
        const scene* shown = game->current_scene_get();
        ASSERT_NE(shown, nullptr);
        EXPECT_STREQ(shown->name.CStr(), scene_name);
        EXPECT_STREQ(game->current_scene_name().CStr(), scene_name);
        EXPECT_EQ(game->states.top_state(), game->states.state_at(board::kStateGame));
        EXPECT_TRUE(game->flags.game_active);
        EXPECT_EQ(game->pers_status, pers_manager::kIdle);
        ASSERT_FALSE(shown->objects.empty());
        EXPECT_EQ(game->registry.context, shown);
        EXPECT_EQ(Number("lv.lever_pulled and 1 or 0"), 1);
        EXPECT_EQ(Number("lv_g.levers"), 1);
        EXPECT_EQ(Held(), "key");
        if (study_as_saved) {
            EXPECT_FALSE(Active("saveB1", "saveB1_lamp"));
        }
    }
    // What the last save stored as the scene the player is in.
    std::string SavedCurrent() {
        Lua(Text("game_spec"));
        return String("game_spec.current_scene");
    }
    int Count(const std::string& line) const {
        return static_cast<int>(std::count(journal.lines.begin(), journal.lines.end(), line));
    }
    // The game's data as an update leaves it with the scene folder renamed: the folder, the
    // level that lists it, and the scripts that lead to it or show its pictures.
    void Rename(const std::string& from, const std::string& to) {
        namespace fs = std::filesystem;
        fs::rename(assets.File("scenes/" + from), assets.File("scenes/" + to));
        const std::vector<std::string> files = {"scenes/groups.lua", "scenes/saveB1/scene.lua",
                                                "scenes/saveB2/scene.lua",
                                                "scenes/" + to + "/scene.lua"};
        for (const std::string& file : files) {
            if (!fs::exists(assets.File(file))) {
                continue;
            }
            std::ifstream in(assets.File(file), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            std::string changed = text.str();
            for (const std::string& word : {"\"" + from + "\"", "scenes/" + from + "/"}) {
                const std::string with =
                    word.front() == '"' ? "\"" + to + "\"" : "scenes/" + to + "/";
                for (size_t at = changed.find(word); at != std::string::npos;
                     at = changed.find(word, at + with.size())) {
                    changed.replace(at, word.size(), with);
                }
            }
            in.close();
            assets.Write(file, changed);
        }
    }
};

// An update of the game's data renamed the scene the game was saved in: the shed (the level's
// second scene) or the study (its first). The resume goes to the level's first scene as the
// game now names it, runs its entry, keeps everything else saved, and the quit saves it as the
// current scene, so the next resume comes back there as a resume does.
TEST_F(StudyResume, AGameSavedInARenamedSceneResumesInItsLevelsFirstSceneTwice) {
    const struct {
        const char* what;
        bool saved_in_the_study;
        const char* from;
        const char* to;
        const char* resumed_in;
        // Whether the resumed scene is the study that was saved (not a renamed one, new).
        bool study_as_saved;
    } cases[] = {
        {"the shed renamed", false, "saveB2", "potting_shed", "saveB1", true},
        {"the study renamed", true, "saveB1", "study", "study", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayTheStudy(c.saved_in_the_study);
        Rename(c.from, c.to);
        Resume();
        ExpectPlaying(c.resumed_in, c.study_as_saved);
        const std::string replaced = std::string("mod_scenes: Saved current scene \"") +
                                     (c.saved_in_the_study ? "saveB1" : "saveB2") +
                                     "\" is none of the scenes loaded: the game resumes in " +
                                     c.resumed_in;
        EXPECT_EQ(Count(replaced), 1);
        EXPECT_EQ(
            Count(std::string("board: Going to scene ") + c.resumed_in + " (executing on_enter)"),
            1);
        EXPECT_EQ(Count(std::string("board: Cannot go to scene ") + c.from + ": it is not loaded"),
                  0);
        Save(true);
        EXPECT_EQ(SavedCurrent(), c.resumed_in);

        Resume();
        ExpectPlaying(c.resumed_in, c.study_as_saved);
        EXPECT_EQ(Count(replaced), 0);
        EXPECT_EQ(Count(std::string("board: Going to scene ") + c.resumed_in), 1);
        Save(true);
        EXPECT_EQ(SavedCurrent(), c.resumed_in);
        Rename(c.to, c.from);
    }
}

// A saved outline whose current scene is none (missing, empty, a damaged value), unknown, or
// not among the saved scenes resumes in the level's first scene; a saved list that names no
// scene brings the level of a current scene the game has. Each resumes so twice in a row.
TEST_F(StudyResume, AGameSavedWithNoSceneToEnterResumesInOneOfItsLevelTwice) {
    PlayTheStudy(false);
    const std::map<std::string, std::string> played = stored;
    ASSERT_EQ(SavedCurrent(), "saveB2");
    const struct {
        const char* what;
        const char* outline;
        const char* resumed_in;
        // The flow state saved with it; none: the one played.
        const char* state;
    } cases[] = {
        {"no current scene", "scenes = { 'saveB1', 'saveB2' }", "saveB1", nullptr},
        {"an empty current scene", "scenes = { 'saveB1', 'saveB2' }, current_scene = ''", "saveB1",
         nullptr},
        {"a damaged current scene", "scenes = { 'saveB1', 'saveB2' }, current_scene = 42", "saveB1",
         nullptr},
        {"an unknown current scene",
         "scenes = { 'saveB1', 'saveB2' }, current_scene = 'attic_stairs'", "saveB1", nullptr},
        {"a list without the current scene", "scenes = { 'saveB1' }, current_scene = 'saveB2'",
         "saveB1", nullptr},
        {"an empty list", "scenes = { }, current_scene = 'saveB2'", "saveB2", nullptr},
        {"a damaged list", "scenes = 'saveB1', current_scene = 'saveB2'", "saveB2", nullptr},
        {"a list of another level's scene alone", "scenes = { 'cellar' }, current_scene = 'saveB2'",
         "saveB2", nullptr},
        // A page open that the scene resumed in has not, or an object that opens none: no page
        // to read, and play goes on.
        {"a break whose object is in another scene",
         "scenes = { 'saveB1', 'saveB2' }, current_scene = 'saveB2'", "saveB2",
         "game_state = { state = 4, break_object = 'saveB1_letter' }"},
        {"a break of an object that opens no page",
         "scenes = { 'saveB1', 'saveB2' }, current_scene = 'saveB1'", "saveB1",
         "game_state = { state = 4, break_object = 'saveB1_lamp' }"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stored = played;
        stored["game_spec"] = std::string("game_spec = { block_amount = 0, ") + c.outline + " }\n";
        if (c.state != nullptr) {
            stored["game_state"] = c.state;
        }
        Resume();
        ExpectPlaying(c.resumed_in, true);
        Save(true);
        EXPECT_EQ(SavedCurrent(), c.resumed_in);
        Resume();
        ExpectPlaying(c.resumed_in, true);
        for (const std::string& line : journal.lines) {
            EXPECT_EQ(line.find("is none of the scenes loaded"), std::string::npos) << line;
        }
        EXPECT_EQ(Count(std::string("board: Going to scene ") + c.resumed_in), 1);
    }
}

// An update of the game's data removed a scene's folder while its level still names it: its
// script no longer runs. The resume never stands in that scene: it goes on in a scene of the
// level whose script ran, or, the whole level gone, in the game's first level; a door to the
// scene gone leaves the player where they are. The scene gone keeps its stored changes, which
// come back with its folder.
TEST_F(StudyResume, AGameSavedInASceneWhoseFolderIsGoneResumesWhereThePlayerCanPlay) {
    namespace fs = std::filesystem;
    // Moved out of the scenes, and the data indexed again as a start of the program does.
    const auto move = [this](const std::string& from, const std::string& to) {
        fs::rename(assets.File(from), assets.File(to));
        KS50::ClearFileIndex();
        KS50::IndexFolder(assets.Path().c_str(), "");
    };
    const auto remove = [&move](const char* scene_name) {
        move(std::string("scenes/") + scene_name, std::string("gone/") + scene_name);
    };
    const auto restore = [&move](const char* scene_name) {
        move(std::string("gone/") + scene_name, std::string("scenes/") + scene_name);
    };
    fs::create_directories(assets.File("gone"));
    const std::string door_refused =
        "board: Scene change to \"saveB1\" refused: its script did not run or is missing, and "
        "the player stays";

    PlayTheStudy(true);
    const std::string study = Text("game_saveB1");
    ASSERT_FALSE(study.empty());
    remove("saveB1");
    for (int resume = 0; resume < 2; ++resume) {
        SCOPED_TRACE(resume == 0 ? "the first resume" : "the second");
        Resume();
        ExpectPlaying("saveB2", false);
        EXPECT_EQ(Count("board: Scene \"saveB1\" loaded empty: the game goes on in saveB2"),
                  resume == 0 ? 1 : 0);
        // The shed's door back into the study.
        Lua("move('saveB1')");
        Draw(20);
        EXPECT_EQ(Count(door_refused), 1);
        ExpectPlaying("saveB2", false);
        Save(true);
        EXPECT_EQ(SavedCurrent(), "saveB2");
        EXPECT_EQ(Text("game_saveB1"), study);
        EXPECT_TRUE(journal.logged(
            "mod_scenes: Scene saveB1 loaded empty: its stored changes stay as they are"));
    }
    // The folder back, the study is as the player left it.
    restore("saveB1");
    Resume();
    Lua("move('saveB1')");
    Reach("saveB1");
    Draw(10);
    ExpectPlaying("saveB1", true);

    // The whole level gone: the game goes on in its first level, with the progress kept, and
    // its gate into the level gone leaves the player on the porch.
    remove("saveB1");
    remove("saveB2");
    const std::string level_table = Text("game_save_b_lv");
    Resume("save_a");
    Reach("saveA1");
    Draw(10);
    EXPECT_EQ(Count("board: No scene loaded can be played: the game goes on in its first level "
                    "save_a"),
              1);
    EXPECT_FALSE(game->current_scene_get()->objects.empty());
    EXPECT_EQ(game->states.top_state(), game->states.state_at(board::kStateGame));
    EXPECT_EQ(Held(), "key");
    EXPECT_EQ(Number("lv_g.levers"), 1);
    Lua("jump('save_b')");
    Draw(20);
    EXPECT_EQ(Count("board: Scene change to \"save_b\" refused: its script did not run or is "
                    "missing, and the player stays"),
              1);
    EXPECT_STREQ(game->current_scene_name().CStr(), "saveA1");
    Save(true);
    EXPECT_EQ(SavedCurrent(), "saveA1");
    EXPECT_EQ(Text("game_saveB1"), study);
    EXPECT_EQ(Text("game_save_b_lv"), level_table);
    Resume("save_a");
    EXPECT_STREQ(game->current_scene_name().CStr(), "saveA1");
    EXPECT_EQ(Count("board: Going to scene saveA1"), 1);
    restore("saveB1");
    restore("saveB2");
}

}  // namespace
