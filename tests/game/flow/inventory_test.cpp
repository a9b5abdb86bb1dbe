// Items and the inventory bar over a real board, window script and entity container: the uses
// label, the last use, refusals; the bar's geometry, scrolling, flights, drag and drop, and the
// game bar's lock.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/text/text_graphic.h"
#include "game/flow/board.h"
#include "game/flow/board_links.h"
#include "game/flow/game_inventory.h"
#include "game/flow/inventory_manager.h"
#include "game/flow/profiles.h"
#include "game/model/button.h"
#include "game/model/frame_time.h"
#include "game/model/game_log.h"
#include "game/model/mouse_state.h"
#include "game/objects/obj_item.h"
#include "tests/core/script/log_capture.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/core/window/fake_platform_services.h"
#include "tests/core/window/scripted_screen.h"
#include "tests/game/support/hostile_numbers.h"

namespace {

using KS50::TString;

class no_links : public board_window_links {};

// The board with the game's sliding bar.
class bar_board : public board_2d {
public:
    bar_board() : board_2d(std::make_unique<game_inventory>()) {}
    game_inventory& bar() { return static_cast<game_inventory&>(*inventory); }
};

// An item that records the items used on it.
class spy_item : public obj_item {
public:
    bool item_use(entity* item, float px, float py) override {
        used_with.push_back(item);
        return obj_item::item_use(item, px, py);
    }
    std::vector<entity*> used_with;
};

// A bar 800 x 100 centred on (500, 700): left edge 100, top 650; slots 60 wide from 20 past the
// left edge, 80 high.
constexpr const char* kConfig =
    "inventory = {max_slots = 10, slot_x = 20, slot_w = 60, slot_h = 80, items_window = 4,"
    "  layout_file = 'bar_layout.lua', hide_on_y = true, hide_y = 800, hide_time = 0.5,"
    "  unhide_area_x1 = 0, unhide_area_y1 = 740, unhide_area_x2 = 1024, unhide_area_y2 = 768,"
    "  no_hide_area_x1 = 0, no_hide_area_y1 = 640, no_hide_area_x2 = 1024,"
    "  no_hide_area_y2 = 768}\n"
    "inventory.selector_force = 2 inventory.selector_magnet = 5\n"
    "inventory.selector_alpha_time = 0.5\n"
    "getting_time = 1 item_scale_x = 0.5 item_scale_y = 0.5 item_alpha = 0.75\n"
    "item_mouse_dx = 3 item_mouse_dy = 4 uses_text_size = 20\n";

constexpr const char* kLayout =
    "layout = {"
    "  {kind = 'texture', name = 'grp', x_rational = 500, y_rational = 700, dx = 800, dy = 100},"
    "  {kind = 'button', name = 'left_arrow', x_rational = 80, y_rational = 700, dx = 30, dy = 60, "
    "clickable = true},"
    "  {kind = 'button', name = 'right_arrow', x_rational = 920, y_rational = 700, dx = 30, dy = "
    "60,"
    "   clickable = true},"
    "  {kind = 'texture', name = 'selector', x_rational = 150, y_rational = 700},"
    "  {kind = 'texture', name = 'selector_shadow', x_rational = 150, y_rational = 700},"
    "  {kind = 'button', name = 'lock', x_rational = 960, y_rational = 700, dx = 30, dy = 30, "
    "clickable = true},"
    "}\n";

struct Inventory : ::testing::Test {
    Inventory() {
        game_log_console_set([this](const TString& line, int) { lines.emplace_back(line.CStr()); });
        board_window_links::set(&links);
        mouse_state::get().reset();
        script = scripted.script;
        assets.Write("bar_layout.lua", kLayout);
        script->DoLuaString(kConfig);
    }
    ~Inventory() override {
        items.clear();
        game.reset();
        board_window_links::set(nullptr);
        game_log_console_set(nullptr);
        profiles::clear();
        game_frame_time_set(0);
        mouse_state::get().reset();
    }

