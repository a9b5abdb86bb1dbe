/*
 * Lays out a row of titles with a drop-down list under each and turns a recorded click into a
 * callback. Adding a column measures its title with the bar's text graphic and asks its callback
 * for the item texts; the summed widths then place both the lists and the title hit areas. A click
 * is stored until the next visible draw, which draws each list, offers it the click, and only then
 * changes which list is open. The bar's init has to run before columns are added, since without
 * the text graphic a title's width stays 0.
 */
#include "game/windows/menu_ent.h"

#include <cmath>

#include "core/text/text_graphic.h"
#include "core/window/screen.h"
#include "core/window/window_manager.h"
#include "game/model/draw_2d.h"
#include "game/model/ent_container.h"
#include "game/model/frame_time.h"
#include "game/model/screen_metrics.h"

using KS50::TString;

namespace {

constexpr const char* kFont = "fonts/gill_sans_std.mvec";
constexpr int kFontSize = 15;
const KS50::TColor kWhite(1, 1, 1, 1);
const KS50::TColor kListColour(0.5f, 0.5f, 0.5f, 1);
// Room for one full sub-column, kPerSubColumn rows of kItemHeight: 35 * 15 = 525. The three change
// together.
constexpr int kListHeight = 525;
constexpr float kFrameThickness = 2;
// The bar's text sits on one line, vertically centred.
constexpr int kBarTextFlags = KS50::kTextVCenter;
constexpr const char* kLineBreak = "<BR>";

float ScreenWidth() {
    return screen_half_width * 2;
}

float ScreenHeight() {
    return screen_half_height * 2;
}

std::unique_ptr<KS50::TTextGraphic> MakeText(int width, int height, int flags) {
    return std::unique_ptr<KS50::TTextGraphic>(
        KS50::TTextGraphic::Create(TString(), width, height, flags, kFont, kFontSize, kWhite));
}

}  // namespace

menu_list::menu_list() : graphic_(MakeText(static_cast<int>(kWidth), kListHeight, 0)) {}
// Defined here, where the graphic's full type is known: the header only declares it, and
// unique_ptr needs the full type to delete it.
menu_list::~menu_list() = default;

void menu_list::show_set(bool on) {
    shown = on;
    if (on) {
        open_time = 0;
    }
}

int menu_list::item_at(float px, float py) const {
    if (!shown || px < x || py < y) {
        return -1;
    }
    // Items run down a sub-column first, then on into the next. With the list at (0, 20), the
    // point (250, 60) gives sub-column floor(250 / 200) = 1 and row floor(40 / 15) = 2, so item 1
    // * 35 + 2 = 37.
    const int index = static_cast<int>(std::floor((px - x) / kWidth)) * kPerSubColumn +
                      static_cast<int>(std::floor((py - y) / kItemHeight));
    return index < static_cast<int>(items.size()) ? index : -1;
}

int menu_list::sub_column_count() const {
    // Rounds up: 35 items give 69 / 35 = 1, 36 give 70 / 35 = 2, and an empty list gives 0, so
    // nothing is drawn for it.
    return (static_cast<int>(items.size()) + kPerSubColumn - 1) / kPerSubColumn;
}

TString menu_list::sub_column_text(int e) const {
    TString text;
    const int end = std::min(static_cast<int>(items.size()), (e + 1) * kPerSubColumn);
    for (int i = e * kPerSubColumn; i < end; ++i) {
        text += items[i];
        text += kLineBreak;
    }
    return text;
}

void menu_list::draw() {
    if (!shown) {
        return;
    }
    open_time += game_frame_time();
    draw_2d painter;
    painter.prepare();
    for (int e = 0; e < sub_column_count(); ++e) {
        graphic_->SetText(sub_column_text(e));
        const float h = static_cast<float>(graphic_->GetExtents(1).Height());
        y = menu_ent::kBarHeight;
        if (open_time < kOpenTime) {
            // Slides down by the text's own height: with h = 300 and half of kOpenTime gone, y =
            // 20 - 300 + 150 = -130. item_at reads this same member, so clicks follow the moving
            // rows.
            y = menu_ent::kBarHeight - h + h * (open_time / kOpenTime);
        }
        const float left = x + kWidth * e;
        painter.rect_fill(left, y, left + kWidth, y + h, kListColour);
        painter.frame_pal(left, y, left + kWidth, y + h, kFrameThickness, draw_2d::kGrey);
        graphic_->Draw(KS50::TVec2(left, y), 0, 1, 1);
    }
}

menu_ent::menu_ent() : ent_2d(kKindEnt2d, "menu_ent") {}

menu_ent::~menu_ent() = default;

