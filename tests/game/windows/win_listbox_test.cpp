// List and combo boxes from their descriptions: rows from the source, scrolling by the arrows'
// globals, the ends, a gap in the row names, two lists at once, and the combo's opener.
#include "game/windows/win_listbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/input/event.h"
#include "core/text/format.h"
#include "tests/game/windows/dialog_world.h"

namespace {

using KS50::TString;

// Items "item0", "item1" ...; remembers what it was told.
struct counting_source final : listbox_callback {
    explicit counting_source(int n) : count(n) {}
    int item_count() override { return count; }
    TString item_text(int index) override { return KS50::Format("item%d", index); }
    void item_select(int index) override { selections.push_back(index); }
    void item_ok() override { ++oks; }
    int count;
    std::vector<int> selections;
    int oks = 0;
};

std::string ListScript(const char* type, const char* name, const std::vector<int>& rows) {
    std::string script = std::string(type) + "{ name = '" + name + "', w = 200, h = 300,\n";
    for (int row : rows) {
        script += "  Button{ name = 'listbox_button" + std::to_string(row) +
                  "', w = 100, h = 20, Text{ name = 'label', w = 100, h = 20 } },\n";
    }
    script +=
        "  Button{ name = 'listbox_up', w = 10, h = 10 },\n"
        "  Button{ name = 'listbox_down', w = 10, h = 10 },\n}()\n";
    return script;
}

struct ListBox : ::testing::Test, dialog_test::DialogWorld {
    win_listbox* OpenList(const std::vector<int>& rows, const char* name = "list") {
        return Open<win_listbox>(ListScript("win_listbox", name, rows), name);
    }
    // What each row button shows: its label, "-" when hidden.
    static std::vector<std::string> Rows(win_listbox* list) {
        std::vector<std::string> shown;
        for (int row = 0;; ++row) {
            auto* button =
                list->find_child_as<KS50::TButton>(KS50::Format("listbox_button%d", row));
            if (button == nullptr) {
                return shown;
            }
            const bool on = button->HasFlags(KS50::kWindowVisible | KS50::kWindowEnabled);
            EXPECT_EQ(on, button->HasFlags(KS50::kWindowVisible)) << row;
            shown.push_back(on ? button->GetLabel().CStr() : "-");
        }
    }
};

TEST_F(ListBox, ThreeItemsInFiveRowsHideTheLastTwo) {
    win_listbox* list = OpenList({0, 1, 2, 3, 4});
    counting_source source(3);
    list->source_set(&source);
    list->refresh();
    EXPECT_EQ(list->row_count(), 5);
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"item0", "item1", "item2", "-", "-"}));
    EXPECT_TRUE(list->find_child_as<KS50::TButton>("listbox_button0")->IsOn());
    EXPECT_FALSE(Shown(list, "listbox_up"));
    EXPECT_TRUE(Shown(list, "listbox_down"));
    EXPECT_EQ(source.selections, std::vector<int>{0});
    // Pressing a row selects first shown row + row and redraws nothing.
    list->find_child_as<KS50::TButton>("listbox_button2")->RunCommand();
    EXPECT_EQ(list->selected, 2);
    EXPECT_EQ(source.selections, (std::vector<int>{0, 2}));
    EXPECT_FALSE(list->find_child_as<KS50::TButton>("listbox_button2")->IsOn());
}

TEST_F(ListBox, TwelveItemsScrollAndStopAtTheEnds) {
    win_listbox* list = OpenList({0, 1, 2, 3, 4});
    counting_source source(12);
    list->source_set(&source);
    list->selected = 4;
    list->refresh();
    Lua("lb_down()");
    EXPECT_EQ(list->selected, 5);
    EXPECT_EQ(list->first_shown, 1);
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"item1", "item2", "item3", "item4", "item5"}));
    EXPECT_TRUE(Shown(list, "listbox_up"));

    // At the last item: nothing moves, yet the list redraws and reports.
    list->selected = 11;
    list->first_shown = 7;
    list->refresh();
    source.selections.clear();
    Lua("lb_down()");
    EXPECT_EQ(list->selected, 11);
    EXPECT_EQ(list->first_shown, 7);
    EXPECT_EQ(source.selections, std::vector<int>{11});
    EXPECT_FALSE(Shown(list, "listbox_down"));
    // Up from the top of the shown rows scrolls up with the selection.
    list->selected = 7;
    Lua("lb_up()");
    EXPECT_EQ(list->selected, 6);
    EXPECT_EQ(list->first_shown, 6);
    list->selected = 0;
    list->first_shown = 0;
    source.selections.clear();
    Lua("lb_up()");
    EXPECT_EQ(list->selected, 0);
    EXPECT_EQ(source.selections, std::vector<int>{0});
    EXPECT_FALSE(Shown(list, "listbox_up"));
    Lua("lb_ok()");
    EXPECT_EQ(source.oks, 1);
}

