#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/files/file_index.h"
#include "core/script/script.h"
#include "game/flow/cursor_manager.h"
#include "game/flow/somnar_cursor.h"
#include "game/model/ent_container.h"
#include "game/model/game_log.h"
#include "game/model/mouse_state.h"

namespace {

using lines = std::vector<std::string>;

// A pointer picture that notes where it is drawn instead of drawing.
struct noted_image : pointer_image {
    noted_image(lines* journal_, int w, int h, int shift_x, int shift_y) : journal(journal_) {
        size_set(w, h);
        cx = shift_x;
        cy = shift_y;
    }
    void draw_at(float px, float py) override {
        journal->push_back(std::to_string(static_cast<int>(px)) + "," +
                           std::to_string(static_cast<int>(py)));
    }
    lines* journal;
};

// A somnar cursor with pictures for ids 2 to 6, a container with one layer, and the system
// pointer's shows and hides noted as "show" and "hide".
struct Pointers : ::testing::Test {
    Pointers() {
        mouse_state::get().reset();
        game_log_console_set(
            [this](const KS50::TString& line, int) { logged.push_back(line.CStr()); });
        for (int id = cursor_manager::kFirstImage; id <= 6; ++id) {
            cursor.image_set(id, std::make_unique<noted_image>(&drawn, 20, 10, 3, -2));
        }
        cursor.system_pointer_set(
            [this](bool visible) { system.push_back(visible ? "show" : "hide"); });
        layer = container.layer_add(nullptr);
        cursor.container_set(&container);
    }
    ~Pointers() override {
        game_log_console_set(nullptr);
        mouse_state::get().reset();
    }
    // One frame with the pointer at (x, y): the container's pick, then the cursor's update.
    void Frame(float x, float y) {
        mouse_state::get().move(x, y);
        container.update();
        cursor.update();
    }
    ent_2d& Spot(float x, float y, int pointer) {
        auto spot = std::make_unique<ent_2d>();
        spot->pos_set(x, y);
        spot->size_set(10, 10);
        spot->clickable = true;
        spot->pointer_id = pointer;
        container.entity_add(layer, spot.get());
        spots.push_back(std::move(spot));
        return *spots.back();
    }