void menu_ent::init() {
    shown_ = false;
    bar_text_ =
        MakeText(static_cast<int>(ScreenWidth()), static_cast<int>(kBarHeight), kBarTextFlags);
}

void menu_ent::show_set(bool on) {
    shown_ = on;
    clickable = on;
}

void menu_ent::attach(ent_container& container) {
    click_target = this;
    size_set(ScreenWidth(), ScreenHeight());
    pos_corner_set(0, 0);
    container.entity_add(container.layer_add(nullptr), this);
}

void menu_ent::menu_add(const TString& title, std::unique_ptr<menu_callback> callback) {
    menu_column column;
    column.title = title + " ";
    if (bar_text_ != nullptr) {
        // Measured with the added space, because draw joins the stored titles into one string: the
        // widths must add up to where each title starts in it.
        bar_text_->SetText(column.title);
        column.width = bar_text_->GetExtents(1).Width();
    }
    column.list = std::make_unique<menu_list>();
    for (const menu_column& before : columns_) {
        column.list->x += static_cast<float>(before.width);
    }
    column.list->y = kBarHeight;
    column.callback = std::move(callback);
    if (column.callback != nullptr) {
        // Item numbers run from 0 and the first empty text ends the list, so a callback must
        // return one at some index or this loop never stops.
        for (int i = 0;; ++i) {
            TString text = column.callback->item_text(i);
            if (text.IsEmpty()) {
                break;
            }
            column.list->items.push_back(std::move(text));
        }
    }
    columns_.push_back(std::move(column));
}

void menu_ent::menu_remove(const TString& title) {
    if (menu_column* column = column_named(title)) {
        columns_.erase(columns_.begin() + (column - columns_.data()));
    }
    place_lists();
}

void menu_ent::place_lists() {
    float left = 0;
    for (menu_column& column : columns_) {
        column.list->x = left;
        left += static_cast<float>(column.width);
    }
}

// The pointer leads into columns_ and holds only until a column is added or removed.
menu_column* menu_ent::column_get(int index) {
    return index >= 0 && index < column_count() ? &columns_[index] : nullptr;
}

menu_column* menu_ent::column_named(const TString& title) {
    const TString stored = title + " ";
    for (menu_column& column : columns_) {
        if (column.title == stored) {
            return &column;
        }
    }
    return nullptr;
}

int menu_ent::column_at(float px, float py) const {
    if (py < 0 || py >= kBarHeight) {
        return -1;
    }
    float left = 0;
    for (int i = 0; i < column_count(); ++i) {
        const float right = left + static_cast<float>(columns_[i].width);
        // Half-open spans: with widths 50 and 70, x = 50 belongs to column 1, not to column 0.
        if (px >= left && px < right) {
            return i;
        }
        left = right;
    }
    return -1;
}

void menu_ent::open_column(int index) {
    for (int i = 0; i < column_count(); ++i) {
        columns_[i].list->show_set(i == index);
    }
}

bool menu_ent::any_open() const {
    for (const menu_column& column : columns_) {
        if (column.list->shown) {
            return true;
        }
    }
    return false;
}

void menu_ent::click(float px, float py) {
    float ex = 0;
    float ey = 0;
    pos_get(ex, ey);
    click_x_ = px + ex;
    click_y_ = py + ey;
    click_pending_ = true;
}

void menu_ent::draw() {
    if (!shown_) {
        return;
    }
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    KS50::TWindow* root = windows != nullptr ? windows->GetRootWindow() : nullptr;
    if (root != nullptr && root->IsKindOf(KS50::TScreen::ClassId())) {
        static_cast<KS50::TScreen*>(root)->SetClearAlways(true);
    }
    TString titles;
    // By index: a chosen item's callback may add or remove columns.
    for (int i = 0; i < column_count(); ++i) {
        titles += columns_[i].title;
        columns_[i].list->draw();
        if (!click_pending_) {
            continue;
        }
        const int item = columns_[i].list->item_at(click_x_, click_y_);
        if (item >= 0 && columns_[i].callback != nullptr) {
            columns_[i].callback->select(item);
        }
    }
    if (click_pending_) {
        // Comes after the loop, because item_at finds nothing in a hidden list. A click below the
        // bar gives column -1 and so closes all lists; a click on a title opens its list and
        // restarts the slide.
        open_column(column_at(click_x_, click_y_));
    }
    draw_2d painter;
    painter.prepare();
    // Painted after the lists, so the strip covers whatever part of them still lies behind it.
    painter.rect_fill_pal(0, 0, ScreenWidth(), kBarHeight, draw_2d::kGrey);
    if (bar_text_ != nullptr) {
        bar_text_->SetText(titles);
        bar_text_->Draw(KS50::TVec2(0, 0), 0, 1, 1);
    }
    click_pending_ = false;
}
