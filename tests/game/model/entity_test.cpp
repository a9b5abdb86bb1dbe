// The 2D entity's point transform and hit test, and the entity container's pick, notices and
// click.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/model/ent_container.h"
#include "game/model/entity.h"
#include "game/model/mouse_state.h"

namespace {

// Half of pi as a float. It is not exact, so results that depend on it are compared with a margin.
constexpr float kQuarterTurn = 1.5707964f;

// The position is the entity's centre, so a box of 20 x 10 at (100, 50) reaches 10 to each side
// and 5 up and down.
ent_2d& Place(ent_2d& e, float x, float y, int w, int h) {
    e.pos_set(x, y);
    e.size_set(w, h);
    return e;
}

TEST(Ent2d, ConstructsAsAPlainUnclickableTwoDEntity) {
    ent_2d e;
    EXPECT_EQ(e.kind, kKindEnt2d);
    EXPECT_EQ(e.kind_name, "entity_2d");
    EXPECT_FALSE(e.clickable);
    EXPECT_EQ(e.pointer_id, 1);
    EXPECT_EQ(e.color_get(), 0xffffff);
    EXPECT_TRUE(e.type_tag.IsEmpty());
    float grab_x = 7;
    float grab_y = 8;
    // By default an entity offers itself as the thing to drag and leaves the grab offset alone;
    // drag_end refuses whatever is dropped on it.
    EXPECT_EQ(e.drag_begin(1, 2, grab_x, grab_y), &e);
    EXPECT_EQ(grab_x, 7);  // left as they were
    EXPECT_FALSE(e.drag_end(&e, 0, 0));
}

TEST(Ent2d, HitTestTable) {
    struct Case {
        const char* what;
        int w, h;
        float rotation, scale_x, scale_y;
        float px, py;
        bool hit;
    };
    // The test turns and scales the point back into the entity's own frame and compares it with
    // half the size, edges included. The half is an integer division: width 5 gives 2, so 102 hits
    // and 102.5 misses. After a quarter turn the long side stands upright, so 8 above is within 10
    // while 8 to the right is beyond 5. At scale 2 the half width of 5 reaches 10 pixels. A scale
    // of 0 on either axis makes any point hit.
    const Case cases[] = {
        {"corner edge inside", 10, 10, 0, 1, 1, 105, 95, true},
        {"one past the edge", 10, 10, 0, 1, 1, 106, 100, false},
        {"odd width: integer half reaches", 5, 10, 0, 1, 1, 102, 100, true},
        {"odd width: the lost half pixel", 5, 10, 0, 1, 1, 102.5f, 100, false},
        {"quarter turn: 8 above hits", 20, 10, kQuarterTurn, 1, 1, 100, 92, true},
        {"quarter turn: 8 right misses", 20, 10, kQuarterTurn, 1, 1, 108, 100, false},
        {"scaled twice: 9 right hits", 10, 10, 0, 2, 2, 109, 100, true},
        {"scaled twice: 11 right misses", 10, 10, 0, 2, 2, 111, 100, false},
        {"scale x 0 hits everywhere", 10, 10, 0, 0, 1, 900, -400, true},
        {"scale y 0 hits everywhere", 10, 10, 0.3f, 1, 0, -50, 700, true},
    };
    for (const Case& c : cases) {
        ent_2d e;
        Place(e, 100, 100, c.w, c.h);
        e.rotation_set(c.rotation);
        e.scale_xy_set(c.scale_x, c.scale_y);
        EXPECT_EQ(e.hit_test(c.px, c.py), c.hit) << c.what;
        // For a plain entity both tests answer alike. They can differ in kinds with a shape of
        // their own.
        EXPECT_EQ(e.hit_test_bounds(c.px, c.py), c.hit) << c.what;
    }
}

TEST(Ent2d, HitBlockRefusesEveryPoint) {
    ent_2d e;
    Place(e, 0, 0, 10, 10);
    // The point tested is the centre of the box, which would hit without the block.
    e.hit_block = true;
    EXPECT_FALSE(e.hit_test(0, 0));
}

TEST(Ent2d, TransformPointAndItsInverseRoundTrip) {
    ent_2d e;
    e.pos_set(50, 60);
    e.rotation_set(0.7f);
    // Both directions turn first and scale after, so only a uniform scale round-trips.
    e.scale_set(2);
    float px = 73;
    float py = 41;
    // With false the point is turned the way the entity is drawn; true undoes it. The values are
    // changed in place, so the second call starts from the result of the first.
    e.transform_point(px, py, false);
    e.transform_point(px, py, true);
    EXPECT_NEAR(px, 73, 1e-3);
    EXPECT_NEAR(py, 41, 1e-3);
    // A quarter turn takes a point right of the centre below it (y grows downwards).
    ent_2d turned;
    turned.rotation_set(kQuarterTurn);
    float qx = 10;
    float qy = 0;
    turned.transform_point(qx, qy, false);
    EXPECT_NEAR(qx, 0, 1e-5);
    EXPECT_NEAR(qy, 10, 1e-5);
}

// Dividing by 256 makes the channel values exact in a float, 255 / 256 = 0.99609375, which is why
// they can be compared without a margin. Alpha does not come from the packed colour and stays 1.
TEST(Ent2d, ColourDividesBy256AndCornerFollowsTheScale) {
    ent_2d e;
    e.color_set(0xffffff);
    EXPECT_EQ(e.color_rgba.r, 0.99609375f);
    EXPECT_EQ(e.color_rgba.g, 0.99609375f);
    EXPECT_EQ(e.color_rgba.b, 0.99609375f);
    EXPECT_EQ(e.color_rgba.a, 1.0f);
    e.color_set(0x12800000);
    // The top byte 0x12 is dropped. Red is 0x80 / 256 = 0.5.
    EXPECT_EQ(e.color_get(), 0x800000);
    EXPECT_EQ(e.color_rgba.r, 0.5f);
    Place(e, 100, 50, 20, 10);
    e.scale_xy_set(2, 3);
    float cx = 0;
    float cy = 0;
    e.corner_get(cx, cy);
    // The corner is the centre less half the scaled size: 100 - 10 * 2 = 80 and 50 - 5 * 3 = 35.
    // pos_corner_set is the reverse and moves the centre so the corner lands on the given point.
    EXPECT_EQ(cx, 80);
    EXPECT_EQ(cy, 35);
    e.pos_corner_set(0, 0);
    EXPECT_EQ(e.x, 20);
    EXPECT_EQ(e.y, 15);
}

TEST(Ent2d, ClickCallsTheHandlerWhenOneIsSet) {
    struct handler : ent_2d_generic_on_click {
        void on_click(float x, float y) override { got = {x, y}; }
        std::vector<float> got;
    } h;
    // The entity keeps a plain pointer to the handler, which is declared first and so outlives it.
    ent_2d e;
    e.click(1, 2);  // no handler: nothing
    e.click_handler = &h;
    e.click(3, 4);
    EXPECT_EQ(h.got, (std::vector<float>{3, 4}));
}

// An entity that writes what the container told it into a shared journal.
struct noted : ent_2d {
    // Sets clickable, which a new entity is not; without it the container would pass over it. The
    // journal is shared and not owned.
    noted(std::vector<std::string>* journal_, const char* label) : journal(journal_) {
        name = label;
        clickable = true;
    }
    void mouse_over() override { journal->push_back(std::string("over ") + name.CStr()); }
    void mouse_out() override { journal->push_back(std::string("out ") + name.CStr()); }
    // The coordinates are measured from the entity's centre, so they can be negative. They are
    // written as whole numbers to keep the expected lines short.
    void click(float px, float py) override {
        journal->push_back(std::string("click ") + name.CStr() + " " +
                           std::to_string(static_cast<int>(px)) + "," +
                           std::to_string(static_cast<int>(py)));
    }
    std::vector<std::string>* journal;
};

// Stands as the gate of a layer and turns down whatever the container offers it.
struct refuse_all : enth_validator {
    bool accept(ent_2d*) override { return false; }
};

struct Container : ::testing::Test {
    // The mouse state is shared by the whole program, so it is reset before and after each test; a
    // press left over from one would click in the next.
    Container() {
        mouse_state::get().reset();
        layer = container.layer_add(nullptr);
    }
    ~Container() override { mouse_state::get().reset(); }
    // The journal of one frame with the pointer at (x, y).
    std::vector<std::string> Frame(float x, float y, bool press = false) {
        // Clearing first makes the returned copy hold the notices of this frame alone. A press is
        // released again before update runs, so a click depends on the press having been
        // remembered and not on the button still being down.
        journal.clear();
        mouse_state& mouse = mouse_state::get();
        mouse.move(x, y);
        if (press) {
            mouse.left_press(static_cast<int>(x), static_cast<int>(y));
            mouse.left_release();
        }
        container.update();
        return journal;
    }
    using lines = std::vector<std::string>;