    void Build() {
        game = std::make_unique<bar_board>();
        game->ui_layer = &layer;
        game->inventory->size_set(800, 100);
        game->inventory->pos_set(500, 700);
        game->setup("game", "lv");
        bar = &game->bar();
        bar->toggle_lock();  // no automatic sliding unless a test wants it
        bar->toggle_lock();
        bar->finish_flights();
        Frames(1, 1.0f);  // the bar has slid in
    }
    obj_item* Item(const char* name) {
        auto made = std::make_unique<spy_item>();
        made->name = name;
        made->owner_board = game.get();
        items.push_back(std::move(made));
        return items.back().get();
    }
    // Items picked and landed in their slots.
    std::vector<obj_item*> Held(int n) {
        std::vector<obj_item*> held;
        for (int i = 0; i < n; ++i) {
            held.push_back(Item(("item" + std::to_string(i)).c_str()));
            EXPECT_TRUE(game->pick_item(held.back(), 0, 0));
        }
        bar->finish_flights();
        return held;
    }
    void Frames(int n, float seconds) {
        game_frame_time_set(seconds);
        for (int i = 0; i < n; ++i) {
            bar->update();
        }
        game_frame_time_set(0);
    }
    int Logged(const std::string& line) const {
        int n = 0;
        for (const std::string& l : lines) {
            n += l == line ? 1 : 0;
        }
        return n;
    }

