// The demo's puzzle scenes (their real scripts, with their configuration files run as the game
// runs them) keep what a player did in the saved game, not in the one Lua state that every
// player of a running program shares: two players, one after the other in one process, each
// leave the atelier's jigsaw and knots, the glyphex, the map's place and view, the coded
// message's cipher and letters, the telescope's swan and lyre and the parlour's talk in a state
// of their own and save; then each loads those levels in turn from their own stored game
// (another player's between them) and finds their own, and a third, new player finds every
// puzzle as the scene declares it, as does a new game of a player who saved one. Saves made
// before the jigsaw's pieces or the coded message's cipher were kept come back whole when their
// sign or free text said the puzzle was solved.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/script/script.h"
#include "core/text/string_table.h"
#include "game/flow/pers_manager.h"
#include "game/flow/scene.h"
#include "game/model/frame_time.h"
#include "game/model/game_string.h"
#include "game/model/mouse_state.h"
#include "game/model/object_registry.h"
#include "game/model/path_helper.h"
#include "game/objects/obj_coded.h"
#include "game/objects/obj_jigsaw.h"
#include "game/objects/obj_map.h"
#include "game/objects/obj_speaker.h"
#include "game/objects/obj_tele.h"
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
        // by their pictures' sizes), the conversations' bubbles, and the texts the coded
        // message and the talk are made of.
        const std::filesystem::path root = test_flow::assets_folder();
        for (const char* folder :
             {"scenes/atelier", "scenes/glyphex", "scenes/maproom", "scenes/observatory",
              "scenes/observatory_dome", "scenes/ce_telescope", "scenes/parlour", "scenes/items",
              "scenes/items_demo", "misc/conversation"}) {
            for (const auto& entry : std::filesystem::directory_iterator(root / folder)) {
                const std::string name =
                    std::string(folder) + "/" + entry.path().filename().string();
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
        // As the game starts: the folder slot that finds a file by its whole name (the
        // puzzles' configuration files among them), and the game's settings (the
        // conversations' layout).
        path_helper::reset();
        path_helper::init();
        Lua(mod_test::real_asset("settings.lua"));
    }
    ~PuzzleStateTest() override {
        game.reset();
        path_helper::reset();
        game_string_table_set(nullptr);
    }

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
        // The pointer nowhere: over the sky it would move the telescope.
        mouse_state::get().reset();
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

    // A letter written under a position of the coded message: its cell, then the letter's key.
    void Write(int position, const KS50::TString& letter) {
        auto* code = Find<obj_coded>("observatory", "observatory_code");
        ASSERT_NE(code, nullptr);
        float cx = 0, cy = 0;
        code->cell_centre(position, cx, cy);
        code->click(cx - code->x, cy - code->y);
        ASSERT_TRUE(code->alphabet_shown) << position;
        const auto key = std::find(code->alphabet.begin(), code->alphabet.end(), letter);
        ASSERT_NE(key, code->alphabet.end()) << letter.CStr();
        const int a = static_cast<int>(key - code->alphabet.begin());
        const float kx = code->left() + code->grid_x +
                         (static_cast<float>(a % code->grid_columns) + 0.5f) *
                             static_cast<float>(code->key_width);
        const float ky = code->top() + code->grid_y +
                         (static_cast<float>(a / code->grid_columns) + 0.5f) *
                             static_cast<float>(code->key_height);
        code->click(kx - code->x, ky - code->y);
        EXPECT_EQ(code->current[static_cast<size_t>(position)], letter) << position;
    }
    // The coded message as the player left it, for the visits to compare with.
    void KeepCoded(const std::string& player) {
        auto* code = Find<obj_coded>("observatory", "observatory_code");
        ASSERT_NE(code, nullptr);
        codes_left[player] = code->codes;
        letters_left[player] = code->current;
    }
    // The telescope's peephole taken to a point: frames until the script has seen a match.
    void LookAt(float px, float py) {
        mouse_state::get().x = px;
        mouse_state::get().y = py;
        for (int frame = 0; frame < 20 && !Active("observatory_dome", "observatory_onward");
             ++frame) {
            Draw(1);
        }
    }
    // A talk with the parlour's host as a player has it: a click on the host, a click on each
    // line, and on each offer of answers the next of `picks` (answer labels).
    void Talk(std::vector<std::string> picks) {
        auto* host = Find<obj_speaker>("parlour", "parlour_host");
        ASSERT_NE(host, nullptr);
        host->click(0, 0);
        Draw(1);
        ASSERT_TRUE(host->showing);
        for (int step = 0; step < 40 && host->showing; ++step) {
            float px = 0, py = 0;
            if (host->plot.current != nullptr && host->plot.current->has_answers()) {
                ASSERT_FALSE(picks.empty());
                ASSERT_TRUE(AnswerPoint(*host, picks.front(), px, py)) << picks.front();
                picks.erase(picks.begin());
            }
            game->break_manager.hit_front(px, py);
            Draw(1);
        }
        EXPECT_FALSE(host->showing);
        EXPECT_TRUE(picks.empty());
    }
    // A point on the bubble of the answer with that label.
    static bool AnswerPoint(obj_speaker& host, const std::string& label, float& px, float& py) {
        int wanted = -1;
        for (int i = 0; i < host.plot.answer_count(); ++i) {
            if (label == host.plot.answer_string(i).CStr()) {
                wanted = i;
            }
        }
        for (int y = 0; wanted >= 0 && y < 768; y += 4) {
            for (int x = 0; x < 1024; x += 8) {
                if (host.answer_at(static_cast<float>(x), static_cast<float>(y)) == wanted) {
                    px = static_cast<float>(x);
                    py = static_cast<float>(y);
                    return true;
                }
            }
        }
        return false;
    }

    // Ann's new game solves the atelier's puzzles, skips the glyphex, travels to the tower,
    // reads the coded message, finds the swan and talks over tea, then saves.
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
        KeepCoded("Ann");
        // The pointer comes in from the dome's door.
        LookAt(900, 300);
        Go("move", "observatory_dome");
        LookAt(342, 244);
        EXPECT_TRUE(Active("observatory_dome", "observatory_onward"));

        Go("jump", "parlour");
        Talk({"parlour_ans_tea", "parlour_ans_bye"});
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

        // One letter right, one wrong; then the lyre is looked for, the swan never found.
        Go("jump", "observatory");
        auto* code = Find<obj_coded>("observatory", "observatory_code");
        ASSERT_NE(code, nullptr);
        Write(0, code->solution[0]);
        const KS50::TString wrong =
            code->alphabet[0] == code->solution[1] ? code->alphabet[1] : code->alphabet[0];
        Write(1, wrong);
        KeepCoded("Dee");
        LookAt(900, 300);
        Go("move", "observatory_dome");
        // The lyre looked for before the swan, as a game saved before the lyre waited for the
        // swan could hold.
        Lua("msg_send('constellation_set', 'observatory_scope', { name = 'lyre' })"
            " msg_send('follow_mouse', 'observatory_scope', { follow = true })");
        Draw(2);
        // The lyre found is not the swan: the way on stays shut.
        auto* scope = Find<obj_tele>("observatory_dome", "observatory_scope");
        ASSERT_NE(scope, nullptr);
        LookAt(717.5f, 417.5f);
        EXPECT_TRUE(scope->matching);
        LookAt(120, 590);
        EXPECT_FALSE(Active("observatory_dome", "observatory_onward"));

        Go("jump", "parlour");
        Talk({"parlour_ans_clock", "parlour_ans_bye"});
        Save();
    }

    KS50::TStringTable strings;
    std::map<std::string, std::map<std::string, std::string>> stores;
    std::map<std::string, std::vector<int>> codes_left;
    std::map<std::string, std::vector<KS50::TString>> letters_left;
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
    auto* map = t.Find<obj_map>("maproom", "maproom_map");
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->cur_area.CStr(), ann ? "tower" : dee ? "mill" : "") << player;
    EXPECT_EQ(t.Active("maproom", "maproom_exit"), ann) << player;
    // Zoomed in on the place of the last trip, or the whole map. (Where the view stands needs
    // the tiles' sizes, which pictures have only where the game draws them: the map room's play
    // test sees it.)
    EXPECT_EQ(map->view.zoom, ann || dee ? 0 : 1) << player;

    t.Visit(player, "observatory");
    auto* code = t.Find<obj_coded>("observatory", "observatory_code");
    ASSERT_NE(code, nullptr);
    EXPECT_STREQ(code->free_text.CStr(), ann ? "solved" : "") << player;
    if (ann || dee) {
        EXPECT_EQ(code->codes, t.codes_left[player]) << player;
        EXPECT_EQ(code->current, t.letters_left[player]) << player;
    } else {
        for (size_t p = 0; p < code->codes.size(); ++p) {
            EXPECT_EQ(code->current[p].IsEmpty(), code->codes[p] >= 0) << p;
        }
    }
    if (ann) {
        EXPECT_TRUE(code->current == code->solution) << player;
    }
    // The swan found, or (the lyre found before it too) still to find.
    EXPECT_EQ(t.Active("observatory_dome", "observatory_onward"), ann) << player;
    auto* scope = t.Find<obj_tele>("observatory_dome", "observatory_scope");
    ASSERT_NE(scope, nullptr);
    EXPECT_STREQ(scope->cur_cons_name.CStr(), "swan") << player;
    // The peephole rests on the swan it found; otherwise it follows the pointer.
    EXPECT_EQ(scope->following, !ann) << player;
    if (ann) {
        const tele_constellation& found = scope->constellations.at("swan");
        EXPECT_FLOAT_EQ(scope->view_x, found.centre_x) << player;
        EXPECT_FLOAT_EQ(scope->view_y, found.centre_y) << player;
    }

    // The talk over, each with their own answer spent and remembered.
    t.Visit(player, "parlour");
    auto* host = t.Find<obj_speaker>("parlour", "parlour_host");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(t.Active("parlour", "parlour_door"), ann || dee) << player;
    EXPECT_STREQ(host->current_node.CStr(), ann || dee ? "offer" : "") << player;
    EXPECT_EQ(t.String("lv.parlour_talks"), ann || dee ? "1" : "nil") << player;
    EXPECT_EQ(t.String("lv.parlour_tea"), ann ? "true" : "nil") << player;
    EXPECT_EQ(t.String("lv.parlour_clock"), dee ? "true" : "nil") << player;
    EXPECT_EQ(host->plot.find("greeting")->enabled, !ann && !dee) << player;
    for (const plot_answer& answer : host->plot.find("question")->answers) {
        const bool spent = (ann && answer.key == "tea") || (dee && answer.key == "clock");
        EXPECT_EQ(answer.enabled, !spent) << player << " " << answer.key.CStr();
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

TEST_F(PuzzleStateTest, ACodedMessageSavedWithoutItsCipherComesBackReadOrFresh) {
    // Games saved before the cipher and letters were kept: Ann's with the message read (its
    // free text "solved"), Dee's with the message unread.
    for (const char* player : {"Ann", "Dee"}) {
        Play(player, true);
        Go("jump", "observatory");
        if (std::string(player) == "Ann") {
            Lua("msg_send('skip_coded', 'observatory_code', {})");
        }
        Save();
        std::string& saved = stores[player]["game_observatory"];
        std::string kept;
        for (size_t at = 0; at < saved.size();) {
            const size_t end = std::min(saved.find('\n', at), saved.size());
            const std::string line = saved.substr(at, end - at + 1);
            if (line.find("cipher") == std::string::npos &&
                line.find("letters") == std::string::npos) {
                kept += line;
            }
            at = end + 1;
        }
        ASSERT_NE(kept, saved);
        saved = kept;
    }

    Visit("Ann", "observatory");
    auto* code = Find<obj_coded>("observatory", "observatory_code");
    ASSERT_NE(code, nullptr);
    EXPECT_STREQ(code->free_text.CStr(), "solved");
    EXPECT_TRUE(code->current == code->solution);

    Visit("Dee", "observatory");
    code = Find<obj_coded>("observatory", "observatory_code");
    ASSERT_NE(code, nullptr);
    EXPECT_STREQ(code->free_text.CStr(), "");
    for (size_t p = 0; p < code->codes.size(); ++p) {
        EXPECT_EQ(code->current[p].IsEmpty(), code->codes[p] >= 0) << p;
    }
}

TEST_F(PuzzleStateTest, ANewGameOfAPlayerWhoSavedOneFindsThePuzzlesFresh) {
    LeaveAnn();
    if (HasFatalFailure()) {
        return;
    }
    // Ann's saved game stays stored while her new one goes from level to level.
    Play("Ann", true);
    EXPECT_STREQ(Find<obj_jigsaw>("atelier", "atelier_jigsaw")->free_text.CStr(), "");
    Go("jump", "maproom");
    auto* map = Find<obj_map>("maproom", "maproom_map");
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->cur_area.CStr(), "");
    EXPECT_EQ(map->view.zoom, 1);
    Go("jump", "observatory");
    auto* code = Find<obj_coded>("observatory", "observatory_code");
    ASSERT_NE(code, nullptr);
    EXPECT_STREQ(code->free_text.CStr(), "");
    for (size_t p = 0; p < code->codes.size(); ++p) {
        EXPECT_EQ(code->current[p].IsEmpty(), code->codes[p] >= 0) << p;
    }
    EXPECT_FALSE(Active("observatory_dome", "observatory_onward"));
    Go("jump", "parlour");
    EXPECT_FALSE(Active("parlour", "parlour_door"));
    EXPECT_EQ(String("lv.parlour_tea"), "nil");
}
