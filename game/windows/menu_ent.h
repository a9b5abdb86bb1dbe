// The debug menu bar: a row of drop-down columns along the top of the screen. Each column has
// a title and a callback that names its items by index and is told which one was chosen. A
// click is only recorded when it arrives; the bar's next draw handles it, so a chosen item
// runs at a known point of the frame and never inside the input dispatch.
#pragma once

#include <memory>
#include <vector>

#include "core/text/string.h"
#include "game/model/entity.h"
#include "game/model/menu_callback.h"

class menu_column {
public:
    menu_column(const KS50::TString& title_text, std::unique_ptr<menu_callback> cb);

    void open_set(bool on);
    // The number of items before the first empty text.
    int item_count() const;

    KS50::TString title;
    std::unique_ptr<menu_callback> callback;
    bool open = false;
    float open_time = 0;  // seconds since it opened: drives the opening slide
};

class menu_ent : public ent_2d {
public:
    // Each column's title sits in a cell kColumnWidth wide along the bar; its items drop down
    // below the bar from the column's left edge, kItemHeight each, in a list kListWidth wide.
    static constexpr float kColumnWidth = 140;
    static constexpr float kBarHeight = 20;
    static constexpr float kItemHeight = 15;
    static constexpr float kListWidth = 200;
    // A column never lists more items than this, whatever its callback answers.
    static constexpr int kMaxItems = 200;

    menu_ent();
    ~menu_ent() override;

    void menu_add(const KS50::TString& title, std::unique_ptr<menu_callback> callback);
    // Removes the column of that title and deletes its callback; nothing when there is none.
    void menu_remove(const KS50::TString& title);
    menu_column* column_named(const KS50::TString& title);
    int column_count() const { return static_cast<int>(columns_.size()); }
    menu_column* column_at(int index);

    void visible_set(bool on);
    bool visible_get() const { return visible_; }
    void column_open(int index);
    bool any_open() const;

    void click(float px, float py) override;
    void click_at(float px, float py);
    // Handles a pending click while shown, then advances the open columns' slide.
    void draw() override;

    // The entity that receives clicks for the bar: the bar itself once it is added to the
    // entity handler.
    menu_ent* click_target = this;

private:
    void HandleClick(float px, float py);

    std::vector<std::unique_ptr<menu_column>> columns_;
    bool visible_ = true;
    bool click_pending_ = false;
    float click_x_ = 0;
    float click_y_ = 0;
};