    std::vector<std::string> journal;
    ent_container container;
    int layer = 0;
};

TEST_F(Container, OverEveryFrameAndOneOutWhenThePointerLeaves) {
    noted a(&journal, "a");
    Place(a, 100, 100, 20, 20);
    container.entity_add(layer, &a);
    // The hovered entity hears "over" on each update, even when the pointer has not moved, but
    // "out" just once on the frame the pointer leaves it.
    EXPECT_EQ(Frame(100, 100), lines{"over a"});
    EXPECT_EQ(Frame(105, 100), lines{"over a"});
    EXPECT_EQ(container.hovered_get(), &a);
    EXPECT_EQ(Frame(300, 300), lines{"out a"});
    EXPECT_EQ(Frame(300, 300), lines{});
    EXPECT_EQ(container.hovered_get(), nullptr);
}

TEST_F(Container, LaterAddedWinsAndTheLoserHearsOneOut) {
    noted a(&journal, "a");
    noted b(&journal, "b");
    Place(a, 100, 100, 40, 40);
    Place(b, 110, 100, 40, 40);
    EXPECT_EQ(container.entity_add(layer, &a), 0);
    EXPECT_EQ(Frame(95, 100), lines{"over a"});
    EXPECT_EQ(container.entity_add(layer, &b), 1);
    // Both boxes cover this point, a from 80 to 120 and b from 90 to 130, and b was added later.
    // The old entity is told "out" before the new one hears "over", and the click comes last. Its
    // x is 100 - 110 = -10.
    EXPECT_EQ(Frame(100, 100, true), (lines{"out a", "over b", "click b -10,0"}));
    // A later layer wins over an earlier one, whatever the order inside them.
    noted top(&journal, "top");
    Place(top, 100, 100, 10, 10);
    const int upper = container.layer_add(nullptr);
    container.entity_add(upper, &top);
    EXPECT_EQ(Frame(100, 100), (lines{"out b", "over top"}));
}

TEST_F(Container, SkipsUnclickableAndRefusedEntities) {
    noted under(&journal, "under");
    noted hidden(&journal, "hidden");
    noted filtered(&journal, "filtered");
    // All three share one box, so the geometry cannot decide. The later two would win by their
    // order and lose because one is unclickable and the layer of the other refuses it.
    for (noted* e : {&under, &hidden, &filtered}) {
        Place(*e, 0, 0, 10, 10);
    }
    hidden.clickable = false;
    refuse_all gate;
    container.entity_add(layer, &under);
    container.entity_add(layer, &hidden);
    const int gated = container.layer_add(&gate);
    container.entity_add(gated, &filtered);
    EXPECT_FALSE(container.layer_accepts(gated, &filtered));
    EXPECT_TRUE(container.layer_accepts(layer, &filtered));
    EXPECT_EQ(Frame(0, 0), lines{"over under"});
    // Layer 7 does not exist, and the failure is reported as -1 in place of an index.
    EXPECT_EQ(container.entity_add(7, &under), -1);
}

TEST_F(Container, LockedContainerNeitherHoversNorClicks) {
    noted a(&journal, "a");
    Place(a, 0, 0, 10, 10);
    container.entity_add(layer, &a);
    // Makes a the hovered entity first, so that locking has something to forget.
    Frame(0, 0);
    container.lock_set(true);
    // Locking forgets the hovered entity without telling it.
    EXPECT_EQ(container.hovered_get(), nullptr);
    // An update while locked does not take the press, unlike one over empty space.
    EXPECT_EQ(Frame(0, 0, true), lines{});
    container.lock_set(false);
    // The press made while locked is still fresh and clicks now.
    EXPECT_EQ(Frame(0, 0), (lines{"over a", "click a 0,0"}));
}

TEST_F(Container, PressOverNothingIsConsumedAndTakenOnce) {
    noted a(&journal, "a");
    Place(a, 0, 0, 10, 10);
    container.entity_add(layer, &a);
    EXPECT_EQ(Frame(500, 500, true), lines{});
    EXPECT_EQ(Frame(0, 0), lines{"over a"});  // the press was used up over empty space
    EXPECT_EQ(Frame(3, 4, true), (lines{"over a", "click a 3,4"}));
    // The press was used by the frame before; with the button idle the entity is just hovered.
    EXPECT_EQ(Frame(3, 4), lines{"over a"});
}

TEST_F(Container, LayerClearedWhileHoveredSendsNothingToTheFreedEntity) {
    // Held by a pointer so it can be freed in the middle of the test while the container lives on.
    auto doomed = std::make_unique<noted>(&journal, "doomed");
    Place(*doomed, 0, 0, 10, 10);
    noted other(&journal, "other");
    Place(other, 500, 500, 10, 10);
    const int second = container.layer_add(nullptr);
    container.entity_add(layer, doomed.get());
    container.entity_add(second, &other);
    EXPECT_EQ(Frame(0, 0), lines{"over doomed"});
    container.layer_clear(second);  // another layer: the hovered entity stays
    EXPECT_EQ(container.hovered_get(), doomed.get());
    // Has to come before the entity is freed: the container keeps plain pointers, both in the
    // layer and for the hovered entity.
    container.layer_clear(layer);
    EXPECT_EQ(container.hovered_get(), nullptr);
    doomed.reset();
    EXPECT_EQ(Frame(0, 0, true), lines{});  // ASan would see a notice to freed memory
}

TEST(MouseState, PressIsReportedOnceAndReleaseKeepsItsPosition) {
    mouse_state mouse;
    float px = 0;
    float py = 0;
    // Returns whether there is a press not yet reported. The position is written whatever the
    // answer, and is -1 as long as the button was never pressed.
    EXPECT_FALSE(mouse.press_pos_get(mouse_state::kLeft, &px, &py));
    EXPECT_EQ(px, -1);
    mouse.left_press(12, 34);
    EXPECT_TRUE(mouse.button_down(mouse_state::kLeft));
    mouse.left_release();
    EXPECT_FALSE(mouse.button_down(mouse_state::kLeft));
    // The press counts as reported even though the position was not written, so the next call
    // returns false. That call still gives the last position, 12 and 34.
    EXPECT_TRUE(mouse.press_pos_get(mouse_state::kLeft, &px, nullptr));
    EXPECT_EQ(px, -1);  // written only when both outs are given
    EXPECT_FALSE(mouse.press_pos_get(mouse_state::kLeft, &px, &py));
    EXPECT_EQ(px, 12);
    EXPECT_EQ(py, 34);

    mouse.right_button(5, 6, true);
    EXPECT_TRUE(mouse.button_down(mouse_state::kRight));
    // Each button keeps its own press: the left one was reported already and the right one is new.
    EXPECT_FALSE(mouse.press_pos_get(mouse_state::kLeft, nullptr, nullptr));
    EXPECT_TRUE(mouse.press_pos_get(mouse_state::kRight, nullptr, nullptr));
    mouse.right_button(9, 9, false);
    EXPECT_FALSE(mouse.button_down(mouse_state::kRight));
    // The release at (9, 9) does not replace the position of the press, so x is still 5.
    EXPECT_FALSE(mouse.press_pos_get(mouse_state::kRight, &px, &py));
    EXPECT_EQ(px, 5);
    // A button number the state does not know gives false.
    EXPECT_FALSE(mouse.press_pos_get(5, &px, &py));
}

TEST(DragController, KeepsTargetsOnceAndFindsTheFirstUnderAPoint) {
    drag_controller drag;
    ent_2d bar;
    ent_2d scene;
    ent_2d twin;
    bar.name = "inventory";
    twin.name = "inventory";
    Place(bar, 0, 0, 10, 10);
    Place(scene, 0, 0, 100, 100);
    drag.target_add(&bar);
    drag.target_add(&scene);
    drag.target_add(&twin);
    drag.target_add(&scene);
    // Four calls leave two targets. The twin is a different entity but carries the name of the
    // first, so it is not added, and the scene is not taken a second time.
    EXPECT_EQ(drag.targets().size(), 2u);
    // Both targets cover this point and the one added first wins, the opposite of the container,
    // where the later one does. At x = 40 the bar, 5 to each side, is out of reach and the scene
    // is found.
    EXPECT_EQ(drag.target_at(0, 0), &bar);
    EXPECT_EQ(drag.target_at(40, 0), &scene);
    EXPECT_EQ(drag.target_at(400, 0), nullptr);
    // Updating without a drag in progress must not start one.
    drag.update();
    EXPECT_FALSE(drag.active_get());
    EXPECT_EQ(drag.dragged_get(), nullptr);
    drag.drag_cancel();  // nothing to cancel: harmless
}

}  // namespace
