// The contract between the board and its managers, with a board of the test's own that walks
// its list the way the board does.
#include "game/model/game_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

struct walking_board : manager_board {
    ~walking_board() {
        for (game_manager* manager : managers) {
            manager->detach();
        }
    }
    // Duplicates are not filtered here, so a second entry for one manager would show up as doubled
    // calls in frame().
    void add_manager(game_manager* manager) override { managers.push_back(manager); }
    void remove_manager(game_manager* manager) override {
        managers.erase(std::remove(managers.begin(), managers.end(), manager), managers.end());
    }
    // Two separate passes, so every update() has run before the first draw(). The active flag is
    // not looked at; an inactive manager is still called and decides for itself.
    void frame() {
        for (game_manager* manager : managers) {
            manager->update();
        }
        for (game_manager* manager : managers) {
            manager->draw();
        }
    }
    std::vector<game_manager*> managers;
};

struct named_manager : game_manager {
    named_manager(std::vector<std::string>& calls, const char* name) : calls_(calls), name_(name) {}
    void update() override { calls_.push_back(name_ + (active ? " update" : " update idle")); }
    void draw() override { calls_.push_back(name_ + " draw"); }

    // Held by reference so that several managers write into one ordered record; the vector has to
    // outlive them.
    std::vector<std::string>& calls_;
    std::string name_;
};

TEST(GameManager, AttachedManagersRunInAttachOrderActiveOrNot) {
    std::vector<std::string> calls;
    walking_board board;
    named_manager first(calls, "first");
    named_manager second(calls, "second");
    named_manager never(calls, "never");
    EXPECT_FALSE(first.active);
    EXPECT_EQ(first.board_get(), nullptr);

    second.attach(&board);
    first.attach(&board);
    first.attach(&board);  // once only
    EXPECT_TRUE(first.active);
    EXPECT_EQ(first.board_get(), &board);
    // Comes after attach(), which turns the flag on; the expected record then shows "second update
    // idle", still in first place.
    second.set_active(false);
    board.frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"second update idle", "first update", "second draw",
                                               "first draw"}));
    EXPECT_FALSE(never.active);
}

TEST(GameManager, WhicheverGoesFirstLeavesNoPointerBehind) {
    std::vector<std::string> calls;
    walking_board board;
    {
        named_manager gone(calls, "gone");
        gone.attach(&board);
        ASSERT_EQ(board.managers.size(), 1u);
    }
    EXPECT_TRUE(board.managers.empty());

    named_manager outliving(calls, "outliving");
    {
        walking_board short_lived;
        outliving.attach(&short_lived);
        // Moving to another board leaves the first one's list.
        outliving.attach(&board);
        EXPECT_TRUE(short_lived.managers.empty());
        // Back on the short-lived board, so that the closing brace destroys a board with this
        // manager still in its list.
        outliving.attach(&short_lived);
        EXPECT_TRUE(board.managers.empty());
    }
    EXPECT_EQ(outliving.board_get(), nullptr);
    // Destroyed after its board: nothing is touched (ASan would see it).
}

}  // namespace
