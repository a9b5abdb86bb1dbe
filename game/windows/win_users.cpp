#include "game/windows/win_users.h"

#include "core/text/format.h"
#include "game/flow/game_options.h"
#include "game/flow/profiles.h"
#include "game/model/game_log.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "windows";
constexpr const char* kNewUser = "new_user";
constexpr const char* kDeleteUser = "delete_user";
constexpr const char* kEditUser = "edit_user";
constexpr const char* kSelectedName = "get_selected_name";

}  // namespace

class win_users_globals : public KS50::TLuaBindable {
public:
    explicit win_users_globals(win_users& window) : window_(window) {}
    void new_user(TString name) { window_.new_user(name); }
    void delete_user() { window_.delete_user(); }
    void edit_user(TString name) { window_.edit_user(name); }
    TString get_selected_name() { return window_.get_selected_name(); }

private:
    win_users& window_;
};

TString users_listbox_cb::item_text(int index) {
    return index >= 0 && index < item_count() ? names[static_cast<std::size_t>(index)] : TString();
}

void users_listbox_cb::item_select(int index) {
    remembered = index;
    profiles::get().select_user(index);
}

void users_listbox_cb::item_ok() {
    profiles::get().select_user(remembered);
    game_options& options = game_options::get();
    options.load();
    options.apply();
    options.write_flash_volume();
}

void users_listbox_cb::refill() {
    names.clear();
    const int count = profiles::num_users();
    for (int index = 0; index < count; ++index) {
        names.push_back(profiles::user_name(index));
    }
}

win_users::win_users() : bindable_(std::make_unique<win_users_globals>(*this)) {
    globals_.add(kNewUser, bindable_.get(), &win_users_globals::new_user);
    globals_.add(kDeleteUser, bindable_.get(), &win_users_globals::delete_user);
    globals_.add(kEditUser, bindable_.get(), &win_users_globals::edit_user);
    globals_.add(kSelectedName, bindable_.get(), &win_users_globals::get_selected_name);
}

win_users::~win_users() {
    globals_.clear();
    if (list_ != nullptr) {
        list_->source_set(nullptr);
    }
}

void win_users::after_post_children_init() {
    list_ = find_child_as<win_listbox>(kList);
    if (list_ != nullptr) {
        list_->source_set(&names_);
    }
    reload();
}

int win_users::selected() const {
    return list_ != nullptr ? list_->selected : profiles::kNoUser;
}

void win_users::reload() {
    if (list_ != nullptr) {
        list_->selected = profiles::current_user();
        // The list scrolls so that the selection shows.
        const int chosen = list_->selected;
        if (chosen >= 0 && chosen < list_->first_shown) {
            list_->first_shown = chosen;
        } else if (list_->row_count() > 0 && chosen >= list_->first_shown + list_->row_count()) {
            list_->first_shown = chosen - list_->row_count() + 1;
        }
        names_.refill();
        list_->refresh();
    }
    buttons_refresh();
}

void win_users::buttons_refresh() {
    const int current = profiles::current_user();
    const int row = list_ != nullptr ? current - list_->first_shown : current;
    const int rows = list_ != nullptr ? list_->row_count() : max_users_;
    if (current >= 0 && current < max_users_ && row >= 0 && row < rows) {
        if (auto* button =
                find_child_as<KS50::TButton>(KS50::Format(win_listbox::kRowFormat, row))) {
            button->SetToggleState(true);
        }
    }
    const int count = profiles::num_users();
    show_child(kDelete, count > 0);
    show_child(kOk, count > 0);
    show_child(kEdit, count > 0);
    show_child(kNew, count < max_users_);
}

void win_users::new_user(const TString& name) {
    if (name.IsEmpty() || profiles::num_users() >= max_users_) {
        game_log(kChannel, "No new player \"%s\": %s", name.CStr(),
                 name.IsEmpty() ? "the name is empty" : "there are as many players as allowed");
        return;
    }
    profiles::get().add_user(name);
    reload();
}

void win_users::delete_user() {
    const int index = selected();
    if (index < 0) {
        return;
    }
    profiles::get().delete_user(index);
    reload();
}

void win_users::edit_user(const TString& name) {
    const int index = selected();
    if (index < 0 || list_ == nullptr) {
        return;
    }
    profiles::get().rename_user(index, name);
    names_.refill();
    list_->refresh();
}

TString win_users::get_selected_name() {
    return names_.item_text(selected());
}