    lines drawn;
    lines system;
    lines logged;
    somnar_cursor cursor;
    ent_container container;
    int layer = 0;
    std::vector<std::unique_ptr<ent_2d>> spots;
};

TEST_F(Pointers, CustomPointerOffKeepsTheIdForImages) {
    cursor.set_cursor(3);
    cursor.custom_cursor_set(false);
    cursor.set_cursor(6);
    EXPECT_EQ(cursor.current(), 3);
    cursor.set_cursor(0);
    EXPECT_EQ(cursor.current(), 0);
    cursor.set_cursor(1);
    EXPECT_EQ(cursor.current(), 1);
}

TEST_F(Pointers, IdsWithoutAnEntryAreLoggedAndIgnored) {
    cursor.set_cursor(4);
    for (int wrong : {7, -1, 7}) {
        cursor.set_cursor(wrong);
        EXPECT_EQ(cursor.current(), 4);
    }
    EXPECT_EQ(logged, (lines{"cursor: No pointer with id 7 (ids 0 to 6)",
                             "cursor: No pointer with id -1 (ids 0 to 6)",
                             "cursor: No pointer with id 7 (ids 0 to 6)"}));
    // An entity asking every frame for a pointer that does not exist is logged once.
    Spot(50, 50, 9);
    logged.clear();
    for (int i = 0; i < 3; ++i) {
        Frame(50, 50);
    }
    // The system pointer is no part of the game's pictures: applying an id is logged.
    EXPECT_EQ(logged,
              (lines{"cursor: No pointer with id 9 (ids 0 to 6)", "cursor: Pointer 4 at 50, 50"}));
    EXPECT_EQ(cursor.current(), 4);
}

TEST_F(Pointers, PointerFollowsTheHoveredEntity) {
    Spot(50, 50, 3);
    Spot(150, 50, 3);
    Spot(250, 50, 1);
    Spot(350, 50, -1);
    cursor.set_cursor(1);
    Frame(50, 50);
    EXPECT_EQ(cursor.current(), 3);
    EXPECT_EQ(system, lines{"hide"});
    Frame(150, 50);  // the same id: nothing changes
    EXPECT_EQ(system, lines{"hide"});
    Frame(250, 50);  // the system pointer, shown by this update
    EXPECT_EQ(cursor.current(), 1);
    EXPECT_EQ(system, (lines{"hide", "show"}));
    Frame(350, 50);  // a negative id leaves the pointer as it is
    EXPECT_EQ(cursor.current(), 1);
    EXPECT_EQ(system, (lines{"hide", "show"}));
}

TEST_F(Pointers, NoPointerDrawsNothingAndKeepsTheSystemPointer) {
    mouse_state::get().move(100, 200);
    cursor.set_cursor(2);
    cursor.update();
    cursor.draw();
    // A 20 x 10 picture shifted by (3, -2): its centre at the pointer plus (13, 3).
    EXPECT_EQ(drawn, lines{"113,203"});
    EXPECT_TRUE(cursor.has_pointer());

    drawn.clear();
    system.clear();
    cursor.restore_cursor(true);
    EXPECT_FALSE(cursor.has_pointer());
    Spot(100, 200, 3);
    Frame(100, 200);  // not even the entity under the pointer brings one back
    cursor.draw();
    EXPECT_EQ(drawn, lines{});
    EXPECT_EQ(system, lines{});
    EXPECT_EQ(cursor.current(), 0);

    cursor.restore_cursor(false);  // the one last applied
    EXPECT_EQ(cursor.current(), 2);
    cursor.set_cursor(1);
    cursor.draw();
    EXPECT_EQ(drawn, lines{});
}

TEST_F(Pointers, RestoringAppliesTheRememberedPointerAfresh) {
    cursor.set_cursor(3);
    cursor.update();
    EXPECT_EQ(system, lines{"hide"});
    // A pause screen hides the game's pointer and shows the system one on its own.
    cursor.restore_cursor(true);
    system.clear();
    cursor.restore_cursor(false);
    cursor.update();
    EXPECT_EQ(cursor.current(), 3);
    EXPECT_EQ(system, lines{"hide"});  // hidden again although 3 was applied before
    Spot(100, 200, 4);
    Frame(100, 200);  // and the pointer follows the entities again
    EXPECT_EQ(cursor.current(), 4);

    // The option went off while the pointer was hidden: the system pointer comes back.
    cursor.restore_cursor(true);
    cursor.custom_cursor_set(false);
    system.clear();
    cursor.restore_cursor(false);
    cursor.update();
    EXPECT_EQ(cursor.current(), 1);
    EXPECT_EQ(system, lines{"show"});
}

TEST_F(Pointers, HidingTheSystemPointerIsUndoneByTheNextId) {
    cursor.set_cursor(1);
    cursor.update();
    system.clear();
    cursor.set_cursor_by_name("invisible");  // no such picture: id 0 keeps the system pointer
    cursor.update();
    EXPECT_EQ(system, lines{});
    cursor.system_pointer_hide();
    EXPECT_EQ(system, lines{"hide"});
    cursor.set_cursor(1);
    cursor.update();
    EXPECT_EQ(system, (lines{"hide", "show"}));
    // With nothing applied, restoring brings the system pointer.
    cursor.system_pointer_hide();
    cursor.restore_cursor(false);
    EXPECT_EQ(cursor.current(), 1);
}

TEST_F(Pointers, ConfigurationStartsAtTwoAndEndsAtTheFirstGap) {
    const std::string conf =
        "pointers = {[1] = {name = 'first'}, [2] = {name = 'hand', cx = 3.9}, "
        "[3] = {name = 'look'}, [5] = {name = 'late'}}";
    KS50::RegisterMemoryFile(cursor_manager::kConfigFile, conf.data(), conf.size());
    KS50::TScript script;
    cursor_manager pointers;
    pointers.system_pointer_set(nullptr);
    pointers.load_conf(script);
    EXPECT_EQ(pointers.id_count(), 4);
    EXPECT_EQ(pointers.current(), cursor_manager::kSystemPointer);
    pointers.set_cursor_by_name("look");
    EXPECT_EQ(pointers.current(), 3);
    for (const char* unknown : {"first", "late"}) {
        pointers.set_cursor(3);
        pointers.set_cursor_by_name(unknown);
        EXPECT_EQ(pointers.current(), cursor_manager::kNoPointer);
        EXPECT_NE(std::find(logged.begin(), logged.end(),
                            std::string("cursor: Unknown pointer name: ") + unknown),
                  logged.end());
    }
    // The pictures are not in the test's files: logged, and drawn as nothing.
    EXPECT_NE(std::find(logged.begin(), logged.end(),
                        "cursor: Pointer image not found: misc/pointers/hand.png"),
              logged.end());
    pointers.set_cursor_by_name("hand");
    EXPECT_EQ(pointers.current(), 2);
    pointers.draw();
}

}  // namespace
