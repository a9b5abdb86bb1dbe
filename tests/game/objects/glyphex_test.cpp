// The glyphex puzzle over real sprite objects with polygon outlines: the pair test on fixture
// shapes, the per-frame check with its dimming and its one `on_solve`, the message
// "is_colliding?", and the puzzle kinds that make both classes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/flow/board.h"
#include "game/model/game_log.h"
#include "game/model/var_bind_callback_table.h"
#include "game/objects/message_mngr_realm.h"
#include "game/objects/obj_glyphex.h"
#include "game/objects/puzzle_kinds.h"
#include "game/objects/sprite_manager_2d.h"

namespace {

using KS50::TString;
using outline = std::vector<ent_masked_sprite::point>;

// A square outline of half-size `h` around the sprite's position.
outline square(float h) {
    return {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
}

struct shape {
    float x, y;
    int w, h;
    outline poly;
    float rotation = 0;
    bool has_sprite = true;
};

struct Glyphex : ::testing::Test {
    Glyphex() {
        game_log_console_set([this](const TString& line, int) { lines.emplace_back(line.CStr()); });
        manager.add(&is_colliding);
        register_entity_kind_parents(manager);
        register_object_kind_parents(manager);
        manager.set_kind_parent(kKindObjGlyphex, kKindObjSprite);
        manager.realm_check = false;
        // The frame: a 400 x 400 rectangle with its top-left corner at the origin.
        frame.name = "frame";
        frame.registry = &game.registry;
        game.registry.add(nullptr, &frame);
        add_sprite(frame, {200, 200, 400, 400, {}});
        frame.colliding_alpha = 0.3f;
    }
    ~Glyphex() override { game_log_console_set(nullptr); }

    static void add_sprite(obj_sprite& o, const shape& s) {
        if (s.has_sprite) {
            auto sprite = std::make_unique<ent_masked_sprite>();
            sprite->size_set(s.w, s.h);
            sprite->poly = s.poly;
            static_cast<sprite_manager_2d&>(o.sprite_list()).sprite_add(std::move(sprite));
        } else {
            o.size_set(s.w, s.h);
        }
        o.init();
        o.pos_set(s.x, s.y);
        o.rotation_set(s.rotation);
    }
    obj_glyphex_part& Part(const char* name, const shape& s) {
        parts.push_back(std::make_unique<obj_glyphex_part>());
        obj_glyphex_part& made = *parts.back();
        made.name = name;
        add_sprite(made, s);
        // Registered: the part leaves the registry as it goes.
        made.registry = &game.registry;
        game.registry.add(nullptr, &made);
        return made;
    }
    // The frame's records from its list of names, then one visible frame.
    void Start(const char* names) {
        frame.part_objects.names = names;
        frame.init();
        frame.visible = true;
    }
    TString Colliding(const char* part) {
        script.DoLuaString((std::string("args = {shape = '") + part + "'}").c_str());
        std::unique_ptr<KS50::TLuaTable> table = script.GetGlobalTable("args");
        return manager.send("is_colliding?", "frame", *table);
    }
    float Alpha(const char* name) {
        for (const auto& part : parts) {
            if (part->name == name) {
                return part->alpha_get();
            }
        }
        return -1;
    }

    std::vector<std::string> lines;
    KS50::TScript script;
    board_2d game;
    message_mngr_realm manager{&game.registry};
    msg_is_colliding is_colliding;
    obj_glyphex frame;
    std::vector<std::unique_ptr<obj_glyphex_part>> parts;
};

TEST_F(Glyphex, ThePairTestIsCoarseThenOneSidedFine) {
    struct Case {
        const char* what;
        shape a, b;
        bool a_on_b, b_on_a;
    } cases[] = {
        // The rectangles overlap, the triangles at their far ends do not.
        {"rectangles overlap, outlines apart",
         {100, 100, 100, 100, {{-50, -50}, {-30, -50}, {-50, 50}}, 0.2f},
         {180, 100, 100, 100, {{30, -50}, {50, -50}, {50, 50}}, -0.2f},
         false,
         false},
        {"outlines cross",
         {100, 100, 60, 60, square(30)},
         {140, 110, 60, 60, square(30)},
         true,
         true},
        // Only the larger one's test finds the smaller one's points inside.
        {"small inside large",
         {300, 300, 200, 200, square(100)},
         {300, 300, 20, 20, square(10)},
         true,
         false},
        {"apart", {50, 50, 40, 40, square(20)}, {300, 300, 40, 40, square(20)}, false, false},
        // Without an outline a part's points are none, and its rectangle answers for it.
        {"empty outline", {100, 100, 100, 100, {}}, {130, 100, 40, 40, square(20)}, true, false},
        {"no sprite",
         {100, 100, 100, 100, square(50)},
         {100, 100, 100, 100, {}, 0, false},
         false,
         false},
    };
    for (const Case& c : cases) {
        parts.clear();
        ent_2d* a = &Part("part_a", c.a);
        ent_2d* b = &Part("part_b", c.b);
        EXPECT_EQ(frame.parts_collide(a, b), c.a_on_b) << c.what;
        EXPECT_EQ(frame.parts_collide(b, a), c.b_on_a) << c.what;
        EXPECT_FALSE(frame.parts_collide(a, a)) << c.what;
    }
}

TEST_F(Glyphex, NestedPartsCollideInEitherListOrderUnlessTheOuterIsNoPart) {
    struct Case {
        const char* names;
        const char* outer;
        bool colliding;
    } cases[] = {
        {"part_small part_large", "part_large", true},
        {"part_large part_small", "part_large", true},
        // A listed object without "part" in its name never searches, and the small part's own
        // search tests only its points inside the outer one.
        {"part_small rock", "rock", false},
    };
    for (const Case& c : cases) {
        parts.clear();
        Part("part_small", {200, 200, 20, 20, square(10)});
        Part(c.outer, {200, 200, 200, 200, square(100)});
        Start(c.names);
        frame.solved = false;
        frame.update();
        EXPECT_EQ(frame.solved, !c.colliding) << c.names;
        EXPECT_EQ(Colliding("part_small"), c.colliding ? "true" : "false") << c.names;
        EXPECT_EQ(Colliding(c.outer), c.colliding ? "true" : "false") << c.names;
    }
}

TEST_F(Glyphex, EachFrameDimsOverlapsAndOutsidersUntilTheArrangementIsRight) {
    script.DoLuaString("solves = 0 on_solve = function() solves = solves + 1 end");
    frame.on_solve = script.GetGlobalFunction("on_solve");
    obj_glyphex_part& a = Part("part_a", {100, 100, 60, 60, square(30)});
    Part("part_b", {120, 100, 60, 60, square(30)});
    // Its centre lies inside; its outline crosses the frame's right edge.
    Part("part_edge", {390, 300, 60, 60, square(30)});
    obj_glyphex_part& outside = Part("part_out", {500, 100, 60, 60, square(30)});
    Start("part_a part_b part_edge part_out");
    ASSERT_EQ(frame.records().size(), 4u);

    frame.update();
    EXPECT_FALSE(frame.solved);
    EXPECT_FLOAT_EQ(Alpha("part_a"), 0.3f);
    EXPECT_FLOAT_EQ(Alpha("part_b"), 0.3f);
    EXPECT_FLOAT_EQ(Alpha("part_edge"), 1.0f);
    EXPECT_FLOAT_EQ(Alpha("part_out"), 0.3f);
    EXPECT_EQ(Colliding("part_a"), "true");
    EXPECT_EQ(Colliding("part_edge"), "false");
    EXPECT_EQ(Colliding("part_out"), "true");
    EXPECT_EQ(Colliding("part_nowhere"), "true");

    // A script's alpha lasts until the next check; hidden, the puzzle checks nothing.
    a.pos_set(200, 300);
    frame.visible = false;
    frame.update();
    EXPECT_FLOAT_EQ(Alpha("part_b"), 0.3f);
    frame.visible = true;
    frame.update();
    EXPECT_FLOAT_EQ(Alpha("part_b"), 1.0f);
    EXPECT_FALSE(frame.solved);

    outside.pos_set(300, 100);
    frame.update();
    EXPECT_TRUE(frame.solved);
    EXPECT_EQ(script.GetGlobalNumber("solves"), 1);
    // Solved: no further checks, so a part moved onto another stays undimmed.
    outside.pos_set(120, 100);
    frame.update();
    EXPECT_FLOAT_EQ(Alpha("part_b"), 1.0f);
    EXPECT_EQ(script.GetGlobalNumber("solves"), 1);
    // A script that unsolves the puzzle resumes the checks.
    frame.solved = false;
    frame.update();
    EXPECT_FLOAT_EQ(Alpha("part_b"), 0.3f);
}

TEST_F(Glyphex, PropertiesLoadAndASolvedPuzzleStaysSolvedWithoutOnSolve) {
    Part("part_a", {100, 100, 60, 60, square(30)});
    Part("part_b", {110, 100, 60, 60, square(30)});
    script.DoLuaString(
        "solves = 0 t = {part_objects_objlst = 'part_a part_b', solved = true,"
        " on_solve_fnc = function() solves = solves + 1 end}");
    std::unique_ptr<KS50::TLuaTable> values = script.GetGlobalTable("t");
    obj_glyphex restored;
    restored.name = "restored";
    restored.registry = &game.registry;
    var_bind_callback_table binder;
    binder.current = values.get();
    restored.declare_properties(binder);
    EXPECT_FLOAT_EQ(restored.colliding_alpha, 0.3f);  // the default
    restored.init();
    restored.visible = true;
    restored.update();
    EXPECT_TRUE(restored.solved);
    EXPECT_EQ(script.GetGlobalNumber("solves"), 0);
    EXPECT_EQ(restored.records().size(), 2u);
    // Nothing was checked: the overlapping parts keep their alphas.
    EXPECT_FLOAT_EQ(Alpha("part_a"), 1.0f);
}

TEST_F(Glyphex, AMissingPartIsLeftOutAndLoggedOnceAndNoPartsIsSolved) {
    Part("part_a", {100, 100, 60, 60, square(30)});
    Start("part_a  part_typo");
    EXPECT_EQ(frame.records().size(), 1u);
    EXPECT_EQ(lines, std::vector<std::string>{
                         "glyphex: Glyphex frame: part part_typo is not in the scene; left out"});
    frame.update();
    frame.update();
    EXPECT_TRUE(frame.solved);
    EXPECT_EQ(lines.size(), 1u);

    obj_glyphex empty;
    empty.registry = &game.registry;
    empty.init();
    empty.visible = true;
    empty.update();
    EXPECT_TRUE(empty.solved);
}

TEST_F(Glyphex, ThePuzzleKindsMakeFreshObjectsOfTheirKinds) {
    struct Case {
        const char* name;
        int kind;
        const char* kind_name;
        bool sprite = true;
    } cases[] = {
        {"jigsaw", kKindObjJigsaw, "obj_jigsaw"},
        // The piece stands for a dragged piece and draws only through its jigsaw.
        {"jigsaw_piece", kKindObject, "object", false},
        {"glyphex", kKindObjGlyphex, "obj_glyphex"},
        {"glyphex_part", kKindObjGlyphexPart, "obj_glyphex_part"},
        {"unconnect", kKindObjUnconnect, "obj_unconnect"},
    };
    entity_kind_map kinds;
    register_kind_table(kinds, puzzle_kind_table);
    // Other puzzles' rows share the table.
    EXPECT_GE(kinds.size(), std::size(cases));
    for (const Case& c : cases) {
        std::unique_ptr<ent_2d> first = create_entity_by_kind(kinds, c.name);
        std::unique_ptr<ent_2d> second = create_entity_by_kind(kinds, c.name);
        ASSERT_TRUE(first && second) << c.name;
        EXPECT_NE(first.get(), second.get()) << c.name;
        EXPECT_EQ(first->kind, c.kind) << c.name;
        EXPECT_EQ(first->kind_name, c.kind_name) << c.name;
        EXPECT_EQ(dynamic_cast<obj_sprite*>(first.get()) != nullptr, c.sprite) << c.name;
        EXPECT_NE(dynamic_cast<object*>(first.get()), nullptr) << c.name;
    }
    EXPECT_EQ(create_entity_by_kind(kinds, "no_such_puzzle"), nullptr);
}

}  // namespace
