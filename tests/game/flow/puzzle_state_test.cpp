// The demo's puzzle scenes (their real scripts) keep what a player did in the saved game, not in
// the one Lua state that every player of a running program shares: two players, one after the
// other in one process, each leave the atelier's jigsaw and knots, the glyphex, the map and the
// coded message in a state of their own and save; then each loads those levels in turn from
// their own stored game (another player's between them) and finds their own, and a third, new
// player finds every puzzle as the scene declares it. A save made before the jigsaw's pieces
// were kept comes back whole when its sign was on.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "core/script/script.h"
#include "core/text/string_table.h"
#include "game/flow/pers_manager.h"
#include "game/flow/scene.h"
#include "game/model/frame_time.h"
#include "game/model/game_string.h"
#include "game/model/object_registry.h"
#include "game/objects/obj_coded.h"
#include "game/objects/obj_jigsaw.h"
#include "game/objects/obj_map.h"
#include "tests/game/flow/mod_world.h"

namespace {

// Where each knot of the atelier untangles (tools/play_atelier.txt), and where the pieces go.
constexpr float kUntangled[][2] = {{738, 180}, {847, 291}, {806, 469}, {670, 469}, {629, 291}};

float CellX(int piece) {
    return 120.0f + 120.0f * static_cast<float>((piece - 1) % 4);
}
float CellY(int piece) {
    return 130.0f + 120.0f * static_cast<float>((piece - 1) / 4);
}
// The tray's slot of a piece (atelier_tray in the scene's script).
void TrayXY(int piece, float& x, float& y) {
    const int tray[] = {7, 2, 11, 5, 9, 1, 12, 4, 8, 3, 10, 6};
    for (int slot = 0; slot < 12; ++slot) {
        if (tray[slot] == piece) {
            x = 20.0f + 560.0f / 6.0f * (static_cast<float>(slot % 6) + 0.5f);
            y = 510.0f + 100.0f * static_cast<float>(slot / 6);
        }
    }
}

struct PuzzleStateTest : ::testing::Test, mod_test::mod_world {
    PuzzleStateTest() {
        // The puzzle scenes' own folders, pictures and all (a glyphex part is inside its frame
        // by their pictures' sizes), and the texts the coded message is made of.
        const std::filesystem::path root = test_flow::assets_folder();
        for (const char* folder : {"atelier", "glyphex", "maproom", "observatory",
                                   "observatory_dome", "parlour", "items", "items_demo"}) {
            for (const auto& entry :
                 std::filesystem::directory_iterator(root / "scenes" / folder)) {
                const std::string name =
                    std::string("scenes/") + folder + "/" + entry.path().filename().string();
                assets.Write(name, mod_test::real_asset(name));
            }
        }
        for (const char* file : {"scenes/groups.lua", "scenes/tasks.lua"}) {
            assets.Write(file, mod_test::real_asset(file));
        }
        const std::string xml = mod_test::real_asset("strings.xml");
        strings.ParseMemory(xml.data(), xml.size(), "strings.xml");
        game_string_table_set(&strings);
        game_frame_time_set(0.1f);
    }
    ~PuzzleStateTest() override { game_string_table_set(nullptr); }

    // The player's game, over their own stored texts: a new one, or the saved one resumed.
    void Play(const std::string& player, bool fresh) {
        Build();
        game->pers.io = std::make_unique<mod_test::memory_io>(stores[player]);
        Start("atelier", fresh, !fresh);
        Draw(2);
    }
    void Draw(int frames) {
        for (int frame = 0; frame < frames; ++frame) {
            game->update();
            game->pre_draw();
        }
    }
    // A level of the player's game as a jump into it loads it: its scenes from what the
    // player's game stored of them.
    void Visit(const std::string& player, const char* level) {
        Build();
        game->pers.io = std::make_unique<mod_test::memory_io>(stores[player]);
        Start(level, false, false);
        Draw(2);
    }
    // A script's jump or move, played until the scene is on show.
    void Go(const char* command, const char* scene_name) {
        Lua(std::string(command) + "('" + scene_name + "')");
        for (int frame = 0; frame < 200 && game->current_scene_name() != scene_name; ++frame) {
            Draw(1);
        }
        ASSERT_STREQ(game->current_scene_name().CStr(), scene_name);
        // The level left is saved on the way: done before anything else is.
        for (int frame = 0; frame < 200 && game->pers_status != pers_manager::kIdle; ++frame) {
            Draw(1);
        }
        Draw(2);
    }
    template <typename Kind = object>
    Kind* Find(const char* scene_name, const char* name) {
        auto* found = dynamic_cast<Kind*>(
            object_map_find(&game->registry, game->find_scene(scene_name), name));
        EXPECT_NE(found, nullptr) << scene_name << " " << name;
        return found;
    }
    bool Active(const char* scene_name, const char* name) {
        object* found = Find(scene_name, name);
        return found != nullptr && found->active;
    }

