// The users window (window type "win_users"): the players' profiles in a list box
// ("listbox_heart"), and the Lua globals through which its script creates, renames, deletes
// and reads them: `new_user` (name), `delete_user`, `edit_user` (name), `get_selected_name`,
// and `users_back`. Pressing a row makes that profile current at once (the rows, Rename and
// Delete act on the current player); confirming ("listbox_ok" calls `lb_ok`) loads and applies
// the profile's options. Back (`users_back`) undoes the choices made with the rows: the player
// current as the window opened becomes current again, with that player's options, so that the
// menu greets that player and Play resumes that player's game. What the buttons did stays
// done: a player renamed keeps the new name (Back follows it), a player made by New stays
// current (Back returns to it), and when the player Back would return to is deleted, Back
// stays with the player the delete made current.
//
// The options record follows the current player: whenever another player becomes current
// its options are loaded, applied and written to the Flash file; a new player keeps the
// options in effect as its own.
//
// `new_user` and `edit_user` answer why a name was refused (empty, too long, another
// player's, compared without the spaces around it and without regard to case), or "" when it
// was taken; the name requester shows the answer and stays open. Renaming a player to its own
// name changes nothing. With no selection (-1) `get_selected_name` answers "" and
// `delete_user` and `edit_user` do nothing; `new_user` at the most profiles logs and does
// nothing.
#pragma once

#include <memory>
#include <vector>

#include "game/flow/profiles.h"
#include "game/windows/win_base_fx.h"
#include "game/windows/win_globals.h"
#include "game/windows/win_listbox.h"

// The profile names as a list box's data source: index = user index in the preferences.
class users_listbox_cb final : public listbox_callback {
public:
    int item_count() override { return static_cast<int>(names.size()); }
    KS50::TString item_text(int index) override;
    // Remembers the index and makes that user current at once; another player than the
    // current one brings its options.
    void item_select(int index) override;
    // Makes the remembered user current again, then loads, applies and writes its options.
    void item_ok() override;
    // Reads every profile's name again.
    void refill();

    std::vector<KS50::TString> names;
    int remembered = -1;
};

class win_users_globals;

// What the player is told of a name `profiles::check_name` refused; "" for a name it took.
KS50::TString name_refusal_text(profiles::name_verdict verdict, const KS50::TString& name);

// Makes new players from the names a name requester takes; one for each window that asks.
class named_player_maker {
public:
    // A new player of that name. "" and `added` when made; otherwise what the requester shows
    // under the field and keeps asking: why the name is refused, or that the disk refused the
    // player (the notice over the requester offers Try again; once that has made the player,
    // the name the requester still holds is taken as made).
    KS50::TString add(const KS50::TString& name, bool& added);

    // Once a frame: after a Try again that stored the player the disk refused (or the Play on
    // that made the first player for an unsaved run), the name
    // requester still asking for that player ("name_req_window", its field still holding the
    // name) is confirmed as its OK would be: it closes, and what follows OK follows (Play's game
    // starts). While the player is still not stored, it stays and says so.
    static void follow_try_again();

    // The requester's window, its name field and its OK button.
    static constexpr const char* kRequester = "name_req_window";
    static constexpr const char* kNameField = "name_edit";
    static constexpr const char* kConfirm = "button1";

private:
    // The name the disk refused last, while this window's requester may still hold it.
    KS50::TString refused_;
};

class win_users : public win_class<win_users, win_base_fx> {
public:
    static constexpr const char* kTypeName = "win_users";
    static constexpr const char* kClassName = "win_users";
    static constexpr const char* kList = "listbox_heart";
    static constexpr const char* kDelete = "users_delete";
    static constexpr const char* kOk = "listbox_ok";
    static constexpr const char* kEdit = "users_edit";
    static constexpr const char* kNew = "users_new";
    static constexpr int kMaxUsers = 10;

    win_users();
    ~win_users() override;

    // Binds and fills the list, then the buttons.
    void after_post_children_init() override;
    // After a refused save was run again (the notice's Try again), the list is brought up to
    // the stored players first: it may have stored a new player or a rename behind the
    // window's back.
    void Draw() override;

    // "" when the player was made (or could not be, being one too many); else the reason.
    KS50::TString new_user(const KS50::TString& name);
    void delete_user();
    // "" when renamed or unchanged; else the reason.
    KS50::TString edit_user(const KS50::TString& name);
    KS50::TString get_selected_name();
    // Back: the player to return to (see above) becomes current again, with that player's
    // options, unless current already. The choice is stored as any choice of player is: a
    // refusal waits to be told, and later commits carry the choice.
    void back();

    win_listbox* list() const { return list_; }
    const users_listbox_cb& names() const { return names_; }

private:
    // The list follows the current profile: selection, names, rows, buttons.
    void reload();
    void buttons_refresh();
    int selected() const;

    win_listbox* list_ = nullptr;
    users_listbox_cb names_;
    int max_users_ = kMaxUsers;
    named_player_maker maker_;
    // The name of the player Back makes current again (a name, as a delete moves the players
    // after it to other indexes); empty or no longer a player's: nobody to return to, and
    // Back leaves whoever is current.
    KS50::TString back_to_;
    // The count of saves run again when the window last looked; until it changes, nothing
    // can change the players but the window itself.
    unsigned retries_seen_ = 0;
    std::unique_ptr<win_users_globals> bindable_;
    window_globals globals_;
};
