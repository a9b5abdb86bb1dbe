#include "game/windows/menu_ent.h"

#include <algorithm>

#include "game/model/frame_time.h"

using KS50::TString;

menu_column::menu_column(const TString& title_text, std::unique_ptr<menu_callback> cb)
    : title(title_text), callback(std::move(cb)) {}

void menu_column::open_set(bool on) {
    open = on;
    open_time = 0;
}

int menu_column::item_count() const {
    if (callback == nullptr) {
        return 0;
    }
    int count = 0;
    while (count < menu_ent::kMaxItems && callback->item_text(count).IsNotEmpty()) {
        ++count;
    }
    return count;
}

menu_ent::menu_ent() : ent_2d(kKindEnt2d, "menu_ent") {}
menu_ent::~menu_ent() = default;

void menu_ent::menu_add(const TString& title, std::unique_ptr<menu_callback> callback) {
    columns_.push_back(std::make_unique<menu_column>(title, std::move(callback)));
}

void menu_ent::menu_remove(const TString& title) {
    columns_.erase(std::remove_if(columns_.begin(), columns_.end(),
                                  [&title](const std::unique_ptr<menu_column>& column) {
                                      return column->title == title;
                                  }),
                   columns_.end());
}

menu_column* menu_ent::column_named(const TString& title) {
    for (auto& column : columns_) {
        if (column->title == title) {
            return column.get();
        }
    }
    return nullptr;
}

menu_column* menu_ent::column_at(int index) {
    return index >= 0 && index < column_count() ? columns_[index].get() : nullptr;
}

void menu_ent::visible_set(bool on) {
    visible_ = on;
    clickable = on;
}

void menu_ent::column_open(int index) {
    for (int i = 0; i < column_count(); ++i) {
        columns_[i]->open_set(i == index);
    }
}

bool menu_ent::any_open() const {
    for (const auto& column : columns_) {
        if (column->open) {
            return true;
        }
    }
    return false;
}

void menu_ent::click(float px, float py) {
    if (click_target != nullptr) {
        click_target->click_at(px, py);
    }
}

void menu_ent::click_at(float px, float py) {
    float ex = 0;
    float ey = 0;
    pos_get(ex, ey);
    click_pending_ = true;
    click_x_ = px + ex;
    click_y_ = py + ey;
}

void menu_ent::HandleClick(float px, float py) {
    // An item of an open column is chosen first; the callback may remove columns, so the
    // column is looked up again afterwards.
    for (int i = 0; i < column_count(); ++i) {
        menu_column& column = *columns_[i];
        const float left = i * kColumnWidth;
        if (!column.open || px < left || px >= left + kListWidth || py < kBarHeight) {
            continue;
        }
        const int item = static_cast<int>((py - kBarHeight) / kItemHeight);
        if (item < column.item_count()) {
            column.callback->select(item);
        }
        break;
    }
    int opened = -1;
    if (py >= 0 && py < kBarHeight && px >= 0) {
        const int index = static_cast<int>(px / kColumnWidth);
        opened = index < column_count() ? index : -1;
    }
    column_open(opened);
}

void menu_ent::draw() {
    if (!visible_) {
        return;
    }
    if (click_pending_) {
        click_pending_ = false;
        HandleClick(click_x_, click_y_);
    }
    for (auto& column : columns_) {
        if (column->open) {
            column->open_time += game_frame_time();
        }
    }
}