    // A piece carried from the tray and dropped where the board's hooks are told.
    void Carry(int piece, float to_x, float to_y) {
        auto* board = Find<obj_jigsaw>("atelier", "atelier_jigsaw");
        object* carried = Find("atelier", "atelier_piece");
        ASSERT_TRUE(board != nullptr && carried != nullptr);
        float x = 0, y = 0, gx = 0, gy = 0;
        TrayXY(piece, x, y);
        ASSERT_EQ(board->drag_begin(x, y, gx, gy), carried) << "piece " << piece;
        if (!board->drag_end(carried, to_x, to_y)) {
            board->drag_end_return(carried, false, false);
        }
    }
    void MoveKnot(int knot, float x, float y) {
        const std::string name = "atelier_knot_" + std::to_string(knot);
        object* dot = Find("atelier", name.c_str());
        ASSERT_NE(dot, nullptr);
        const float dx = x - static_cast<float>(Number("msg_send('x?', '" + name + "', {})"));
        const float dy = y - static_cast<float>(Number("msg_send('y?', '" + name + "', {})"));
        dot->on_simple_drag(dx / 2, dy / 2, false);
        dot->on_simple_drag(dx, dy, true);
    }
    // Frames until the map's trip has ended (clicks come back with the arrival).
    void Travel(const char* marker) {
        object* place = Find("maproom", marker);
        ASSERT_NE(place, nullptr);
        place->click(0, 0);
        auto* map = Find<obj_map>("maproom", "maproom_map");
        ASSERT_NE(map, nullptr);
        for (int frame = 0; frame < 200 && map->flying_to != -1; ++frame) {
            Draw(1);
        }
        EXPECT_EQ(map->flying_to, -1);
    }

    // Ann's new game solves the atelier's puzzles, skips the glyphex, travels to the tower and
    // reads the coded message on the way, then saves.
    void LeaveAnn() {
        Play("Ann", true);
        for (int piece = 1; piece <= 12; ++piece) {
            Carry(piece, CellX(piece), CellY(piece));
        }
        // The knots round the oval; knot 2 waits aside while the others go round.
        MoveKnot(2, 738, 560);
        MoveKnot(3, kUntangled[2][0], kUntangled[2][1]);
        MoveKnot(5, kUntangled[4][0], kUntangled[4][1]);
        MoveKnot(4, kUntangled[3][0], kUntangled[3][1]);
        MoveKnot(2, kUntangled[1][0], kUntangled[1][1]);
        Draw(2);
        EXPECT_TRUE(Active("atelier", "atelier_door"));

        Go("jump", "glyphex");
        Lua("glyphex_skip()");
        Draw(2);

        Go("jump", "maproom");
        Travel("marker_tower");

        Go("jump", "observatory");
        Lua("msg_send('skip_coded', 'observatory_code', {})");
        Go("jump", "parlour");
        Save();
    }
    // Dee's new game begins each puzzle another way, then saves.
    void LeaveDee() {
        Play("Dee", true);
        // One piece in its cell, one dropped in another's, one knot moved.
        Carry(7, CellX(7), CellY(7));
        Carry(2, CellX(3), CellY(3));
        MoveKnot(1, 700, 100);
        Draw(2);

        Go("jump", "glyphex");
        Lua("msg_send('pos_set', 'part_1', { x = 412, y = 234 })");
        Draw(2);

        Go("jump", "maproom");
        Travel("marker_mill");

        Go("jump", "parlour");
        Save();
    }

