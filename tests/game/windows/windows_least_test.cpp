/*
 * Checks the small input and debug pieces beneath the game's windows. Key presses, typed text and
 * levels live in one shared key_state, so its tests run in a fixture that resets it on both sides.
 * A reader passes its own level when it takes a key or text, and gets nothing while a higher level
 * is pushed. The last test sends window events through that same state to the debug tools.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/input/event.h"
#include "core/input/key_names.h"
#include "core/script/script.h"
#include "game/model/debug_mode.h"
#include "game/model/debug_switches.h"
#include "game/model/mouse_state.h"
#include "game/windows/console.h"
#include "game/windows/debug_tools.h"
#include "game/windows/key_state.h"
#include "game/model/ui_item.h"
#include "game/windows/menu_ent.h"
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
    EXPECT_FALSE(keys.key_take('A', 9));  // below the level: unseen and kept
    EXPECT_TRUE(keys.key_take('A', 10));
    EXPECT_FALSE(keys.key_take('A', 10));  // seen once per key-down
    keys.key_down('A', 0);
    keys.key_up('A');
    EXPECT_FALSE(keys.key_take('A', 10));  // released before anyone looked
    // Levels nest: 10 was pushed over 0 and now 20 over 10, so the pops bring back 10, then 0. A
    // pop returns true only when no level was left to restore.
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
    // In each pair the codes differ but agree modulo 256: -95 + 256 = 161, and 0x20AC ends in
    // 0xAC. Flags indexed by the low byte alone would mix them up.
    for (const pair& p : {pair{KS50::kKeyF12, 167}, pair{-95, 161}, pair{0x20AC, 0xAC}}) {
        key_state& keys = key_state::get();
        keys.key_down(p.key, 0);
        EXPECT_FALSE(keys.key_take(p.other, 0)) << p.key;
        keys.key_down(p.other, 0);
        // Releasing one key must drop its own press and leave the other's waiting.
        keys.key_up(p.key);
        EXPECT_FALSE(keys.key_take(p.key, 0)) << p.key;
        EXPECT_TRUE(keys.key_take(p.other, 0)) << p.key;
    }
}

TEST_F(KeyStateTest, TypedTextIsQueuedOnlyWhileCaptureIsOn) {
    key_state& keys = key_state::get();
    keys.text_add("lost");
    keys.text_capture_set(true);
    keys.text_add("x = ");
    keys.text_add("1");
    // The level counts when text is taken, not when it is added: both pieces were queued at level
    // 0, and the refused take leaves them in order.
    keys.level_push(10);
    EXPECT_TRUE(keys.text_take(0).IsEmpty());  // below the level
    EXPECT_STREQ(keys.text_take(10).CStr(), "x = ");
    EXPECT_STREQ(keys.text_take(10).CStr(), "1");
    EXPECT_TRUE(keys.text_take(10).IsEmpty());
}

// Setting an item active when it already is leaves no new mark; it has to go off first.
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

    // Ctrl+P flips the pointer overlay, each press once.
    const bool overlay = debug_switches::get().pointer_overlay;
    // Compared with the value found at the start, so the default doesn't matter.
    EXPECT_TRUE(window.OnKeyDown('P', KS50::kModCtrl));
    EXPECT_NE(debug_switches::get().pointer_overlay, overlay);
    EXPECT_FALSE(window.OnKeyDown('P', 0));
    EXPECT_TRUE(window.OnKeyDown('P', KS50::kModCtrl));
    EXPECT_EQ(debug_switches::get().pointer_overlay, overlay);

    key_state::get().text_capture_set(true);
    // One character in two UTF-8 bytes has to come back whole from a single take.
    window.OnChar("\xc3\xa9");
    EXPECT_STREQ(key_state::get().text_take(0).CStr(), "\xc3\xa9");
    // Debug mode and the tools outlive this test, so both are put back here, while the script
    // given to debug_tools_init still exists.
    debug_mode_set(false);
    debug_tools_shutdown();
}

}  // namespace
