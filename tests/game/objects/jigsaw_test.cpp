// The jigsaw puzzle on the recording device: the pieces' file names row by row, the piece
// object that prints the chosen piece wherever the drag controller puts it, the two messages,
// a missing piece file, piece numbers outside the puzzle and piece objects gone astray.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/flow/board.h"
#include "game/model/drag_controller.h"
#include "game/model/mouse_state.h"
#include "game/model/var_bind_callback_table.h"
#include "game/objects/message_mngr_realm.h"
#include "game/objects/obj_jigsaw.h"
#include "tests/game/model/recorded_frame.h"

namespace {

using KS50::TString;

// Piece k (from 0) is 20 + 2k pixels wide, so a drawn width names the file it came from.
int WidthOf(int k) {
    return 20 + 2 * k;
}

class Jigsaw : public game_test::recorded_frame {
protected:
    void SetUp() override {
        recorded_frame::SetUp();
        manager.add(&set_piece);
        manager.add(&print_piece);
        register_entity_kind_parents(manager);
        register_object_kind_parents(manager);
        manager.set_kind_parent(kKindObjJigsaw, kKindObjDraggable);
        manager.realm_check = true;
    }

    // The pictures "pz_00.png" .. of the puzzle, but for the numbers left out.
    void Pieces(int count, const std::vector<int>& left_out = {}) {
        for (int k = 0; k < count; ++k) {
            if (std::find(left_out.begin(), left_out.end(), k) == left_out.end()) {
                char file[32];
                std::snprintf(file, sizeof file, "pz_%02d.png", k);
                Picture(file, WidthOf(k), 16);
            }
        }
    }
    // An object of the scene `context` known to the registry, as a scene loads it.
    void Place(object& o, const char* object_name, const void* context) {
        o.name = object_name;
        o.scene_record = context;
        o.registry = &game.registry;
        game.registry.add(context, &o);
    }
    // The jigsaw bound from a scene file's entry, then initialised.
    // With `saved`, a saved game's values over the entry, as a resumed game binds it.
    void Load(obj_jigsaw& j, const std::string& entry, const std::string& saved = "nil") {
        // A scene file's entry names its object.
        script.DoLuaString(
            ("t = " + entry + " t.name = '" + j.name.CStr() + "' s = " + saved).c_str());
        std::unique_ptr<KS50::TLuaTable> table = script.GetGlobalTable("t");
        std::unique_ptr<KS50::TLuaTable> over = script.GetGlobalTable("s");
        var_bind_callback_table binder;
        binder.current = table.get();
        binder.override_table = over.get();
        j.declare_properties(binder);
        j.init();
    }
    TString Send(const char* message_name, const char* target, const std::string& args) {
        script.DoLuaString(("args = " + args).c_str());
        std::unique_ptr<KS50::TLuaTable> table = script.GetGlobalTable("args");
        return manager.send(message_name, target, *table);
    }

    // The middle of the first draw's vertices, across.
    float DrawnCentreX() const {
        float left = 1e9f, right = -1e9f;
        for (const auto& [px, py] : Points(device_.draws.at(0))) {
            left = std::min(left, px);
            right = std::max(right, px);
        }
        return (left + right) / 2;
    }
    // Twelve pictures, the piece object and the jigsaw of the scene entry `kEntry`.
    void Puzzle() {
        Pieces(12);
        Place(piece, "piece", &scene_a);
        Place(jigsaw, "jig", &scene_a);
        Load(jigsaw, kEntry);
    }

