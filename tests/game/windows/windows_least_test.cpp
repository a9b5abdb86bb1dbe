#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/input/event.h"
#include "core/input/key_names.h"
#include "core/script/script.h"
#include "game/model/debug_mode.h"
#include "game/model/mouse_state.h"
#include "game/windows/console.h"
#include "game/windows/debug_tools.h"
#include "game/windows/game_input.h"
#include "game/windows/key_state.h"
#include "game/windows/menu_ent.h"
#include "game/windows/ui_item.h"

namespace {

using KS50::TString;

struct KeyStateTest : ::testing::Test {
    KeyStateTest() { key_state::get().reset(); }
    ~KeyStateTest() override { key_state::get().reset(); }
};

TEST_F(KeyStateTest, TestsBelowTheLevelReadKeysAsUp) {
    key_state& keys = key_state::get();
    keys.key_event('A', true);
    EXPECT_TRUE(keys.key_down('A', 0));
    keys.level_push(10);
    EXPECT_FALSE(keys.key_down('A', 0));
    EXPECT_FALSE(keys.key_hit_take('A', 9));
    EXPECT_TRUE(keys.key_down('A', 10));
    keys.level_push(20);
    keys.level_pop();
    EXPECT_EQ(keys.level_get(), 10);
    keys.level_pop();
    keys.level_pop();  // nothing saved: stays
    EXPECT_EQ(keys.level_get(), 0);
    EXPECT_TRUE(keys.key_hit_take('A', 0));
    EXPECT_FALSE(keys.key_hit_take('A', 0));
}

TEST_F(KeyStateTest, TypedTextIsCollectedOnlyWhileCaptureIsOn) {
    key_state& keys = key_state::get();
    keys.text_add("lost");
    key_state::text_capture_set(true);
    keys.text_add("x = ");
    keys.text_add("1");
    EXPECT_STREQ(keys.text_take().CStr(), "x = 1");
    EXPECT_TRUE(keys.text_take().IsEmpty());
}

TEST(UiItem, MarksTheSwitchFromOffToOn) {
    ui_item item;
    item.active_set(true);
    EXPECT_TRUE(item.just_activated_take());
    EXPECT_FALSE(item.just_activated_take());
    item.active_set(true);
    EXPECT_FALSE(item.just_activated_take());
    item.active_set(false);
    item.active_set(true);
    EXPECT_TRUE(item.just_activated_take());
}

// A column of fixed items that records what was chosen.
class recording_menu : public menu_callback {
public:
    recording_menu(std::vector<std::string> items, std::vector<int>* chosen)
        : items_(std::move(items)), chosen_(chosen) {}
    void select(int index) override { chosen_->push_back(index); }
    TString item_text(int index) override {
        return index < static_cast<int>(items_.size()) ? TString(items_[index].c_str()) : "";
    }

private:
    std::vector<std::string> items_;
    std::vector<int>* chosen_;
};

TEST(MenuEnt, ClicksOpenColumnsAndChooseItemsAtTheNextDraw) {
    menu_ent bar;
    std::vector<int> first, second;
    bar.menu_add("Utils",
                 std::make_unique<recording_menu>(std::vector<std::string>{"toggle_bbox"}, &first));
    bar.menu_add("Macros", std::make_unique<recording_menu>(std::vector<std::string>{"a", "b", "c"},
                                                            &second));
    EXPECT_EQ(bar.column_at(1)->item_count(), 3);

    bar.click(menu_ent::kColumnWidth + 5, 5);  // the second title
    EXPECT_FALSE(bar.column_at(1)->open);      // handled at the draw
    bar.draw();
    EXPECT_FALSE(bar.column_at(0)->open);
    EXPECT_TRUE(bar.column_at(1)->open);

    bar.click(menu_ent::kColumnWidth + 5,
              menu_ent::kBarHeight + menu_ent::kItemHeight * 2 + 2);  // its item 2
    bar.draw();
    EXPECT_EQ(second, std::vector<int>{2});
    EXPECT_TRUE(first.empty());
    EXPECT_FALSE(bar.column_at(1)->open);  // a point on no title closes them all

    bar.click(5, menu_ent::kBarHeight + 2);  // under a closed column: nothing chosen
    bar.draw();
    EXPECT_TRUE(first.empty());
}

TEST(MenuEnt, HiddenBarIsNotClickableAndRemovesColumnsByTitle) {
    menu_ent bar;
    std::vector<int> chosen;
    bar.menu_add("Utils", std::make_unique<recording_menu>(std::vector<std::string>{"x"}, &chosen));
    bar.visible_set(false);
    EXPECT_FALSE(bar.clickable);
    bar.click(5, 5);
    bar.draw();
    EXPECT_FALSE(bar.column_at(0)->open);
    bar.visible_set(true);
    bar.draw();  // the click kept waiting for a shown bar
    EXPECT_TRUE(bar.column_at(0)->open);
    bar.menu_remove("Utils");
    EXPECT_EQ(bar.column_count(), 0);
    bar.menu_remove("Utils");
}

}  // namespace

namespace {

TEST_F(KeyStateTest, ShiftCTogglesTheConsoleOnlyInDebugRuns) {
    KS50::TEvent key;
    key.kind = KS50::kEventKeyDown;
    key.detail = kConsoleKey;
    key.modifiers = KS50::kModShift;
    KS50::TScript script;
    debug_tools_init(script);
    EXPECT_FALSE(game_input_event(key));  // not a debug run
    debug_mode_set(true);
    EXPECT_TRUE(game_input_event(key));
    EXPECT_TRUE(debug_tools().debug_console->active_get());
    key.modifiers = 0;
    EXPECT_FALSE(game_input_event(key));
    key.modifiers = KS50::kModCtrl;
    EXPECT_TRUE(game_input_event(key));
    EXPECT_FALSE(debug_tools().debug_console->active_get());

    KS50::TEvent typed;
    typed.kind = KS50::kEventChar;
    typed.detail = 0xe9;
    key_state::text_capture_set(true);
    game_input_event(typed);
    EXPECT_STREQ(key_state::get().text_take().CStr(), "\xc3\xa9");
    debug_mode_set(false);
    debug_tools_shutdown();
}

TEST(GameInput, PointerRecordFollowsTheMouse) {
    mouse_state::get().reset();
    EXPECT_FALSE(mouse_state::get().button_down(mouse_state::kLeft));
    KS50::TEvent press;
    press.kind = KS50::kEventLeftButtonDown;
    press.x = 40;
    press.y = 300;
    EXPECT_FALSE(game_input_event(press));
    EXPECT_TRUE(mouse_state::get().button_down(mouse_state::kLeft));
    EXPECT_EQ(mouse_state::get().buttons[mouse_state::kLeft].press_x, 40);
    KS50::TEvent right;
    right.kind = KS50::kEventMouseButton;
    right.detail = KS50::kButtonRightDown;
    game_input_event(right);
    EXPECT_TRUE(mouse_state::get().button_down(mouse_state::kRight));
    mouse_state::get().reset();
}

}  // namespace
