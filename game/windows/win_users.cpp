/*
 * Puts the players' profiles behind a list box and a set of Lua globals, and turns names typed in
 * a requester into players. A script call goes through win_users_globals to win_users, which
 * changes the profiles and then brings the list and its buttons up to date. A row pressed in the
 * list arrives in users_listbox_cb, which makes that player current and loads the options. The
 * list keeps only a pointer to names_, so the window detaches it before going away. A name the
 * disk refused is kept both in its maker and in one place for the whole program, which lets the
 * static follow_try_again() finish the request.
 */
#include "game/windows/win_users.h"

#include "core/text/format.h"
#include "core/window/button.h"
#include "core/window/text_control.h"
#include "core/window/window_manager.h"
#include "game/flow/game_options.h"
#include "game/flow/pers_io_refusals.h"
#include "game/flow/profiles.h"
#include "game/model/game_log.h"
#include "game/model/game_string.h"
#include "game/windows/game_entry.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "windows";
constexpr const char* kNewUser = "new_user";
constexpr const char* kDeleteUser = "delete_user";
constexpr const char* kEditUser = "edit_user";
constexpr const char* kSelectedName = "get_selected_name";
constexpr const char* kBack = "users_back";

// The player the name requester on show asked for and the disk refused; empty when none.
TString& AwaitedPlayer() {
    // One string for the whole program, built on first use. Each maker has its own refused_ beside
    // it, so only the maker that asked for the name can later take it as made.
    static TString awaited;
    return awaited;
}

}  // namespace

class win_users_globals : public KS50::TLuaBindable {
public:
    explicit win_users_globals(win_users& window) : window_(window) {}
    TString new_user(TString name) { return window_.new_user(name); }
    void delete_user() { window_.delete_user(); }
    TString edit_user(TString name) { return window_.edit_user(name); }
    TString get_selected_name() { return window_.get_selected_name(); }
    void back() { window_.back(); }

private:
    win_users& window_;
};

TString users_listbox_cb::item_text(int index) {
    // The range check is what turns "no selection" (-1) into an empty name.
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
        // Both give "" like any accepted name, so a caller that must tell them apart has to look
        // at the verdict itself, as edit_user() does.
        case profiles::name_verdict::unchanged:
            break;
    }
    return TString();
}

TString named_player_maker::add(const TString& name, bool& added) {
    const TString tidy = profiles::tidy_name(name);
    // The second OK for a name whose first try the disk refused. Say "Ann" was refused and then
    // stored by Try again: Ann is now the current player, so the same name again reports success
    // without a second add_user(). Were this tested after check_name(), Ann would be turned down
    // as taken.
    added = refused_.IsNotEmpty() && tidy == refused_ && profiles::current_user_name() == tidy;
    if (added) {
        // Forgetting the name in both places makes the same name, typed later, an ordinary request
        // again.
        refused_ = TString();
        AwaitedPlayer() = TString();
        return TString();
    }
    const profiles::name_verdict verdict = profiles::check_name(name);
    if (verdict != profiles::name_verdict::ok) {
        game_log(kChannel, "No new player \"%s\": the name is refused", name.CStr());
        return name_refusal_text(verdict, name);
    }
    added = profiles::get().add_user(tidy);
    // Both copies are set together: empty after a success, the tidied name after a failure. A name
    // turned down by check_name() returns earlier and leaves them as they were.
    refused_ = added ? TString() : tidy;
    AwaitedPlayer() = refused_;
    return added ? TString() : game_string("save_failed_title");
}

// Returns early in most frames, since the awaited name is empty unless a save failed. Only when
// the requester is open, no notice covers it, the awaited player is current and the field still
// holds that name is the OK button run.
void named_player_maker::follow_try_again() {
    TString& awaited = AwaitedPlayer();
    if (awaited.IsEmpty()) {
        return;
    }
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    KS50::TWindow* root = windows != nullptr ? windows->GetRootWindow() : nullptr;
    KS50::TWindow* requester = root != nullptr ? root->FindChild(kRequester, -1) : nullptr;
    if (requester == nullptr) {
        awaited = TString();  // closed without the player: nothing is left to follow
        return;
    }
    // The notice's answer comes first; a player still not stored keeps the requester asking.
    if (root->FindChild(kNoticeWindow, -1) != nullptr || profiles::current_user_name() != awaited) {
        return;
    }
    auto* field = dynamic_cast<KS50::TText*>(requester->FindChild(kNameField, -1));
    KS50::TButton* confirm = KS50::CastToButton(requester->FindChild(kConfirm, -1));
    // A name typed since is the player's next request, for OK to make.
    if (field == nullptr || confirm == nullptr ||
        profiles::tidy_name(field->GetText()) != awaited) {
        return;
    }
    // Stored by Try again, or made for this run only by Play on.
    game_log(kChannel, "\"%s\" was made after its refusal: the name requester goes on",
             awaited.CStr());
    // Emptied before the command runs, so that the next frame cannot confirm a second time, and
    // after the log line, which still needs the name. The maker's refused_ stays set for add() to
    // recognise.
    awaited = TString();
    confirm->RunCommand();
}