    KS50::TScript script;
    board_2d game;
    message_mngr_realm manager{&game.registry};
    msg_jigsaw_set_piece set_piece;
    msg_print_jigsaw_piece print_piece;
    const char* const kEntry =
        "{piece_base = 'user:pz_', num_x = 4, num_y = 3, piece_obj_obj = 'piece'}";
    int scene_a = 0;
    int scene_b = 0;
    obj_jigsaw_piece piece;
    obj_jigsaw jigsaw;
};

TEST_F(Jigsaw, PiecesAreNamedFromZeroRowByRow) {
    Puzzle();
    EXPECT_EQ(jigsaw.kind, kKindObjJigsaw);
    EXPECT_EQ(jigsaw.kind_name, "obj_jigsaw");
    EXPECT_NE(dynamic_cast<obj_draggable*>(&jigsaw), nullptr);
    ASSERT_EQ(jigsaw.piece_count(), 12);
    for (int number = 1; number <= 12; ++number) {
        const std::vector<game_test::drawn_quad> drawn =
            Drawn([&] { jigsaw.piece_print(number, 300, 200, 1, 1); });
        ASSERT_EQ(drawn.size(), 1u) << number;
        EXPECT_EQ(drawn[0].width, WidthOf(number - 1)) << number;
    }
    // Piece 5 is the first of the second row of four, "pz_04.png"; piece 6 its neighbour.
    EXPECT_EQ(jigsaw.piece_image(5)->width, WidthOf(4));
    EXPECT_EQ(jigsaw.piece_image(6)->width, WidthOf(5));
    EXPECT_TRUE(log_lines.empty());
}

// A scene entry or saved game asking for a billion pieces each way: the jigsaw keeps its
// bound of pictures; a negative or unreadable count has none.
TEST_F(Jigsaw, HugePieceCountsAreHeldToTheirBound) {
    constexpr int kSide = obj_jigsaw::kMaxPiecesPerSide;
    const struct {
        const char* num_x;
        const char* num_y;
        int pieces;
    } cases[] = {
        {"1e9", "1e9", kSide * kSide},
        {"2^63", "1", kSide},
        {"-1e9", "1e9", 0},
        {"0/0", "3", 0},
    };
    Pieces(2);
    for (const auto& c : cases) {
        obj_jigsaw j;
        j.name = "big";
        Load(j, std::string("{piece_base = 'user:pz_', num_x = ") + c.num_x +
                    ", num_y = " + c.num_y + "}");
        EXPECT_EQ(j.piece_count(), c.pieces) << c.num_x << " x " << c.num_y;
        EXPECT_EQ(j.piece_image(c.pieces + 1), nullptr);
    }
    // A saved game asking for a billion each way over the scene's 4 x 3.
    obj_jigsaw saved;
    saved.name = "big";
    Load(saved, "{piece_base = 'user:pz_', num_x = 4, num_y = 3}", "{num_x = 1e9, num_y = 1e9}");
    EXPECT_EQ(saved.piece_count(), kSide * kSide);
}

TEST_F(Jigsaw, TheDraggedPieceDrawsItsChosenPieceThroughDrawAt) {
    Puzzle();
    ASSERT_EQ(jigsaw.piece, &piece);
    EXPECT_EQ(piece.jigsaw, &jigsaw);

    EXPECT_EQ(Send("jigsaw_set_piece", "jig", "{piece = 7}"), "");
    EXPECT_EQ(piece.piece, 7);
    // The drag controller prints the dragged entity with `draw_at` at the pointer: the piece
    // shows piece 7 there with its own scale and alpha.
    piece.scale_set(2);
    piece.alpha_set(0.5f);
    std::vector<game_test::drawn_quad> drawn = Drawn([&] { piece.draw_at(400, 300); });
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].width, 2 * WidthOf(6));
    EXPECT_NEAR(drawn[0].alpha, 128, 1);
    EXPECT_TRUE(drawn[0].textured);
    ASSERT_EQ(device_.draws.size(), 1u);
    EXPECT_NEAR(DrawnCentreX(), 400, 1);
    // Where the piece object stands does not matter; its own frame draws nothing.
    drawn = Drawn([&] { piece.draw(); });
    EXPECT_TRUE(drawn.empty());
}

// A drag source that hands out the piece object, as the jigsaw's drag hook has it do.
struct piece_source : ent_2d {
    ent_2d* drag_begin(float, float, float&, float&) override { return hand_out; }
    ent_2d* hand_out = nullptr;
};

TEST_F(Jigsaw, TheDragControllerPrintsTheCarriedPieceAtThePointer) {
    Puzzle();
    jigsaw.piece_set(7);
    piece_source source;
    source.pos_set(100, 100);
    source.size_set(100, 100);
    source.hand_out = &piece;
    drag_controller drags;
    drags.target_add(&source);
    mouse_state& mouse = mouse_state::get();
    mouse.move(100, 100);
    mouse.left_press(100, 100);
    drags.update();
    mouse.move(140, 120);
    drags.update();
    ASSERT_TRUE(drags.active_get());
    ASSERT_EQ(drags.dragged_get(), &piece);
    const std::vector<game_test::drawn_quad> drawn = Drawn([&] { drags.draw_dragged(); });
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].width, WidthOf(6));
    EXPECT_NEAR(DrawnCentreX(), 140, 1);
    drags.entity_forget(&piece);
    mouse.reset();
}

TEST_F(Jigsaw, PrintingKeepsTheScaleAndAlphaGivenUntilTheNextPrint) {
    Puzzle();
    std::vector<game_test::drawn_quad> drawn = Drawn(
        [&] { Send("print_jigsaw_piece", "jig", "{piece = 2, x = 50, y = 60, s = 3, a = 0.25}"); });
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].width, 3 * WidthOf(1));
    EXPECT_NEAR(drawn[0].alpha, 64, 1);
    float sx = 0, sy = 0;
    jigsaw.piece_image(2)->scale_get(sx, sy);
    EXPECT_FLOAT_EQ(sx, 3);
    EXPECT_FLOAT_EQ(jigsaw.piece_image(2)->alpha_get(), 0.25f);
    drawn = Drawn([&] { jigsaw.piece_print(2, 50, 60, 1, 1); });
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].width, WidthOf(1));
    EXPECT_EQ(drawn[0].alpha, 255);
}

