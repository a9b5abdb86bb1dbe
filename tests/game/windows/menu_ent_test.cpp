// The debug menu bar over the game's own font: titles as wide as they are drawn, lists that
// read their items once, sub-columns of 35, and clicks handled at the next draw.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/files/file_index.h"
#include "game/model/ent_container.h"
#include "game/model/frame_time.h"
#include "game/model/mouse_state.h"
#include "game/model/screen_metrics.h"
#include "game/windows/menu_ent.h"

namespace {

using KS50::TString;

// A column of fixed items that records what was chosen and how often it was asked.
class recording_menu : public menu_callback {
public:
    recording_menu(int count, std::vector<int>* chosen) : count_(count), chosen_(chosen) {}
    void select(int index) override { chosen_->push_back(index); }
    TString item_text(int index) override {
        ++asked;
        return index < count_ ? TString(("item " + std::to_string(index)).c_str()) : TString();
    }
    int asked = 0;

private:
    int count_;
    std::vector<int>* chosen_;
};

struct MenuBar : ::testing::Test {
    MenuBar() {
        const std::string assets =
            (std::filesystem::path(KS50_TEST_DATA).parent_path().parent_path() / "assets").string();
        KS50::ClearFileIndex();
        KS50::TFileSystemRoots roots;
        roots.assets = assets.c_str();
        KS50::SetFileSystemRoots(roots);
        KS50::IndexFolder(assets.c_str(), "");
        screen_metrics_set(1024, 768);
        bar.init();
        bar.show_set(true);
    }
    ~MenuBar() override {
        game_frame_time_set(0);
        KS50::SetFileSystemRoots(KS50::TFileSystemRoots());
        KS50::ClearFileIndex();
    }
    recording_menu* Add(const char* title, int count, std::vector<int>* chosen) {
        auto menu = std::make_unique<recording_menu>(count, chosen);
        recording_menu* kept = menu.get();
        bar.menu_add(title, std::move(menu));
        return kept;
    }
    // A click, handled by one drawn frame long enough to open any list fully.
    void Click(float px, float py) {
        bar.click(px, py);
        game_frame_time_set(0.3f);
        bar.draw();
    }
    float Left(int column) {
        float left = 0;
        for (int i = 0; i < column; ++i) {
            left += static_cast<float>(bar.column_get(i)->width);
        }
        return left;
    }

    menu_ent bar;
};

TEST_F(MenuBar, FortyItemsMakeSubColumnsOf35And5AndAClickPicksItem36) {
    std::vector<int> chosen;
    recording_menu* menu = Add("Messages", 40, &chosen);
    EXPECT_EQ(menu->asked, 41);  // read once, to the first empty text
    menu_list& list = *bar.column_get(0)->list;
    ASSERT_EQ(list.sub_column_count(), 2);
    EXPECT_EQ(std::string(list.sub_column_text(0).CStr()).find("item 34<BR>") + 11,
              list.sub_column_text(0).Length());
    EXPECT_STREQ(list.sub_column_text(1).CStr(),
                 "item 35<BR>item 36<BR>item 37<BR>item 38<BR>item 39<BR>");
    Click(2, 5);  // the title
    ASSERT_TRUE(list.shown);
    EXPECT_FLOAT_EQ(list.y, menu_ent::kBarHeight);  // fully open
    Click(list.x + 210, list.y + 20);
    EXPECT_EQ(chosen, std::vector<int>{36});
    EXPECT_FALSE(list.shown);  // not a title: every list closes
    EXPECT_EQ(menu->asked, 41);
}

TEST_F(MenuBar, TitlesAreAsWideAsDrawnAndOpenOneListAtATime) {
    std::vector<int> chosen;
    Add("Utils", 1, &chosen);
    Add("Macros", 3, &chosen);
    Add("Empty", 0, &chosen);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(bar.column_get(i)->width, 10) << i;
        EXPECT_FLOAT_EQ(bar.column_get(i)->list->x, Left(i)) << i;
    }
    EXPECT_GT(bar.column_get(1)->width, bar.column_get(0)->width);  // a longer title
    Click(Left(1) + 2, 5);
    EXPECT_FALSE(bar.column_get(0)->list->shown);
    EXPECT_TRUE(bar.column_get(1)->list->shown);
    Click(Left(0) + 2, 5);
    EXPECT_TRUE(bar.column_get(0)->list->shown);
    EXPECT_FALSE(bar.column_get(1)->list->shown);
    bar.column_get(0)->list->open_time = 0.2f;
    bar.click(Left(0) + 2, 5);  // the open title again: stays open and slides again
    bar.draw();
    EXPECT_TRUE(bar.column_get(0)->list->shown);
    EXPECT_FLOAT_EQ(bar.column_get(0)->list->open_time, 0);
    Click(Left(2) + 2, 5);  // an empty list opens and offers nothing
    EXPECT_TRUE(bar.column_get(2)->list->shown);
    EXPECT_EQ(bar.column_get(2)->list->item_at(Left(2) + 5, 25), -1);
    EXPECT_TRUE(chosen.empty());
}

TEST_F(MenuBar, RemovingAColumnMovesTheListsAfterIt) {
    std::vector<int> chosen;
    Add("Utils", 1, &chosen);
    Add("Macros", 1, &chosen);
    Add("Messages", 1, &chosen);
    const float first = static_cast<float>(bar.column_get(0)->width);
    const float macros = bar.column_get(1)->list->x;
    bar.menu_remove("Utils");
    ASSERT_EQ(bar.column_count(), 2);
    EXPECT_FLOAT_EQ(bar.column_get(0)->list->x, macros - first);
    EXPECT_FLOAT_EQ(bar.column_get(1)->list->x, static_cast<float>(bar.column_get(0)->width));
    bar.menu_remove("Nothing");  // re-places only
    EXPECT_EQ(bar.column_count(), 2);
    EXPECT_NE(bar.column_named("Macros"), nullptr);
}

TEST_F(MenuBar, AHiddenBarTakesNoClicksAndTheAttachedBarIsPickedFirst) {
    std::vector<int> chosen;
    Add("Utils", 1, &chosen);
    bar.show_set(false);
    EXPECT_FALSE(bar.clickable);
    Click(2, 5);
    EXPECT_FALSE(bar.any_open());
    ent_container container;
    ent_2d under;
    under.size_set(1024, 768);
    under.pos_corner_set(0, 0);
    under.clickable = true;
    container.entity_add(container.layer_add(nullptr), &under);
    bar.show_set(true);
    bar.attach(container);
    EXPECT_EQ(bar.click_target, &bar);
    mouse_state::get().move(5, 5);
    container.update();
    EXPECT_EQ(container.hovered_get(), &bar);  // the newest layer is picked first
    mouse_state::get().reset();
    container.layer_clear(1);
    container.layer_clear(0);
}

}  // namespace