void users_listbox_cb::item_select(int index) {
    remembered = index;
    // Every refresh reports the selection again: only another player brings other options.
    const bool another = index != profiles::current_user();
    if (profiles::get().select_user(index) && another && index != profiles::kNoUser) {
        game_options::get().reload();
    }
}

// Unlike item_select(), this loads the options even when the remembered player was current
// already.
void users_listbox_cb::item_ok() {
    profiles::get().select_user(remembered);
    // Nobody current keeps the options in effect.
    if (profiles::current_user() != profiles::kNoUser) {
        game_options::get().reload();
    }
}

// Keeps position in names equal to the user index, which item_text() and the selection rely on. It
// must run after each change to the profiles.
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
    globals_.add(kBack, bindable_.get(), &win_users_globals::back);
}

win_users::~win_users() {
    // The globals go first, while the object they call is still there. The list is detached
    // because names_, a member, is destroyed before the base class part of the window.
    globals_.clear();
    if (list_ != nullptr) {
        list_->source_set(nullptr);
    }
}

void win_users::after_post_children_init() {
    list_ = hold_child_as<win_listbox>(kList);
    if (list_ != nullptr) {
        list_->source_set(&names_);
    }
    // Retries made before the window opened are counted as seen, so the first Draw() does not take
    // them for news. The name for Back is noted before the list can report any selection.
    retries_seen_ = refused_saves_retried();
    back_to_ = profiles::current_user_name();
    reload();
}

void win_users::Draw() {
    const unsigned retried = refused_saves_retried();
    if (retried != retries_seen_) {
        retries_seen_ = retried;
        // A player Try again added is current as one New made: Back stays with it.
        if (profiles::num_users() > names_.item_count()) {
            // names_ still holds what the last refill read: 3 names against 4 users means a player
            // was added meanwhile, while a retried rename leaves 3 and 3. The comparison must come
            // before reload(), which makes the counts equal.
            back_to_ = profiles::current_user_name();
        }
        reload();
    }
    win_base_fx::Draw();
}

int win_users::selected() const {
    return list_ != nullptr ? list_->selected : profiles::kNoUser;
}

void win_users::reload() {
    if (list_ != nullptr) {
        // Set before refresh(), which reports the selection to item_select(): an old index here
        // would make another player current.
        list_->selected = profiles::current_user();
        // The list scrolls so that the selection shows.
        const int chosen = list_->selected;
        if (chosen >= 0 && chosen < list_->first_shown) {
            list_->first_shown = chosen;
        } else if (list_->row_count() > 0 && chosen >= list_->first_shown + list_->row_count()) {
            // Puts the chosen row last: with 5 rows shown and player 7 chosen, first_shown becomes
            // 3 and rows 3 to 7 show.
            list_->first_shown = chosen - list_->row_count() + 1;
        }
        names_.refill();
        list_->refresh();
    }
    buttons_refresh();
}

void win_users::buttons_refresh() {
    const int current = profiles::current_user();
    // Buttons are numbered by visible row, not by player: player 7 with first_shown 3 is row 4.
    // Without a list the index itself serves as the row.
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
    // New shows with 9 players and hides at 10, the same limit new_user() checks again.
    show_child(kNew, count < max_users_);
}

TString win_users::new_user(const TString& name) {
    if (profiles::num_users() >= max_users_) {
        game_log(kChannel, "No new player \"%s\": there are as many players as allowed",
                 name.CStr());
        return TString();
    }
    bool added = false;
    const TString refused = maker_.add(name, added);
    if (!added) {
        reload();
        return refused;
    }
    // Read back from the profiles, as the name passed in may differ from the tidied one stored.
    back_to_ = profiles::current_user_name();
    reload();
    return TString();
}

void win_users::delete_user() {
    const int index = selected();
    if (index < 0) {
        return;
    }
    // Must be read before the delete, after which the index may belong to another player.
    const TString name = profiles::user_name(index);
    if (profiles::get().delete_user(index) && name == back_to_) {
        // Nobody to take back: Back leaves the player the window shows current.
        back_to_ = profiles::current_user_name();
    }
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
    // Passing the index lets the player's own name count as unchanged instead of taken.
    const profiles::name_verdict verdict = profiles::check_name(name, index);
    if (verdict == profiles::name_verdict::unchanged) {
        return TString();
    }
    if (verdict != profiles::name_verdict::ok) {
        return name_refusal_text(verdict, name);
    }
    const TString old_name = profiles::user_name(index);
    if (profiles::get().rename_user(index, name) && old_name == back_to_) {
        // Back looks its player up by name, so it has to take over the new one as the profiles
        // hold it.
        back_to_ = profiles::user_name(index);
    }
    names_.refill();
    list_->refresh();
    return TString();
}

TString win_users::get_selected_name() {
    return names_.item_text(selected());
}

void win_users::back() {
    // The index is looked up only now, since deletes may have moved the player since the name was
    // noted.
    const int index = back_to_.IsEmpty() ? profiles::kNoUser : profiles::user_index(back_to_);
    if (index == profiles::kNoUser || index == profiles::current_user()) {
        return;
    }
    // The list is not refreshed: the window closes, and a refresh reports its selection, which
    // would store the choice once more.
    if (profiles::get().select_user(index)) {
        game_options::get().reload();
    }
}
