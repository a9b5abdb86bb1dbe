/*
 * Lays a window of button rows over the entries of a data source and builds a drop-down box on the
 * same code. The row buttons are found once, after the children exist, and each gets an action
 * that carries its row number. Row presses, the Lua calls and the combo box all work on two shared
 * numbers, `selected` and `first_shown`; `refresh` carries them onto the buttons and arrows and
 * reports the selection to the source. The combo box overrides `item_select` and `refresh`, so
 * presses and scrolling that start in the list box code reach its versions by virtual call.
 */
#include "game/windows/win_listbox.h"

#include <algorithm>

#include "core/text/format.h"
#include "game/model/game_log.h"

namespace {

constexpr const char* kChannel = "windows";
constexpr const char* kUp = "lb_up";
constexpr const char* kDown = "lb_down";
constexpr const char* kOk = "lb_ok";

}  // namespace

// The Lua globals reach the list through this stand-in.
class win_listbox_globals : public KS50::TLuaBindable {
public:
    explicit win_listbox_globals(win_listbox& list) : list_(list) {}
    void up() { list_.lb_up(); }
    void down() { list_.lb_down(); }
    void ok() { list_.lb_ok(); }

private:
    win_listbox& list_;
};

void lb_button_cb::Execute(KS50::TButton* /*button*/) {
    list_.item_select(row_);
}

win_listbox::win_listbox() : bindable_(std::make_unique<win_listbox_globals>(*this)) {
    globals_.add(kUp, bindable_.get(), &win_listbox_globals::up);
    globals_.add(kDown, bindable_.get(), &win_listbox_globals::down);
    globals_.add(kOk, bindable_.get(), &win_listbox_globals::ok);
}

win_listbox::~win_listbox() {
    // The registered functions call through `bindable_`, so they are cleared while it still
    // exists.
    globals_.clear();
}

KS50::TButton* win_listbox::row_button(int row) {
    return hold_child_as<KS50::TButton>(KS50::Format(kRowFormat, row));
}

void win_listbox::after_post_children_init() {
    row_actions_.clear();
    rows_.clear();
    int row = 0;
    // The row number doubles as the count: with buttons 0, 1 and 3 the search stops at 2,
    // `row_count_` becomes 2 and button 3 gets no action.
    for (KS50::TButton* button = row_button(row); button != nullptr; button = row_button(++row)) {
        auto action = std::make_unique<lb_button_cb>(*this, row);
        // The plain pointer is taken before the move, which leaves `action` null.
        row_actions_.push_back(action.get());
        button->SetAction(std::move(action));
        rows_.push_back(button);
    }
    row_count_ = row;
}

// With `first_shown` 3, row 2 means entry 5; if the source holds 5 entries (0 to 4), the press is
// dropped and `selected` stays as it was.
void win_listbox::item_select(int row) {
    // A row past the data (the list shrank under it) names nothing.
    if (source_ != nullptr && first_shown + row >= source_->item_count()) {
        return;
    }
    selected = first_shown + row;
    if (source_ != nullptr) {
        source_->item_select(selected);
    }
}

// With 10 entries and 4 rows, `first_shown` is held within 0 to 6. With 3 entries the upper bound
// would be -1, so it is raised to 0, since `std::clamp` needs its bounds in order.
void win_listbox::refresh() {
    const int count = source_ != nullptr ? source_->item_count() : 0;
    // A list that lost rows at its end scrolls back, so every shown row holds data.
    first_shown = std::clamp(first_shown, 0, std::max(0, count - row_count_));
    const int shown = std::min(row_count_, count);
    for (int row = 0; row < row_count_; ++row) {
        KS50::TButton* button = rows_[static_cast<std::size_t>(row)];
        constexpr std::uint32_t kShownFlags = KS50::kWindowEnabled | KS50::kWindowVisible;
        if (row < shown) {
            button->SetFlags(button->GetFlags() | kShownFlags);
            button->SetLabel(source_->item_text(first_shown + row));
            if (first_shown + row == selected) {
                button->SetToggleState(true);
            }
        } else {
            button->SetFlags(button->GetFlags() & ~kShownFlags);
        }
    }
    // At -1 (no selection) the up arrow is hidden, while the down arrow shows if there is at least
    // one entry; `lb_down` then moves to entry 0.
    show_child(kUpArrow, source_ != nullptr && selected > 0);
    show_child(kDownArrow, source_ != nullptr && selected < count - 1);
    if (source_ != nullptr) {
        // The source hears this on every refresh, changed or not. A source that called `refresh`
        // from its `item_select` would recurse without end.
        source_->item_select(selected);
    }
}

void win_listbox::lb_up() {
    if (selected > 0) {
        --selected;
        first_shown = std::min(first_shown, selected);
    }
    refresh();
}

void win_listbox::lb_down() {
    const int count = source_ != nullptr ? source_->item_count() : 0;
    if (selected < count - 1) {
        ++selected;
        // With 4 rows from entry 0, moving from 3 to 4 leaves the window, so `first_shown` becomes
        // 1 and entries 1 to 4 show.
        if (selected >= first_shown + row_count_) {
            first_shown = selected - row_count_ + 1;
        }
    }
    refresh();
}

void win_listbox::lb_ok() {
    if (source_ != nullptr) {
        source_->item_ok();
    }
}

void cb_button_cb::Execute(KS50::TButton* /*button*/) {
    box_.list_show(true);
}

void win_combobox::after_post_children_init() {
    win_listbox::after_post_children_init();
    opener_ = hold_child_as<KS50::TButton>(kOpener);
    list_ = hold_child_as<KS50::TWindow>(kList);
    if (opener_ == nullptr || list_ == nullptr) {
        game_log(kChannel, "The combo box %s has no %s", GetName().CStr(),
                 opener_ == nullptr ? kOpener : kList);
        // Both pointers are cleared together, so the other methods need to test just the one they
        // use.
        opener_ = nullptr;
        list_ = nullptr;
        return;
    }
    opener_->SetFlags(opener_->GetFlags() | KS50::kWindowVisible);
    opener_->SetAction(std::make_unique<cb_button_cb>(*this));
    list_show(false);
}

void win_combobox::item_select(int row) {
    win_listbox::item_select(row);
    if (opener_ == nullptr) {
        return;
    }
    if (listbox_callback* source = source_get()) {
        // The text comes from `selected`, not from `row`, because the base call may have refused
        // the row.
        opener_->SetLabel(source->item_text(selected));
    }
    list_show(false);
}

void win_combobox::refresh() {
    // The base sets the arrows from the selection, so it has to run before they are hidden below.
    win_listbox::refresh();
    if (opener_ == nullptr) {
        return;
    }
    listbox_callback* source = source_get();
    // A row picks its entry and closes the list: the arrows only scroll, and beside a list
    // that shows every entry they would stand there for nothing.
    if (source == nullptr || source->item_count() <= row_count()) {
        show_child(kUpArrow, false);
        show_child(kDownArrow, false);
    }
    // The range test comes before `item_text`, so the source is not asked here for entry -1 or for
    // one past its end.
    const bool chosen = source != nullptr && selected >= 0 && selected < source->item_count();
    opener_->SetLabel(chosen ? source->item_text(selected) : KS50::TString());
}

void win_combobox::list_show(bool on) {
    if (list_ == nullptr) {
        return;
    }
    list_->SetFlags(on ? list_->GetFlags() | KS50::kWindowVisible
                       : list_->GetFlags() & ~KS50::kWindowVisible);
    if (on) {
        refresh();
    }
}
