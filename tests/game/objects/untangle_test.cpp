// The untangle puzzle driven through its four messages as a scene script drives it, drawn on
// the recording device: which edges cross (a side of a triangle and the edge across it; shared
// corners at uneven coordinates; zero-length edges; an edge ending on another), the answer
// before the first frame and after a move, points that are not there, and the pass that tests
// each pair once against the pass over every ordered pair.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/flow/board.h"
#include "game/model/geometry.h"
#include "game/objects/message_mngr_realm.h"
#include "game/objects/obj_unconnect.h"
#include "tests/game/model/recorded_frame.h"

namespace {

using KS50::TString;

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlack = 0xFF000000u;

class Untangle : public game_test::recorded_frame {
protected:
    void SetUp() override {
        recorded_frame::SetUp();
        for (message* m :
             std::initializer_list<message*>{&point_add, &point_set, &connect, &is_intersecting}) {
            manager.add(m);
        }
        register_entity_kind_parents(manager);
        register_object_kind_parents(manager);
        manager.set_kind_parent(kKindObjUnconnect, kKindObjSprite);
        manager.realm_check = true;
        puzzle.name = "unc";
        puzzle.registry = &game.registry;
        game.registry.add(nullptr, &puzzle);
    }

    TString Send(const char* message_name, const std::string& args) {
        script.DoLuaString(("args = " + args).c_str());
        std::unique_ptr<KS50::TLuaTable> table = script.GetGlobalTable("args");
        return manager.send(message_name, "unc", *table);
    }
    int Point(float x, float y) {
        return std::stoi(Send("unc_point_add?", "{x = " + Num(x) + ", y = " + Num(y) + "}").CStr());
    }
    int Edge(int p1, int p2) {
        return std::stoi(Send("unc_connect?",
                              "{p1 = " + std::to_string(p1) + ", p2 = " + std::to_string(p2) + "}")
                             .CStr());
    }
    void Move(int id, float x, float y) {
        Send("unc_point_set",
             "{idx = " + std::to_string(id) + ", x = " + Num(x) + ", y = " + Num(y) + "}");
    }
    bool Intersecting() { return Send("unc_intersecting?", "{}") == "true"; }
    // The crossing flag of each edge, from edge 1.
    std::vector<bool> Crossing() {
        std::vector<bool> out;
        for (int id = 1; id <= puzzle.edge_count(); ++id) {
            out.push_back(puzzle.edge_get(id)->crossing);
        }
        return out;
    }
    // The colour of each line one frame draws.
    std::vector<uint32_t> LineColours() {
        Drawn([&] { puzzle.draw(); });
        std::vector<uint32_t> out;
        for (const auto& call : device_.draws) {
            EXPECT_EQ(call.type, port::gfx::PrimitiveType::LineList);
            uint32_t colour = 0;
            // Every 2D vertex ends with its packed colour and two texture coordinates.
            std::memcpy(&colour, call.vertices.data() + call.stride - 12, sizeof colour);
            out.push_back(colour);
        }
        return out;
    }
    static std::string Num(float v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", v);
        return text;
    }