TEST_F(Jigsaw, AMissingPieceFileLeavesAnEmptyPictureAndALogLine) {
    Pieces(12, {7});
    Place(jigsaw, "jig", &scene_a);
    Load(jigsaw, "{piece_base = 'user:pz_', num_x = 4, num_y = 3}");
    ASSERT_EQ(jigsaw.piece_count(), 12);
    EXPECT_EQ(Logged("path_helper: File not found: user:pz_07.png"), 1);
    EXPECT_EQ(jigsaw.piece_image(8)->texture, nullptr);
    EXPECT_TRUE(Drawn([&] { jigsaw.piece_print(8, 10, 10, 1, 1); }).empty());
    EXPECT_EQ(Drawn([&] { jigsaw.piece_print(9, 10, 10, 1, 1); }).size(), 1u);
}

TEST_F(Jigsaw, PieceNumbersOutsideThePuzzleAreIgnoredAndLogged) {
    Puzzle();
    Send("jigsaw_set_piece", "jig", "{piece = 3}");
    for (int number : {0, -1, 13}) {
        log_lines.clear();
        Send("jigsaw_set_piece", "jig", "{piece = " + std::to_string(number) + "}");
        EXPECT_EQ(piece.piece, 3) << number;
        EXPECT_TRUE(Drawn([&] { jigsaw.piece_print(number, 10, 10, 1, 1); }).empty()) << number;
        EXPECT_EQ(log_lines.size(), 2u) << number;
    }
    // A piece object given a bad number some other way draws nothing either.
    piece.piece = 40;
    log_lines.clear();
    EXPECT_TRUE(Drawn([&] { piece.draw_at(10, 10); }).empty());
    EXPECT_EQ(Logged("jigsaw: Jigsaw jig: no piece 40 of 12 to print"), 1);
}

TEST_F(Jigsaw, ThePieceObjectIsTheJigsawsOwnScenesPiece) {
    Pieces(12);
    obj_jigsaw_piece elsewhere;
    Place(elsewhere, "piece", &scene_a);
    obj_jigsaw_piece own;
    Place(own, "piece", &scene_b);
    Place(jigsaw, "jig", &scene_b);
    game.registry.context = &scene_a;
    Load(jigsaw, kEntry);
    EXPECT_EQ(jigsaw.piece, &own);
    EXPECT_EQ(elsewhere.jigsaw, nullptr);
}

TEST_F(Jigsaw, UnresolvedPieceObjectsAndLostJigsawsDoNothingButLog) {
    Pieces(12);
    obj_jigsaw_piece stray;
    Place(stray, "stray", &scene_a);
    // Named but not there, or not a piece: nothing to set.
    obj_jigsaw rock_named;
    obj_sprite rock;
    Place(rock, "rock", &scene_a);
    Place(rock_named, "jig", &scene_a);
    for (const char* piece_name : {"nowhere", "rock"}) {
        log_lines.clear();
        Load(rock_named,
             std::string("{piece_base = 'user:pz_', num_x = 4, num_y = 3, piece_obj_obj = '") +
                 piece_name + "'}");
        EXPECT_EQ(rock_named.piece, nullptr) << piece_name;
        Send("jigsaw_set_piece", "jig", "{piece = 2}");
        EXPECT_EQ(log_lines.size(), 2u) << piece_name;
    }
    // A piece whose jigsaw never ran its init.
    log_lines.clear();
    EXPECT_TRUE(Drawn([&] { stray.draw_at(10, 10); }).empty());
    EXPECT_EQ(Logged("jigsaw: Jigsaw piece stray: no jigsaw to draw from"), 1);

    // Either of the two may go first with its scene.
    auto doomed_piece = std::make_unique<obj_jigsaw_piece>();
    Place(*doomed_piece, "piece", &scene_b);
    auto doomed_jigsaw = std::make_unique<obj_jigsaw>();
    Place(*doomed_jigsaw, "jig2", &scene_b);
    Load(*doomed_jigsaw, kEntry);
    ASSERT_EQ(doomed_jigsaw->piece, doomed_piece.get());
    doomed_piece.reset();
    EXPECT_EQ(doomed_jigsaw->piece, nullptr);
    log_lines.clear();
    Send("jigsaw_set_piece", "jig2", "{piece = 2}");
    EXPECT_EQ(log_lines.size(), 1u);
    doomed_piece = std::make_unique<obj_jigsaw_piece>();
    Place(*doomed_piece, "piece", &scene_b);
    doomed_jigsaw->init();
    ASSERT_EQ(doomed_piece->jigsaw, doomed_jigsaw.get());
    doomed_jigsaw.reset();
    EXPECT_EQ(doomed_piece->jigsaw, nullptr);
}

}  // namespace