TEST_F(ListBox, AMissingRowOneLeavesOnlyRowZero) {
    win_listbox* list = OpenList({0, 2});
    counting_source source(3);
    list->source_set(&source);
    list->refresh();
    EXPECT_EQ(list->row_count(), 1);
    EXPECT_EQ(Rows(list), std::vector<std::string>{"item0"});
    EXPECT_FALSE(list->find_child_as<KS50::TButton>("listbox_button2")->GetLabel() == "item2");
}

TEST_F(ListBox, WithoutASourceNothingShowsAndOkIsIgnored) {
    win_listbox* list = OpenList({0, 1});
    list->refresh();
    Lua("lb_ok(); lb_down()");
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"-", "-"}));
    EXPECT_FALSE(Shown(list, "listbox_up"));
    EXPECT_FALSE(Shown(list, "listbox_down"));
    // An empty source hides the down arrow too.
    counting_source empty(0);
    list->source_set(&empty);
    list->refresh();
    EXPECT_FALSE(Shown(list, "listbox_down"));
}

TEST_F(ListBox, TheGlobalsActOnTheListMadeLastAndGoWithIt) {
    win_listbox* first = OpenList({0, 1}, "first");
    win_listbox* second = OpenList({0, 1}, "second");
    counting_source a(5);
    counting_source b(5);
    first->source_set(&a);
    second->source_set(&b);
    Lua("lb_down(); lb_ok()");
    EXPECT_EQ(first->selected, 0);
    EXPECT_EQ(second->selected, 1);
    EXPECT_EQ(b.oks, 1);
    EXPECT_EQ(a.oks, 0);
    Close();
    Close();
    EXPECT_EQ(Lua("result = (lb_up == nil and lb_down == nil and lb_ok == nil) and 1 or 0"), 1);
}

TEST_F(ListBox, AComboWritesTheChosenRowOnItsOpenerAndClosesItsList) {
    const std::string script =
        "win_combobox{ name = 'combo', w = 200, h = 300,\n"
        "  Button{ name = 'combobox_button', w = 100, h = 20,\n"
        "          Text{ name = 'label', w = 100, h = 20 } },\n"
        "  Window{ name = 'listbox', w = 100, h = 100,\n"
        "    Button{ name = 'listbox_button0', w = 100, h = 20, Text{ name = 'label' } },\n"
        "    Button{ name = 'listbox_button1', w = 100, h = 20, Text{ name = 'label' } } } }()\n";
    auto* combo = Open<win_combobox>(script, "combo");
    ASSERT_NE(combo, nullptr);
    counting_source source(4);
    combo->source_set(&source);
    EXPECT_FALSE(Shown(combo, "listbox"));
    // Closed, the opener names what its owner selected and refreshed; nothing when that is
    // no row.
    combo->selected = 2;
    combo->refresh();
    EXPECT_STREQ(combo->opener()->GetLabel().CStr(), "item2");
    EXPECT_FALSE(Shown(combo, "listbox"));
    combo->selected = -1;
    combo->refresh();
    EXPECT_STREQ(combo->opener()->GetLabel().CStr(), "");
    combo->selected = 0;
    source.selections.clear();
    combo->opener()->RunCommand();
    EXPECT_TRUE(Shown(combo, "listbox"));
    EXPECT_EQ(source.selections, std::vector<int>{0});  // opening refreshed
    combo->find_child_as<KS50::TButton>("listbox_button1")->RunCommand();
    EXPECT_STREQ(combo->opener()->GetLabel().CStr(), "item1");
    EXPECT_FALSE(Shown(combo, "listbox"));

    // Without its list window the combo stays inert.
    auto* broken = Open<win_combobox>(
        "win_combobox{ name = 'broken', Button{ name = 'combobox_button', w = 10, h = 10 } }()\n",
        "broken");
    EXPECT_EQ(broken->opener(), nullptr);
    broken->list_show(true);
    broken->item_select(0);
}