    KS50::TStringTable strings;
    std::map<std::string, std::map<std::string, std::string>> stores;
};

// What each player's stored game gives back: "Ann" every puzzle solved, "Dee" each begun,
// anyone else each as the scene declares it.
void ExpectPuzzles(PuzzleStateTest& t, const std::string& player) {
    const bool ann = player == "Ann";
    const bool dee = player == "Dee";
    t.Visit(player, "atelier");
    auto* board = t.Find<obj_jigsaw>("atelier", "atelier_jigsaw");
    ASSERT_NE(board, nullptr);
    EXPECT_STREQ(board->free_text.CStr(), ann   ? "1 2 3 4 5 6 7 8 9 10 11 12"
                                          : dee ? "7"
                                                : "")
        << player;
    EXPECT_EQ(t.Active("atelier", "atelier_jigsaw_done"), ann) << player;
    EXPECT_EQ(t.Active("atelier", "atelier_untangle_done"), ann) << player;
    EXPECT_EQ(t.Active("atelier", "atelier_door"), ann) << player;
    // The board says what to do while pieces wait, and nothing once it is whole.
    EXPECT_EQ(board->tooltip.IsEmpty(), ann) << player;
    EXPECT_EQ(t.Number("msg_send('y?', 'atelier_knot_1', {})"), dee ? 100 : 180) << player;
    // A piece still on the tray can be taken; a placed one cannot.
    float x = 0, y = 0, gx = 0, gy = 0;
    TrayXY(7, x, y);
    EXPECT_EQ(board->drag_begin(x, y, gx, gy) != nullptr, !ann && !dee) << player;
    board->drag_end_return(nullptr, false, false);
    // A piece carried takes the board's tooltip away until it is put down.
    TrayXY(2, x, y);
    EXPECT_EQ(board->drag_begin(x, y, gx, gy) != nullptr, !ann) << player;
    EXPECT_TRUE(board->tooltip.IsEmpty()) << player;
    board->drag_end_return(nullptr, false, false);
    EXPECT_EQ(board->tooltip.IsEmpty(), ann) << player;

    t.Visit(player, "glyphex");
    EXPECT_EQ(t.Number("msg_send('x?', 'part_1', {})"), ann || dee ? 412 : 130) << player;

    t.Visit(player, "maproom");
    EXPECT_STREQ(t.Find<obj_map>("maproom", "maproom_map")->cur_area.CStr(), ann   ? "tower"
                                                                             : dee ? "mill"
                                                                                   : "")
        << player;
    EXPECT_EQ(t.Active("maproom", "maproom_exit"), ann) << player;

    t.Visit(player, "observatory");
    auto* code = t.Find<obj_coded>("observatory", "observatory_code");
    ASSERT_NE(code, nullptr);
    EXPECT_STREQ(code->free_text.CStr(), ann ? "solved" : "") << player;
    if (ann) {
        EXPECT_TRUE(code->current == code->solution) << player;
    }
}

TEST_F(PuzzleStateTest, EachPlayerResumesTheirOwnPuzzlesAndANewPlayerFindsThemFresh) {
    LeaveAnn();
    if (HasFatalFailure()) {
        return;
    }
    LeaveDee();
    if (HasFatalFailure()) {
        return;
    }
    // Another player's game between each two: what a scene's script kept for itself would
    // come back as the last player's.
    for (const char* player : {"Cy", "Ann", "Dee", "Ann", "Cy"}) {
        ExpectPuzzles(*this, player);
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST_F(PuzzleStateTest, ASaveFromBeforeThePiecesWereKeptComesBackWholeWhenItsSignWasOn) {
    // Ann's jigsaw solved in a game that kept only the sign: the jigsaw's free text is not in
    // the save. Dee's has neither: a fresh jigsaw.
    Play("Ann", true);
    Find("atelier", "atelier_jigsaw_done")->active = true;
    Save();
    const std::string& saved = stores["Ann"]["game_atelier"];
    ASSERT_NE(saved.find("active = true"), std::string::npos) << saved;
    ASSERT_EQ(saved.find("free_text"), std::string::npos) << saved;
    Play("Dee", true);
    Save();

    Play("Ann", false);
    EXPECT_STREQ(Find("atelier", "atelier_jigsaw")->free_text.CStr(), "1 2 3 4 5 6 7 8 9 10 11 12");
    EXPECT_TRUE(Active("atelier", "atelier_jigsaw_done"));
    Play("Dee", false);
    EXPECT_STREQ(Find("atelier", "atelier_jigsaw")->free_text.CStr(), "");
    EXPECT_FALSE(Active("atelier", "atelier_jigsaw_done"));
}

}  // namespace
