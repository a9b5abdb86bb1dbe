// Group, clock and particle entities: a group's offsets and size, the clock face's triangles at
// several fills (and as the device receives them), the layout kinds that make them, and a
// particle entity whose layout names its script.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/model/ent_animation.h"
#include "game/model/ent_clock.h"
#include "game/model/ent_collection.h"
#include "game/model/ent_group.h"
#include "game/model/ent_part.h"
#include "game/model/entity_layout.h"
#include "game/model/var_bind_callback_table.h"
#include "tests/game/model/recorded_frame.h"

namespace {

// A child that remembers where it was last drawn.
struct spot : ent_2d {
    spot(float px, float py, int w, int h) {
        pos_set(px, py);
        size_set(w, h);
    }
    void draw_at(float px, float py) override {
        drawn_x = px;
        drawn_y = py;
        ++draws;
    }
    float drawn_x = 0, drawn_y = 0;
    int draws = 0;
};

TEST(EntGroup, ChildrenKeepTheirOffsetsAndTheGroupTakesTheLargestSize) {
    ent_group group;
    group.pos_set(100, 100);
    spot a(10, 20, 50, 10);
    spot b(-5, 0, 20, 40);
    a.name = "a";
    b.name = "b";
    group.add(&a);
    group.add(&b);
    group.add(nullptr);
    EXPECT_EQ(a.x, 110);
    EXPECT_EQ(a.y, 120);
    EXPECT_EQ(group.width, 50);
    EXPECT_EQ(group.height, 40);
    EXPECT_EQ(group.kind, kKindEnt2d);

    group.pos_set(0, 0);
    EXPECT_EQ(a.x, 10);
    EXPECT_EQ(a.y, 20);
    EXPECT_EQ(b.x, -5);

    group.children[1].shown = false;
    group.draw_at(300, 200);
    EXPECT_EQ(a.drawn_x, 310);
    EXPECT_EQ(a.drawn_y, 220);
    EXPECT_EQ(b.draws, 0);
    EXPECT_EQ(group.child_index("b"), 1);
    EXPECT_EQ(group.child_index("c"), -1);
}

TEST(EntGroup, OwnedChildrenGoWithTheGroup) {
    auto group = std::make_unique<ent_group>();
    auto child = std::make_unique<ent_collection>();
    child->add_frame(std::make_unique<ent_2d>());
    group->add_owned(std::move(child));
    ASSERT_EQ(group->children.size(), 1u);
    EXPECT_TRUE(group->children[0].owned);
    group.reset();  // the sanitizer reports a leak or a double delete
}

struct point {
    float x, y;
};

// The face of a 100 x 50 clock at (200, 100): unit point (a, b) lies at (200 + 50 a, 100 + 25 b).
point Pixel(float a, float b) {
    return {200 + 50 * a, 100 + 25 * b};
}

TEST(EntClock, FaceTrianglesFollowTheFill) {
    const float tan_eighth = std::tan(3.14159265f / 8);  // 0.414: 22.5 degrees on the top edge
    struct Case {
        float fill;
        int segments;
        point last_end;  // where the last triangle ends
    };
    const Case cases[] = {
        {0.0625f, 1, Pixel(tan_eighth, -1)},
        {0.5f, 5, Pixel(0, 1)},  // four full eighths and a degenerate fifth on P4
        {1.0f, 8, Pixel(0, -1)},
        {0.3f, 3, Pixel(1, std::tan(3.14159265f * 0.1f))},  // 108 degrees, on the right edge
        {0, 1, Pixel(0, -1)},                               // one empty triangle
    };
    for (const Case& c : cases) {
        ent_clock clock;
        clock.size_set(100, 50);
        clock.fill_set(c.fill);
        clock.rebuild(200, 100);
        ASSERT_EQ(clock.segments, c.segments) << c.fill;
        EXPECT_EQ(clock.vertex_set.GetCount(), 3 * c.segments);
        // Every triangle runs from its rim point through the centre.
        EXPECT_FLOAT_EQ(clock.vertices[0].x, 200);
        EXPECT_FLOAT_EQ(clock.vertices[0].y, 75);
        EXPECT_FLOAT_EQ(clock.vertices[1].x, 200);
        EXPECT_FLOAT_EQ(clock.vertices[1].y, 100);
        const KS50::TVertex2d& end = clock.vertices[3 * c.segments - 1];
        EXPECT_NEAR(end.x, c.last_end.x, 1e-3) << c.fill;
        EXPECT_NEAR(end.y, c.last_end.y, 1e-3) << c.fill;
        // Texture coordinates map the face onto the unit square.
        EXPECT_FLOAT_EQ(clock.vertices[0].u, 0.5f);
        EXPECT_FLOAT_EQ(clock.vertices[0].v, 0);
    }
    // Full segments end at the next rim point: at fill 0.5 the second one ends at (1, 0).
    ent_clock half;
    half.size_set(100, 50);
    half.fill_set(0.5f);
    half.rebuild(200, 100);
    EXPECT_FLOAT_EQ(half.vertices[5].x, 250);
    EXPECT_FLOAT_EQ(half.vertices[5].y, 100);
}

TEST(EntClock, FillIsClampedFromEveryRoad) {
    ent_clock clock;
    clock.fill_set(2);
    EXPECT_EQ(clock.fill, 1);
    clock.fill_set(-1);
    EXPECT_EQ(clock.fill, 0);
    clock.fill_set(std::nanf(""));
    EXPECT_EQ(clock.fill, 0);

    KS50::TScript script;
    script.DoLuaString("t = {fill_rational = 7, dx = 10}");
    std::unique_ptr<KS50::TLuaTable> table = script.GetGlobalTable("t");
    var_bind_callback_table binder;
    binder.current = table.get();
    clock.declare_layout_properties(binder);
    EXPECT_EQ(clock.fill, 1);
    EXPECT_EQ(clock.width, 10);
}

class ClockDrawn : public game_test::recorded_frame {};

TEST_F(ClockDrawn, OneUntexturedTriangleListRebuiltWhenThePointOrFillChanges) {
    ent_clock clock;
    clock.size_set(100, 50);
    clock.fill_set(0.5f);
    std::vector<game_test::drawn_quad> drawn = Drawn([&] { clock.draw_at(200, 100); });
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_FALSE(drawn[0].textured);
    ASSERT_EQ(device_.draws.size(), 1u);
    EXPECT_EQ(device_.draws[0].type, port::gfx::PrimitiveType::TriangleList);
    EXPECT_EQ(device_.draws[0].primitiveCount, 5u);

    Drawn([&] { clock.draw_at(300, 100); });
    EXPECT_FLOAT_EQ(clock.last_x, 300);
    EXPECT_FLOAT_EQ(clock.vertices[1].x, 300);
    clock.fill = 0.1f;  // as a script writes the property
    Drawn([&] { clock.draw_at(300, 100); });
    EXPECT_EQ(device_.draws[0].primitiveCount, 1u);
}

struct LayoutKinds : game_test::recorded_frame {
    KS50::TScript script;
};

TEST_F(LayoutKinds, FactoryMakesTheFrameGroupClockAndParticleKinds) {
    Picture("bar0000.png", 16, 4);
    WriteUserFile("fx.lua", "gLoads = (gLoads or 0) + 1\nSetNumParticles(4)\n");
    WriteUserFile("layout.lua", R"(
        layout = {
            {kind = "collection", name = "states", file_base = "user:bar", file_ext = "png"},
            {kind = "animation", name = "spin"},
            {kind = "clock", name = "wipe", fill_rational = 0.25},
            {kind = "particles", name = "sparks", system = "user:fx.lua"},
            {kind = "group", name = "box", x_rational = 100, y_rational = 50, entities = {
                {kind = "dummy", name = "inside", x_rational = 5, y_rational = 6, dx = 30, dy = 8},
            }},
        })");
    entity_layout layout;
    ASSERT_TRUE(layout.load(script, "user:layout.lua"));
    const auto& made = layout.entities_get();
    ASSERT_EQ(made.size(), 6u);
    auto* states = dynamic_cast<ent_collection*>(made[0].get());
    ASSERT_NE(states, nullptr);
    EXPECT_EQ(states->kind, kKindEntCollection);
    EXPECT_EQ(states->count_get(), 1);  // loaded by init from its properties
    EXPECT_EQ(made[1]->kind, kKindEntAnimation);
    auto* wipe = dynamic_cast<ent_clock*>(made[2].get());
    ASSERT_NE(wipe, nullptr);
    EXPECT_EQ(wipe->fill, 0.25f);
    auto* sparks = dynamic_cast<ent_part*>(made[3].get());
    ASSERT_NE(sparks, nullptr);
    auto* box = dynamic_cast<ent_group*>(made[4].get());
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->children.size(), 1u);
    EXPECT_EQ(made[5]->x, 105);  // placed at the group's position plus its own
    EXPECT_EQ(box->width, 30);

    // The script ran once; binding the same name again (as every saved-state pass does) does
    // not run it again, and a new name does.
    EXPECT_EQ(sparks->system.GetScript()->GetGlobalNumber("gLoads"), 1);
    var_bind_callback_table binder;
    script.DoLuaString("again = {system = 'user:fx.lua'}");
    std::unique_ptr<KS50::TLuaTable> again = script.GetGlobalTable("again");
    binder.current = again.get();
    sparks->declare_layout_properties(binder);
    EXPECT_EQ(sparks->system.GetScript()->GetGlobalNumber("gLoads"), 1);
    WriteUserFile("fx2.lua", "gLoads = (gLoads or 0) + 10\nSetNumParticles(4)\n");
    script.DoLuaString("again = {system = 'user:fx2.lua'}");
    again = script.GetGlobalTable("again");
    binder.current = again.get();
    sparks->declare_layout_properties(binder);
    EXPECT_EQ(sparks->system.GetScript()->GetGlobalNumber("gLoads"), 11);
    EXPECT_EQ(sparks->system_file, "user:fx2.lua");
}

}  // namespace