    std::vector<std::string> lines;
    no_links links;
    KS50::FakePlatformServices platform;
    KS50::test::TScratchAssets assets;
    KS50::test::TScriptedScreen scripted;
    KS50::TScript* script = nullptr;
    ent_container layer;
    std::unique_ptr<bar_board> game;
    game_inventory* bar = nullptr;
    std::vector<std::unique_ptr<obj_item>> items;
};

TEST_F(Inventory, UsesLabelCountsOrShowsAPercentage) {
    Build();
    struct label_case {
        int current;
        int max;
        bool shown;
        const char* text;
        int size;
    } cases[] = {
        {1, 0, false, "", 0},    {0, 0, false, "", 0},     {2, 0, true, "2", 20},
        {3, 4, true, "75%", 14}, {6, 4, true, "150%", 14}, {1, 4, true, "25%", 14},
    };
    for (const label_case& c : cases) {
        obj_item* item = Item("key");
        item->current_uses = c.current;
        item->max_uses = c.max;
        EXPECT_EQ(item->uses_shown(), c.shown) << c.current << "/" << c.max;
        if (c.shown) {
            item->uses_label_update();
            EXPECT_EQ(item->uses_text, c.text);
            EXPECT_EQ(item->label_font_size, c.size);
        }
    }
}

// A percentage of a count near the int range: a hundred times it does not fit an int.
TEST_F(Inventory, UsesPercentageOfHugeCountsIsExact) {
    Build();
    const struct {
        int current;
        int max;
        const char* text;
    } cases[] = {
        {INT_MAX, 3, "71582788233%"},
        {INT_MIN, 1, "-214748364800%"},
        {21474837, 1, "2147483700%"},
    };
    for (const auto& c : cases) {
        obj_item* item = Item("jar");
        item->current_uses = c.current;
        item->max_uses = c.max;
        item->uses_label_update();
        EXPECT_EQ(item->uses_text, c.text) << c.current;
    }
}

// Counts with their default or bound for each hostile number: "max_slots" keeps the bar's
// default for NaN, the view's slots and the slot sizes are 0; each changed value says so once.
TEST_F(Inventory, ConfigurationNumbersOutOfRangeGiveTheirDefaultOrBound) {
    using game_test::kHostileNumbers;
    constexpr int kSlots = inventory_manager::kMaxSlots;
    constexpr int kSide = inventory_manager::kMaxSlotSide;
    const struct {
        int max_slots;
        int window;
        int side;
    } expected[game_test::kHostileCount] = {
        {inventory_manager::kDefaultSlots, 0, 0},
        {kSlots, kSlots, kSide},
        {0, 0, 0},
        {kSlots, kSlots, kSide},
        {0, 0, 0},
        {kSlots, kSlots, kSide},
        {kSlots, kSlots, kSide},
    };
    for (size_t i = 0; i < game_test::kHostileCount; ++i) {
        const std::string v = kHostileNumbers[i].lua;
        script->DoLuaString(("inventory.max_slots = " + v + " inventory.items_window = " + v +
                             " inventory.slot_w = " + v + " inventory.slot_h = " + v)
                                .c_str());
        KS50::test::TLogCapture log;
        Build();
        EXPECT_EQ(bar->max_slots, expected[i].max_slots) << v;
        EXPECT_EQ(bar->items_window, expected[i].window) << v;
        EXPECT_EQ(bar->slot_w, expected[i].side) << v;
        EXPECT_EQ(bar->slot_h, expected[i].side) << v;
        const std::string text = log.Text();
        for (const char* key : {"max_slots", "items_window", "slot_w", "slot_h"}) {
            const std::string line = std::string("Number for ") + key + " out of range";
            const size_t first = text.find(line);
            EXPECT_NE(first, std::string::npos) << key << " = " << v;
            EXPECT_EQ(text.find(line, first + 1), std::string::npos) << key << " = " << v;
        }
        game.reset();
    }
}

// The uses label's text box and font size from the game's globals.
TEST_F(Inventory, UsesLabelNumbersOutOfRangeGiveTheirDefaultOrBound) {
    using game_test::kHostileNumbers;
    // 0 asks for a box that fits the text, and a font size of 0.
    const bool at_bound[game_test::kHostileCount] = {false, true, false, true, false, true, true};
    for (size_t i = 0; i < game_test::kHostileCount; ++i) {
        const std::string v = kHostileNumbers[i].lua;
        script->DoLuaString(
            ("uses_text_dx = " + v + " uses_text_dy = " + v + " uses_text_size = " + v).c_str());
        KS50::test::TLogCapture log;
        obj_item item;
        if (at_bound[i]) {
            EXPECT_EQ(item.uses_label.width, kMaxTextBoxSide) << v;
            EXPECT_EQ(item.uses_label.height, kMaxTextBoxSide) << v;
            EXPECT_EQ(item.uses_text_size, KS50::TTextGraphic::kMaxFontSize) << v;
        } else {
            EXPECT_LT(item.uses_label.width, 1000) << v;
            EXPECT_LT(item.uses_label.height, 1000) << v;
            EXPECT_EQ(item.uses_text_size, 0) << v;
        }
        const std::string text = log.Text();
        for (const char* key : {"uses_text_dx", "uses_text_dy", "uses_text_size"}) {
            const std::string line = std::string("Number for ") + key + " out of range";
            const size_t first = text.find(line);
            EXPECT_NE(first, std::string::npos) << key << " = " << v;
            EXPECT_EQ(text.find(line, first + 1), std::string::npos) << key << " = " << v;
        }
    }
}

TEST_F(Inventory, TheLastUseRemovesTheItemAfterItsHookAndSwitchesItOff) {
    Build();
    std::vector<obj_item*> held = Held(3);
    obj_item* middle = held[1];
    script->DoLuaString("seen = -2 function on_use_hook() seen = get_inv_n() end");
    middle->on_use = script->GetGlobalFunction("on_use_hook");
    middle->active = true;
    middle->current_uses = 2;
    middle->use_once();
    EXPECT_EQ(middle->current_uses, 1);
    EXPECT_EQ(bar->index_of(middle), 1);
    middle->use_once();
    EXPECT_EQ(script->GetGlobalNumber("seen"), 3);  // the hook ran while it was still held
    EXPECT_EQ(bar->index_of(middle), -1);
    EXPECT_EQ(bar->item_count(), 2);
    EXPECT_EQ(bar->item_at(1), held[2]);
    EXPECT_FALSE(middle->active);
    middle->uses_decrement();
    EXPECT_EQ(middle->current_uses, 0);
}

TEST_F(Inventory, AnItemTakesOnlyListedItemsWithUsesLeft) {
    Build();
    script->DoLuaString("reject_0 = 'Nope.'");
    obj_item* box = Item("box");
    obj_item* key = Item("key");
    obj_item* spent = Item("spent");
    spent->current_uses = 0;
    EXPECT_FALSE(box->item_use(key, 0, 0));  // used_by empty
    EXPECT_TRUE(game->description_shown);
    box->used_by.targets = {key, spent};
    box->used_by.found = true;
    EXPECT_TRUE(box->item_use(key, 0, 0));
    EXPECT_FALSE(box->item_use(spent, 0, 0));
    // Items live outside the scenes: found by name from any of them.
    int some_scene = 0;
    EXPECT_TRUE(key->matches(&some_scene, "key"));
    EXPECT_TRUE(key->matches(nullptr, "key"));
    EXPECT_FALSE(key->matches(nullptr, "box"));
}

TEST_F(Inventory, SlotGeometry) {
    Build();
    struct point_case {
        float x;
        float y;
        int first;
        int slot;
    } cases[] = {
        {120, 700, 0, 0},   // the first slot's left edge
        {105, 700, 0, 0},   // left of the first slot, right of the bar's edge: slot 0
        {99, 700, 0, -1},   // left of the bar
        {305, 700, 0, 3},   // 120 + 3 * 60 + 5
        {305, 700, 2, 5},   // scrolled by two
        {305, 649, 0, -1},  // above the bar
        {305, 730, 0, 3},   // the last row of the slot height
        {305, 731, 0, -1},  // below it
        {719, 700, 0, 9},   // the last slot
        {720, 700, 0, -1},  // past max_slots
    };
    for (const point_case& c : cases) {
        bar->first = c.first;
        EXPECT_EQ(bar->slot_at(c.x, c.y), c.slot) << c.x << "," << c.y << " first " << c.first;
    }
    float px = 0;
    float py = 0;
    bar->first = 0;
    bar->slot_pos(2, px, py);
    EXPECT_FLOAT_EQ(px, 100 + 2.5f * 60 + 20);
    EXPECT_FLOAT_EQ(py, 700);
    bar->first = 1;
    bar->slot_pos(0, px, py);  // scrolled out to the left: held at the bar's edge
    EXPECT_FLOAT_EQ(px, 100);

    bar->slot_w = 0;
    EXPECT_EQ(bar->slot_at(305, 700), -1);
    EXPECT_EQ(bar->slot_at(305, 700), -1);
    EXPECT_EQ(Logged("inventory: slot_w is 0: no slot can be found"), 1);
}

TEST_F(Inventory, ArrowsScrollWithinTheHeldItems) {
    Build();
    Held(5);
    bar->first = 1;
    ASSERT_NE(bar->right_arrow, nullptr);
    ASSERT_NE(bar->left_arrow, nullptr);
    bar->right_arrow->click(0, 0);
    EXPECT_EQ(bar->first, 1);
    bar->left_arrow->click(0, 0);
    EXPECT_EQ(bar->first, 0);
    bar->left_arrow->click(0, 0);
    EXPECT_EQ(bar->first, 0);
    bar->right_arrow->click(0, 0);
    EXPECT_EQ(bar->first, 1);
}

TEST_F(Inventory, APickFliesToItsSlotAndLandsWhole) {
    Build();
    std::vector<obj_item*> held = Held(2);
    obj_item* key = Item("key");
    ASSERT_TRUE(game->pick_item(key, 10, 20));
    EXPECT_EQ(bar->item_count(), 3);  // the flight holds its slot
    EXPECT_EQ(bar->item_at(2), nullptr);
    EXPECT_EQ(bar->index_of(key), 2);
    Frames(1, 0.5f);
    float px = 0;
    float py = 0;
    key->pos_get(px, py);
    EXPECT_GT(px, 10);
    EXPECT_LT(px, 100 + 2.5f * 60 + 20);
    Frames(3, 0.25f);
    EXPECT_EQ(bar->flights.running(), 0);
    EXPECT_EQ(bar->item_at(2), key);
    EXPECT_FLOAT_EQ(key->alpha_get(), 1);

    // Picked again while held: it gains a use, flies to its own slot and stays listed once;
    // a unique one is enough once.
    held[1]->unique = true;
    EXPECT_FALSE(game->pick_item(held[1], 400, 300));
    EXPECT_TRUE(game->description_shown);
    EXPECT_EQ(held[1]->current_uses, 1);
    const int uses = held[0]->current_uses;
    ASSERT_TRUE(game->pick_item(held[0], 400, 300));
    EXPECT_EQ(held[0]->current_uses, uses + 1);
    EXPECT_EQ(bar->flights.running(), 1);
    EXPECT_EQ(bar->flights.slot_of(held[0]), 0);
    EXPECT_EQ(bar->item_count(), 3);
    bar->finish_flights();
    EXPECT_EQ(bar->items.size(), 3u);
}

TEST_F(Inventory, RemovalSendsTheFlightsBehindOneSlotLeft) {
    Build();
    std::vector<obj_item*> held = Held(3);
    obj_item* fresh = Item("fresh");
    ASSERT_TRUE(game->pick_item(held[2], 0, 0));  // flying to its own slot 2
    ASSERT_TRUE(game->pick_item(fresh, 0, 0));    // flying to the new slot 3
    Frames(1, 0.25f);
    EXPECT_TRUE(bar->remove_item(held[0]));
    EXPECT_EQ(bar->item_count(), 3);
    EXPECT_EQ(bar->flights.slot_of(held[2]), 1);
    EXPECT_EQ(bar->flights.slot_of(fresh), 2);
    // Each flies on from where it is, to its new slot.
    Frames(5, 0.25f);
    float px = 0;
    float py = 0;
    bar->slot_pos(2, px, py);
    float fx = 0;
    float fy = 0;
    fresh->pos_get(fx, fy);
    EXPECT_FLOAT_EQ(fx, px);
    EXPECT_EQ(bar->item_at(2), fresh);

    // A flying item taken away is not put back on arrival.
    obj_item* late = Item("late");
    ASSERT_TRUE(game->pick_item(late, 0, 0));
    EXPECT_FALSE(bar->remove_item(late));
    EXPECT_EQ(bar->item_count(), 3);
    bar->finish_flights();
    EXPECT_EQ(bar->index_of(late), -1);
}

TEST_F(Inventory, SixteenFlightsRunAndTheSeventeenthFinishesTheOldest) {
    script->DoLuaString("inventory.max_slots = 20");
    Build();
    std::vector<obj_item*> picked;
    for (int i = 0; i < 16; ++i) {
        picked.push_back(Item(("item" + std::to_string(i)).c_str()));
        ASSERT_TRUE(game->pick_item(picked.back(), 0, 0));
    }
    EXPECT_EQ(bar->flights.running(), 16);
    EXPECT_TRUE(bar->items.empty());
    picked.push_back(Item("seventeenth"));
    ASSERT_TRUE(game->pick_item(picked.back(), 0, 0));
    EXPECT_EQ(bar->flights.running(), 16);
    ASSERT_EQ(bar->items.size(), 1u);
    EXPECT_EQ(bar->item_at(0), picked[0]);
    EXPECT_EQ(bar->flights.slot_of(picked[16]), 16);
    // Each item keeps the index of its flight (the ring's first entry again for the 17th)
    // until it lands.
    EXPECT_EQ(picked[15]->slot, 15);
    EXPECT_EQ(picked[16]->slot, 0);
    bar->finish_flights();
    EXPECT_EQ(bar->items.size(), 17u);
    EXPECT_EQ(bar->item_at(16), picked[16]);
    EXPECT_EQ(picked[16]->slot, -1);
}

TEST_F(Inventory, DroppingOnTheBar) {
    Build();
    std::vector<obj_item*> held = Held(2);
    auto& own = static_cast<spy_item&>(*held[0]);
    auto& other = static_cast<spy_item&>(*held[1]);
    const float slot0 = 150 - 500;  // points relative to the bar's centre
    const float slot1 = 210 - 500;
    // Dragged out of slot 0: scaled, faded, the drag offset from the globals.
    float dx = 0;
    float dy = 0;
    ASSERT_EQ(bar->drag_begin(slot0, 0, dx, dy), &own);
    EXPECT_FLOAT_EQ(dx, 3);
    EXPECT_FLOAT_EQ(dy, 4);
    EXPECT_FLOAT_EQ(own.alpha_get(), 0.75f);

    EXPECT_TRUE(bar->drag_end(&own, slot0, 0));  // on its own slot: no use
    EXPECT_TRUE(own.used_with.empty());
    EXPECT_EQ(bar->flights.slot_of(&own), 0);
    EXPECT_TRUE(bar->drag_end(&own, slot1, 0));  // on another item: used on it
    ASSERT_EQ(other.used_with.size(), 1u);
    EXPECT_EQ(other.used_with[0], &own);
    EXPECT_EQ(bar->items.size(), 2u);

    const int flying = bar->flights.running();
    ent_2d stranger;  // not an item: taken, and nothing changes
    EXPECT_TRUE(bar->drag_end(&stranger, slot1, 0));
    EXPECT_EQ(other.used_with.size(), 1u);
    EXPECT_EQ(bar->flights.running(), flying);

    bar->finish_flights();
    EXPECT_EQ(bar->drag_begin(450 - 500, 0, dx, dy), nullptr);  // an empty slot
    mouse_state::get().right_button(150, 700, true);
    EXPECT_EQ(bar->drag_begin(slot0, 0, dx, dy), nullptr);  // the right button is down
    mouse_state::get().right_button(150, 700, false);
    game->click_gate().allow_click(false);
    EXPECT_EQ(bar->drag_begin(slot0, 0, dx, dy), nullptr);  // clicks are blocked
    game->click_gate().allow_click(true);
    EXPECT_EQ(bar->drag_begin(slot0, 0, dx, dy), &own);

    // A cancelled drag puts the item back from the pointer; play goes on.
    mouse_state::get().move(600, 400);
    bar->update();
    bar->drag_leave(&own);
    EXPECT_EQ(bar->flights.slot_of(&own), 0);
    EXPECT_EQ(game->states.last_requested, board::kStateGame);
    // The tooltip is that of the item under the pointer.
    other.tooltip = "A rope";
    mouse_state::get().move(210, 700);
    bar->update();
    EXPECT_EQ(bar->tooltip_get(), "A rope");
    mouse_state::get().move(450, 700);
    bar->update();
    EXPECT_EQ(bar->tooltip_get(), "");
}

TEST_F(Inventory, ALockedBarStaysAndTheToggleUnlocksInPlace) {
    Build();
    ASSERT_TRUE(bar->locked);
    mouse_state::get().move(500, 100);  // far from the bar
    Frames(3, 0.5f);
    EXPECT_FALSE(bar->hidden);
    EXPECT_FLOAT_EQ(bar->y, 700);

    script->DoLuaString("toggle_inventory()");
    EXPECT_FALSE(bar->locked);
    EXPECT_FALSE(bar->sliding());
    EXPECT_FLOAT_EQ(bar->y, 700);
    Frames(3, 0.5f);  // unlocked, the pointer away: out of view
    EXPECT_TRUE(bar->hidden);
    EXPECT_FLOAT_EQ(bar->y, 800);
    mouse_state::get().move(500, 750);  // into the unhide area
    Frames(3, 0.5f);
    EXPECT_FALSE(bar->hidden);
    EXPECT_FLOAT_EQ(bar->y, 700);

    mouse_state::get().move(500, 100);
    Frames(3, 0.5f);
    ASSERT_TRUE(bar->hidden);
    ASSERT_NE(bar->lock, nullptr);
    bar->lock->click(0, 0);  // locked again: the bar comes back and stays
    EXPECT_TRUE(bar->locked);
    Frames(3, 0.5f);
    EXPECT_FALSE(bar->hidden);
    EXPECT_FLOAT_EQ(bar->y, 700);
    // The buttons travel with the bar.
    EXPECT_FLOAT_EQ(bar->lock->y, 700);
    EXPECT_FLOAT_EQ(bar->left_arrow->x, 80);
}

TEST_F(Inventory, TheSelectorGlidesToThePointedSlotAndBrightensAtRest) {
    Build();
    Held(4);
    ASSERT_NE(bar->selector, nullptr);
    mouse_state::get().move(330, 700);  // slot 3, whose centre is at 330
    Frames(1, 0.25f);
    EXPECT_EQ(bar->selected, 3);
    EXPECT_FLOAT_EQ(bar->selector->x, 150 + (330 - 150) * 2 * 0.25f);
    EXPECT_FLOAT_EQ(bar->selector_shadow->x, bar->selector->x);
    EXPECT_FLOAT_EQ(bar->selector_alpha, 0);  // moving
    mouse_state::get().move(500, 300);        // off the bar: the selection stays
    Frames(6, 0.25f);
    EXPECT_EQ(bar->selected, 3);
    EXPECT_FLOAT_EQ(bar->selector->x, 330);  // within the magnet distance it snaps
    Frames(1, 0.25f);                        // the first still frame starts the fade
    EXPECT_FLOAT_EQ(bar->selector_alpha, 0);
    Frames(1, 0.25f);
    EXPECT_FLOAT_EQ(bar->selector_alpha, 0.5f);
    Frames(2, 0.25f);
    EXPECT_FLOAT_EQ(bar->selector_alpha, 1);
}

TEST_F(Inventory, LongFramesLandTheSelectorOnItsSlotNeverPastIt) {
    Build();
    ASSERT_NE(bar->selector, nullptr);
    // The demo's force, and the longest frame the game counts (0.3 s): force times frame time
    // is 3.6, which would throw the selector 468 px past the slot, then further back each
    // frame.
    bar->selector_force = 12;
    Held(4);
    mouse_state::get().move(330, 700);
    for (int frame = 0; frame < 40; ++frame) {
        Frames(1, 0.3f);
        ASSERT_FLOAT_EQ(bar->selector->x, 330) << "frame " << frame;
    }
}

TEST_F(Inventory, TheSelectorMarksOnlySlotsThatHoldAnItem) {
    Build();
    ASSERT_NE(bar->selector, nullptr);
    mouse_state::get().move(330, 700);  // slot 3 of an empty bar: no ring
    Frames(1, 0.25f);
    EXPECT_EQ(bar->selected, -1);

    std::vector<obj_item*> held = Held(2);
    mouse_state::get().move(210, 700);  // slot 1
    Frames(1, 0.25f);
    EXPECT_EQ(bar->selected, 1);
    mouse_state::get().move(330, 700);  // slot 3 is empty: the ring stays on slot 1
    Frames(1, 0.25f);
    EXPECT_EQ(bar->selected, 1);

    // The marked item, the last, leaves the bar: its slot is empty now, and the ring goes.
    EXPECT_TRUE(bar->remove_item(held[1]));  // the removal of the last item says so too
    Frames(1, 0.25f);
    EXPECT_EQ(bar->selected, -1);
}

}  // namespace