// A combo box's row picks its entry: beside a list that shows every entry the arrows would stand
// for nothing; with more entries than rows they scroll.
TEST_F(ListBox, AComboShowsItsArrowsOnlyWhenItsListCanScroll) {
    const std::string script =
        "win_combobox{ name = 'combo', w = 200, h = 300,\n"
        "  Button{ name = 'combobox_button', w = 100, h = 20,\n"
        "          Text{ name = 'label', w = 100, h = 20 } },\n"
        "  Window{ name = 'listbox', w = 100, h = 100,\n"
        "    Button{ name = 'listbox_button0', w = 100, h = 20, Text{ name = 'label' } },\n"
        "    Button{ name = 'listbox_button1', w = 100, h = 20, Text{ name = 'label' } },\n"
        "    Button{ name = 'listbox_up', w = 10, h = 10 },\n"
        "    Button{ name = 'listbox_down', w = 10, h = 10 } } }()\n";
    auto* combo = Open<win_combobox>(script, "combo");
    ASSERT_NE(combo, nullptr);
    counting_source two(2);
    combo->source_set(&two);
    combo->selected = 0;
    combo->list_show(true);
    EXPECT_FALSE(Shown(combo, "listbox_up"));
    EXPECT_FALSE(Shown(combo, "listbox_down"));

    counting_source three(3);
    combo->source_set(&three);
    combo->selected = 1;
    combo->list_show(true);
    EXPECT_TRUE(Shown(combo, "listbox_up"));
    EXPECT_TRUE(Shown(combo, "listbox_down"));
}

// An arrow's action that counts its presses.
struct counting_action final : KS50::TButton::Action {
    explicit counting_action(int& presses) : count(presses) {}
    void Execute(KS50::TButton* /*button*/) override { ++count; }
    int& count;
};

// A click goes to what shows at its place: an arrow the combo box hid beside a list of every
// entry, or an arrow of its closed list, takes none, though the pointer rested on it as it hid;
// a shown arrow takes it.
TEST_F(ListBox, HiddenArrowsTakeNoClicks) {
    const std::string script =
        "win_combobox{ name = 'combo', x = 0, y = 0, w = 400, h = 300,\n"
        "  Button{ name = 'combobox_button', x = 0, y = 0, w = 100, h = 20,\n"
        "          Text{ name = 'label', w = 100, h = 20 } },\n"
        "  Window{ name = 'listbox', x = 0, y = 40, w = 300, h = 200,\n"
        "    Button{ name = 'listbox_button0', x = 0, y = 0, w = 100, h = 20,\n"
        "            Text{ name = 'label' } },\n"
        "    Button{ name = 'listbox_button1', x = 0, y = 40, w = 100, h = 20,\n"
        "            Text{ name = 'label' } },\n"
        "    Button{ name = 'listbox_down', x = 200, y = 100, w = 20, h = 20 } } }()\n";
    auto* combo = Open<win_combobox>(script, "combo");
    ASSERT_NE(combo, nullptr);
    int presses = 0;
    combo->find_child_as<KS50::TButton>("listbox_down")
        ->SetAction(std::make_unique<counting_action>(presses));
    // The pointer at the down arrow's centre on the screen.
    auto send = [this](std::int32_t kind) {
        KS50::TEvent event;
        event.kind = kind;
        event.x = 210;
        event.y = 150;
        scripted.manager.HandleEvent(event);
    };
    auto click = [&send] {
        send(KS50::kEventLeftButtonDown);
        send(KS50::kEventLeftButtonUp);
    };

    counting_source many(7);
    combo->source_set(&many);
    combo->list_show(true);
    ASSERT_TRUE(Shown(combo, "listbox_down"));
    send(KS50::kEventMouseMove);
    click();
    EXPECT_EQ(presses, 1) << "the shown arrow took no click";

    // The pointer stays on the arrow as the combo box hides it.
    counting_source two(2);
    combo->source_set(&two);
    combo->list_show(true);
    ASSERT_FALSE(Shown(combo, "listbox_down"));
    click();
    EXPECT_EQ(presses, 1) << "the hidden arrow took a click";

    // The pointer comes onto the arrow, and the list closes under it.
    combo->source_set(&many);
    combo->list_show(true);
    send(KS50::kEventMouseMove);
    combo->list_show(false);
    ASSERT_TRUE(Shown(combo, "listbox_down"));
    click();
    EXPECT_EQ(presses, 1) << "an arrow of the closed list took a click";
}

}  // namespace