    KS50::TScript script;
    board_2d game;
    message_mngr_realm manager{&game.registry};
    msg_unc_point_add point_add;
    msg_unc_point_set point_set;
    msg_unc_connect connect;
    msg_unc_is_intersecting is_intersecting;
    obj_unconnect puzzle;
};

TEST_F(Untangle, ATriangleAndAnEdgeAcrossOneSideFlagThatSideAndTheEdge) {
    EXPECT_TRUE(Intersecting());  // before the first frame, even without edges
    EXPECT_EQ(Point(100, 100), 1);
    EXPECT_EQ(Point(300, 100), 2);
    EXPECT_EQ(Point(200, 300), 3);
    EXPECT_EQ(Edge(1, 2), 1);
    EXPECT_EQ(Edge(2, 3), 2);
    EXPECT_EQ(Edge(3, 1), 3);
    Point(200, 50);
    Point(200, 150);
    EXPECT_EQ(Edge(4, 5), 4);
    puzzle.update();
    EXPECT_TRUE(Intersecting());
    EXPECT_EQ(Crossing(), (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(LineColours(), (std::vector<uint32_t>{kRed, kBlack, kBlack, kRed}));

    // Moved clear of the side: the answer changes at the next frame, not before.
    Move(5, 200, 95);
    EXPECT_TRUE(Intersecting());
    puzzle.update();
    EXPECT_FALSE(Intersecting());
    EXPECT_EQ(Crossing(), (std::vector<bool>(4, false)));
    EXPECT_EQ(LineColours(), (std::vector<uint32_t>(4, kBlack)));
    // The lines are drawn whether or not the object is shown.
    EXPECT_FALSE(puzzle.active);
}

TEST_F(Untangle, MeetingIsNotCrossing) {
    struct Case {
        const char* what;
        std::vector<std::pair<float, float>> points;
        std::vector<std::pair<int, int>> edges;
    } cases[] = {
        // Two sides' crossing point comes out a rounding error away from their corner.
        {"a triangle at uneven coordinates",
         {{380.9f, 392.9f}, {65.9f, 674.3f}, {288.1f, 672.3f}},
         {{1, 2}, {2, 3}, {3, 1}}},
        {"a fan from one corner",
         {{13.37f, 7.77f}, {401.3f, 99.1f}, {255.55f, 380.03f}, {12.9f, 299.99f}},
         {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {3, 4}}},
        // The same corner made of two points of their own.
        {"corners of different points at one place",
         {{380.9f, 392.9f}, {65.9f, 674.3f}, {65.9f, 674.3f}, {288.1f, 672.3f}},
         {{1, 2}, {3, 4}}},
        {"an edge ending on another",
         {{0.1f, 0.1f}, {10.3f, 10.3f}, {3.7f, 3.7f}, {3.7f, 0.2f}},
         {{1, 2}, {3, 4}}},
        // Parallel edges never cross, even one lying along the other.
        {"edges along one line", {{0, 0}, {100, 0}, {50, 0}, {150, 0}}, {{1, 2}, {3, 4}}},
        // A point set across an edge, and two points at one place.
        {"zero-length edges",
         {{0, 0}, {100, 100}, {50, 50}, {50.00001f, 50.00001f}},
         {{1, 2}, {3, 3}, {3, 4}}},
    };
    for (const Case& c : cases) {
        obj_unconnect fresh;
        for (const auto& [x, y] : c.points) {
            fresh.point_add(x, y);
        }
        for (const auto& [first, second] : c.edges) {
            fresh.edge_add(first, second);
        }
        fresh.update();
        EXPECT_FALSE(fresh.intersecting()) << c.what;
    }
    // Compared exactly, that corner would be a crossing.
    float cx = 0, cy = 0;
    ASSERT_TRUE(segment_intersection(380.9f, 392.9f, 65.9f, 674.3f, 65.9f, 674.3f, 288.1f, 672.3f,
                                     &cx, &cy));
    EXPECT_NE(cx, 65.9f);
}

TEST_F(Untangle, PointsThatAreNotThereAreSkipped) {
    Point(0, 0);
    Point(100, 100);
    Point(0, 100);
    Edge(1, 2);
    // Across edge 1, but its second end is missing: no line, no crossing.
    EXPECT_EQ(Edge(3, 4), 2);
    EXPECT_EQ(Logged("unconnect: Unconnect unc: edge 3-4 names a missing point; left out while it "
                     "does"),
              1);
    Move(9, 5, 5);
    EXPECT_EQ(Logged("unconnect: Unconnect unc: no point 9 to move"), 1);
    puzzle.update();
    EXPECT_FALSE(Intersecting());
    EXPECT_EQ(LineColours().size(), 1u);
    // The point arrives: the edge counts from the next frame.
    EXPECT_EQ(Point(100, 0), 4);
    puzzle.update();
    EXPECT_TRUE(Intersecting());
    EXPECT_EQ(LineColours(), (std::vector<uint32_t>{kRed, kRed}));
}

TEST_F(Untangle, EachPairOnceEqualsEveryOrderedPair) {
    std::mt19937 random(42);
    std::uniform_real_distribution<float> coordinate(0, 1024);
    std::vector<unc_point> points(60);
    for (unc_point& p : points) {
        p = {coordinate(random), coordinate(random)};
    }
    // Some edges share ends, some are points.
    std::uniform_int_distribution<int> id(1, static_cast<int>(points.size()));
    std::vector<unc_segment> segments;
    for (int i = 0; i < 150; ++i) {
        const int a = id(random);
        const int b = i % 37 == 0 ? a : id(random);
        segments.push_back(unc_segment_of(a, points[a - 1], b, points[b - 1]));
    }
    std::vector<char> once;
    const bool any = unc_crossings_find(segments, once);
    std::vector<char> ordered(segments.size(), 0);
    for (size_t i = 0; i < segments.size(); ++i) {
        for (size_t j = 0; j < segments.size(); ++j) {
            if (i != j && unc_segments_cross(segments[i], segments[j])) {
                ordered[i] = ordered[j] = 1;
            }
        }
    }
    EXPECT_EQ(once, ordered);
    EXPECT_TRUE(any);
}

}  // namespace
