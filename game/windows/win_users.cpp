#include "game/windows/win_users.h"

#include "core/text/format.h"
#include "game/flow/game_options.h"
#include "game/flow/pers_io_refusals.h"
#include "game/flow/profiles.h"
#include "game/model/game_log.h"
#include "game/model/game_string.h"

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
    TString new_user(TString name) { return window_.new_user(name); }
    void delete_user() { window_.delete_user(); }
    TString edit_user(TString name) { return window_.edit_user(name); }
    TString get_selected_name() { return window_.get_selected_name(); }

private:
    win_users& window_;
};

TString users_listbox_cb::item_text(int index) {
    return index >= 0 && index < item_count() ? names[static_cast<std::size_t>(index)] : TString();
}

TString name_refusal_text(profiles::name_verdict verdict, const TString& name) {
    switch (verdict) {
        case profiles::name_verdict::empty:
            return game_string("name_req_empty");
        case profiles::name_verdict::too_long:
            return game_string("name_req_too_long", KS50::Format("%d", profiles::kMaxNameLength));
        case profiles::name_verdict::taken:
            return game_string("name_req_taken", profiles::tidy_name(name));
        case profiles::name_verdict::ok:
        case profiles::name_verdict::unchanged:
            break;
    }
    return TString();
}

TString add_named_player(const TString& name, bool& added) {
    // The name the disk refused last, while its requester may still hold it.
    static TString refused;
    const TString tidy = profiles::tidy_name(name);
    added = refused.IsNotEmpty() && tidy == refused && profiles::current_user_name() == tidy;
    if (added) {
        refused = TString();
        return TString();
    }
    const profiles::name_verdict verdict = profiles::check_name(name);
    if (verdict != profiles::name_verdict::ok) {
        game_log(kChannel, "No new player \"%s\": the name is refused", name.CStr());
        return name_refusal_text(verdict, name);
    }
    added = profiles::get().add_user(tidy);
    refused = added ? TString() : tidy;
    return added ? TString() : game_string("save_failed_title");
}

void users_listbox_cb::item_select(int index) {
    remembered = index;
    // Every refresh reports the selection again: only another player brings other options.
    const bool another = index != profiles::current_user();
    if (profiles::get().select_user(index) && another && index != profiles::kNoUser) {
        game_options::get().reload();
    }
}

void users_listbox_cb::item_ok() {
    profiles::get().select_user(remembered);
    // Nobody current keeps the options in effect.
    if (profiles::current_user() != profiles::kNoUser) {
        game_options::get().reload();
    }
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
    retries_seen_ = refused_saves_retried();
    reload();
}

void win_users::Draw() {
    const unsigned retried = refused_saves_retried();
    if (retried != retries_seen_) {
        retries_seen_ = retried;
        reload();
    }
    win_base_fx::Draw();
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

TString win_users::new_user(const TString& name) {
    if (profiles::num_users() >= max_users_) {
        game_log(kChannel, "No new player \"%s\": there are as many players as allowed",
                 name.CStr());
        return TString();
    }
    bool added = false;
    const TString refused = add_named_player(name, added);
    if (!added) {
        reload();
        return refused;
    }
    reload();
    return TString();
}

void win_users::delete_user() {
    const int index = selected();
    if (index < 0) {
        return;
    }
    profiles::get().delete_user(index);
    // Another player is current now (or nobody, who keeps the options in effect).
    if (profiles::current_user() != profiles::kNoUser) {
        game_options::get().reload();
    }
    reload();
}

TString win_users::edit_user(const TString& name) {
    const int index = selected();
    if (index < 0 || list_ == nullptr) {
        return TString();
    }
    const profiles::name_verdict verdict = profiles::check_name(name, index);
    if (verdict == profiles::name_verdict::unchanged) {
        return TString();
    }
    if (verdict != profiles::name_verdict::ok) {
        return name_refusal_text(verdict, name);
    }
    profiles::get().rename_user(index, name);
    names_.refill();
    list_->refresh();
    return TString();
}

TString win_users::get_selected_name() {
    return names_.item_text(selected());
}
