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
#include "game/windows/key_state.h"
#include "game/windows/menu_ent.h"
#include "game/model/ui_item.h"
#include "game/windows/win_base_fx.h"

namespace {

using KS50::TString;

struct KeyStateTest : ::testing::Test {
    KeyStateTest() { key_state::get().reset(); }
    ~KeyStateTest() override { key_state::get().reset(); }
};

TEST_F(KeyStateTest, EachPressIsSeenOnceAndNotBelowTheLevel) {
    key_state& keys = key_state::get();
    EXPECT_EQ(keys.last_flags(), 0);
    keys.key_down('A', KS50::kModShift);
    EXPECT_EQ(keys.last_flags(), KS50::kModShift);
    keys.level_push(10);
    EXPECT_FALSE(keys.key_pressed('A', 9));  // below the level: unseen and kept
    EXPECT_TRUE(keys.key_pressed('A', 10));
    EXPECT_FALSE(keys.key_pressed('A', 10));  // seen once per key-down
    keys.key_down('A', 0);
    keys.key_up('A');
    EXPECT_FALSE(keys.key_pressed('A', 10));  // released before anyone looked
    keys.level_push(20);
    EXPECT_FALSE(keys.level_pop());
    EXPECT_EQ(keys.level_get(), 10);
    EXPECT_FALSE(keys.level_pop());
    EXPECT_TRUE(keys.level_pop());  // nothing saved: the level stays
    EXPECT_EQ(keys.level_get(), 0);
}

TEST_F(KeyStateTest, KeysWithTheSameLowByteKeepTheirOwnFlags) {
    // F12 and '§', F6 and '¡' share their low byte; a code above 255 needs no rule.
    struct pair {
        int key;
        int other;
    };
    for (const pair& p : {pair{KS50::kKeyF12, 167}, pair{-95, 161}, pair{0x20AC, 0xAC}}) {
        key_state& keys = key_state::get();
        keys.key_down(p.key, 0);
        EXPECT_FALSE(keys.key_pressed(p.other, 0)) << p.key;
        keys.key_down(p.other, 0);
        keys.key_up(p.key);
        EXPECT_FALSE(keys.key_pressed(p.key, 0)) << p.key;
        EXPECT_TRUE(keys.key_pressed(p.other, 0)) << p.key;
    }
}

TEST_F(KeyStateTest, TypedTextIsQueuedOnlyWhileCaptureIsOn) {
    key_state& keys = key_state::get();
    keys.text_add("lost");
    keys.text_capture_set(true);
    keys.text_add("x = ");
    keys.text_add("1");
    keys.level_push(10);
    EXPECT_TRUE(keys.text_pop(0).IsEmpty());  // below the level
    EXPECT_STREQ(keys.text_pop(10).CStr(), "x = ");
    EXPECT_STREQ(keys.text_pop(10).CStr(), "1");
    EXPECT_TRUE(keys.text_pop(10).IsEmpty());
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
    win_base_fx window;
    KS50::TScript script;
    debug_tools_init(script);
    EXPECT_FALSE(window.OnKeyDown(kConsoleKey, KS50::kModShift));  // not a debug run
    debug_mode_set(true);
    EXPECT_TRUE(window.OnKeyDown(kConsoleKey, KS50::kModShift));
    EXPECT_TRUE(debug_tools().debug_console->active_get());
    EXPECT_FALSE(window.OnKeyDown(kConsoleKey, 0));
    window.OnKeyUp(kConsoleKey);
    EXPECT_TRUE(window.OnKeyDown(kConsoleKey, KS50::kModCtrl));  // heard at the console's level
    EXPECT_FALSE(debug_tools().debug_console->active_get());

    key_state::get().text_capture_set(true);
    window.OnChar("\xc3\xa9");
    EXPECT_STREQ(key_state::get().text_pop(0).CStr(), "\xc3\xa9");
    debug_mode_set(false);
    debug_tools_shutdown();
}

}  // namespace
