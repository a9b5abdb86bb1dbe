// The list box: a scrollable list of text rows from a data source, one button per visible row
// ("listbox_button0", "listbox_button1", ... at any depth, counted until the first missing
// number), arrows "listbox_up" and "listbox_down" shown while the selection can move, and the
// chosen row reported back to the source. The combo box hides its list ("listbox") until its
// opener ("combobox_button") is pressed; choosing a row writes the row's text on the opener
// and closes the list, and every refresh writes the selected row's text there. To its owner a
// combo box is a list box.
//
// Every list box registers the Lua globals `lb_up`, `lb_down` and `lb_ok`; the one made last
// answers them. A list box without a data source shows no rows, hides both arrows and ignores
// `lb_ok`.
#pragma once

#include <memory>
#include <vector>

#include "core/window/button.h"
#include "game/windows/win_base.h"
#include "game/windows/win_globals.h"

// The data source of a list box; owned by whoever sets it, never by the list.
class listbox_callback {
public:
    virtual int item_count() = 0;
    virtual KS50::TString item_text(int index) = 0;
    // That row is now the selection (-1: none).
    virtual void item_select(int index) = 0;
    // The selection was confirmed.
    virtual void item_ok() {}

protected:
    ~listbox_callback() = default;
};

class win_listbox;
class win_listbox_globals;

// A row button's action: selects its row.
class lb_button_cb : public KS50::TButton::Action {
public:
    lb_button_cb(win_listbox& list, int row) : list_(list), row_(row) {}
    void Execute(KS50::TButton* button) override;

private:
    win_listbox& list_;
    int row_;
};

class win_listbox : public win_class<win_listbox, win_base> {
public:
    static constexpr const char* kTypeName = "win_listbox";
    static constexpr const char* kClassName = "win_listbox";
    static constexpr const char* kRowFormat = "listbox_button%i";
    static constexpr const char* kUpArrow = "listbox_up";
    static constexpr const char* kDownArrow = "listbox_down";

    win_listbox();
    ~win_listbox() override;

    // Binds the row buttons.
    void after_post_children_init() override;
    // Selected index = first shown row + row; the source hears it. Nothing is redrawn. A row
    // that shows no data selects nothing.
    virtual void item_select(int row);

    // The rows from the source: the scroll kept within the data, labels, the selected row
    // switched on, rows past the data hidden and disabled, the arrows, then the selection
    // reported.
    virtual void refresh();
    void lb_up();
    void lb_down();
    void lb_ok();

    void source_set(listbox_callback* source) { source_ = source; }
    listbox_callback* source_get() const { return source_; }
    int row_count() const { return row_count_; }
    int first_shown = 0;
    int selected = 0;

protected:
    // The row button of that row number (searched by name), or null.
    KS50::TButton* row_button(int row);

private:
    std::vector<lb_button_cb*> row_actions_;  // owned by their buttons
    // The row buttons, found once: they live as long as the list, being its descendants.
    std::vector<KS50::TButton*> rows_;
    int row_count_ = 0;
    listbox_callback* source_ = nullptr;
    std::unique_ptr<win_listbox_globals> bindable_;
    window_globals globals_;
};

class win_combobox;

// The opener's action: shows the list.
class cb_button_cb : public KS50::TButton::Action {
public:
    explicit cb_button_cb(win_combobox& box) : box_(box) {}
    void Execute(KS50::TButton* button) override;

private:
    win_combobox& box_;
};

class win_combobox : public win_class<win_combobox, win_listbox> {
public:
    static constexpr const char* kTypeName = "win_combobox";
    static constexpr const char* kClassName = "win_combobox";
    static constexpr const char* kOpener = "combobox_button";
    static constexpr const char* kList = "listbox";

    // The rows, the opener and the list window; the list starts hidden. Without an opener or
    // a list window the box logs and stays inert.
    void after_post_children_init() override;
    // Selects, writes the row's text on the opener and closes the list.
    void item_select(int row) override;
    // The list box's refresh, without the arrows while the list shows every entry; the opener
    // then names the selection (blank for none). An owner
    // refreshes after it changed the data or the selection: a closed combo box shows only its
    // opener, which must not keep a row that was renamed, deleted or never chosen here.
    void refresh() override;
    // Showing also refreshes the rows.
    void list_show(bool on);

    KS50::TButton* opener() const { return opener_; }
    KS50::TWindow* list_window() const { return list_; }

private:
    KS50::TButton* opener_ = nullptr;
    KS50::TWindow* list_ = nullptr;
};
