// The debug menu bar: a grey strip 20 pixels high along the top of the screen with one title
// per column. Clicking a title drops that column's list down from behind the bar; clicking an
// item tells the column's callback which one was chosen. A column asks its callback for the
// item texts once, when it is added. A click is only recorded when it arrives; the bar's next
// draw handles it, so a chosen item runs at a known point of the frame and never inside the
// input dispatch. The bar exists in developer runs only: the console shows and hides it, the
// board adds and removes columns, and the debug overlay draws it each frame.
#pragma once

#include <memory>
#include <vector>

#include "core/text/string.h"
#include "game/model/entity.h"
#include "game/model/menu_callback.h"

class ent_container;

namespace KS50 {
class TTextGraphic;
}

// One column's drop-down list.
class menu_list {
public:
    static constexpr float kWidth = 200;
    static constexpr float kItemHeight = 15;
    // Items per sub-column; more items continue in the next sub-column to the right.
    static constexpr int kPerSubColumn = 35;
    // Seconds the list takes to slide down from behind the bar.
    static constexpr float kOpenTime = 0.25f;

    menu_list();
    ~menu_list();

    // Showing restarts the slide.
    void show_set(bool on);
    // The item under the point, or -1 (hidden, or above or left of the list, or past its
    // items).
    int item_at(float px, float py) const;
    int sub_column_count() const;
    // The markup text of sub-column e: its items, each followed by a line break.
    KS50::TString sub_column_text(int e) const;
    // Advances the slide by the frame time and draws the sub-columns.
    void draw();

    std::vector<KS50::TString> items;
    bool shown = false;
    float open_time = 0;
    float x = 0;
    float y = 0;

private:
    std::unique_ptr<KS50::TTextGraphic> graphic_;
};

struct menu_column {
    KS50::TString title;  // the given title and one space
    int width = 0;        // the title's drawn width at scale 1
    std::unique_ptr<menu_list> list;
    std::unique_ptr<menu_callback> callback;

    int item_count() const { return static_cast<int>(list->items.size()); }
};

class menu_ent : public ent_2d {
public:
    static constexpr float kBarHeight = 20;

    menu_ent();
    ~menu_ent() override;

    // The bar hidden, its text graphic made.
    void init() override;
    // A hidden bar takes no clicks.
    void show_set(bool on);
    bool shown_get() const { return shown_; }
    // The bar covers the screen from (0, 0) and joins the container on a new top layer, so its
    // clicks come first.
    void attach(ent_container& container);

    // The bar owns the callback from here on.
    void menu_add(const KS50::TString& title, std::unique_ptr<menu_callback> callback);
    // Removes the first column of that title (list and callback deleted); the lists of the
    // others move to their titles' new places.
    void menu_remove(const KS50::TString& title);
    int column_count() const { return static_cast<int>(columns_.size()); }
    menu_column* column_get(int index);
    // The first column of that title (given without the stored space), or null.
    menu_column* column_named(const KS50::TString& title);
    // The column whose title holds the point, or -1.
    int column_at(float px, float py) const;
    // Shows the list of that column and hides the others (-1: hides all).
    void open_column(int index);
    bool any_open() const;

    // Records the click (offset by the bar's position) for the next draw.
    void click(float px, float py) override;
    // While shown: the titles, the open lists, the pending click, the grey strip over them.
    void draw() override;

    // Who the clicks go to: the bar itself once attached.
    menu_ent* click_target = nullptr;

private:
    void place_lists();

    std::vector<menu_column> columns_;
    bool shown_ = false;
    std::unique_ptr<KS50::TTextGraphic> bar_text_;
    float click_x_ = 0;
    float click_y_ = 0;
    bool click_pending_ = false;
};
