#include "game/flow/profiles.h"

#include <lua.hpp>

#include <algorithm>
#include <cstring>

#include "core/prefs/prefs_db.h"
#include "core/script/lua_bind.h"
#include "core/script/script.h"
#include "core/text/format.h"
#include "game/flow/pers_io_refusals.h"
#include "game/model/game_log.h"

using KS50::TPrefsDB;
using KS50::TString;

namespace {

constexpr const char* kChannel = "profiles";

profiles* gInstalled = nullptr;

// Names that differ only in the letters' case name the same player.
TString same_player_key(const TString& name) {
    TString key;
    for (int i = 0, n = name.Length(); i < n; ++i) {
        key.AppendChar(KS50::ToLowerChar(name.CharAt(i)));
    }
    return key;
}

const char* const kScriptGlobals[] = {"get_num_users", "is_name_in_use", "set_user_int",
                                      "get_user_int",  "set_user_str",   "get_user_str"};

}  // namespace

profiles::profiles() = default;

profiles::~profiles() {
    clear_globals(script_, kScriptGlobals, int(std::size(kScriptGlobals)));
    if (gInstalled == this) {
        gInstalled = nullptr;
    }
}

profiles& profiles::get() {
    static profiles stand_in;
    return gInstalled != nullptr ? *gInstalled : stand_in;
}

void profiles::install(profiles* current) {
    gInstalled = current;
}

void profiles::clear_globals(KS50::TScript* script, const char* const* names, int count) {
    if (script == nullptr) {
        return;
    }
    lua_State* state = script->GetState();
    for (int i = 0; i < count; ++i) {
        lua_pushnil(state);
        KS50::SetGlobalRaw(state, names[i]);
    }
}

void profiles::init(int flag, KS50::TScript* script) {
    auto_commit_ = flag != 0;
    database_ = std::make_unique<TPrefsDB>(auto_commit_);
    making_told_.reset();
    if (database_->CreationRefused()) {
        making_refused();
    } else if (database_->IsReadOnly()) {
        keep_in_memory("the players' file can only be read");
    } else if (!database_->IsOpen()) {
        keep_in_memory("the players' file could not be opened");
    }
    stored_choice_ = database_->GetInt(kCurrentUserKey, kNoUser, TPrefsDB::kGlobals);
    current_user_ = stored_choice_;
    if (current_user_ < 0 || current_user_ >= database_->GetNumUsers()) {
        // A stale index would make the next write create players up to it.
        current_user_ = kNoUser;
    }
    chosen_ = current_user_;
    with_game_.clear();
    with_game_put_ = false;
    on_new_user_ = nullptr;
    on_delete_user_ = nullptr;
    on_rename_user_ = nullptr;
    script_ = script;
    if (script_ == nullptr) {
        return;
    }
    lua_State* state = script_->GetState();
    auto bind = [state, this](const char* name, auto member) {
        KS50::PushMemberClosure(state, this, member);
        KS50::SetGlobalRaw(state, name);
    };
    bind("get_num_users", &profiles::lua_num_users);
    bind("is_name_in_use", &profiles::lua_is_name_in_use);
    bind("set_user_int", &profiles::lua_set_user_int);
    bind("get_user_int", &profiles::lua_get_user_int);
    bind("set_user_str", &profiles::lua_set_user_str);
    bind("get_user_str", &profiles::lua_get_user_str);
}

void profiles::making_refused() {
    const TString reason = database_->LastError();
    game_log(kChannel, "The players' file could not be made: %s", reason.CStr());
    // After a Try again the database is made, or its refusal waits anew; otherwise the player
    // chose to play on unsaved.
    std::shared_ptr<int> told = answer_token(making_told_, [this] {
        if (database_ && !database_->IsOpen()) {
            keep_in_memory("the making of the players' file was given up");
        }
    });
    refused_save_report(reason, [told] { make_again(); });
}

std::shared_ptr<int> profiles::answer_token(std::weak_ptr<int>& newest,
                                            std::function<void()> given_up) {
    std::shared_ptr<int> token(new int(0), [this, &newest, alive = std::weak_ptr<int>(alive_),
                                            given_up = std::move(given_up)](int* gone) {
        delete gone;
        // A refusal of its Try again holds a newer token: the answer to that one decides.
        if (!alive.expired() && newest.expired()) {
            given_up();
        }
    });
    newest = token;
    return token;
}

void profiles::first_player_given_up(const TString& name) {
    // Stored meanwhile (Try again), or somebody to play: the player goes on as the notice
    // left it.
    if (!database_ || database_->IsInMemory() || has_current_user() || is_name_in_use(name)) {
        return;
    }
    keep_in_memory("the first player could not be stored");
    if (database_->IsInMemory()) {
        add_user(name);
    }
}

void profiles::keep_in_memory(const char* why) {
    if (!database_->KeepInMemory()) {
        game_log(kChannel, "Nothing of this run is stored (%s), and no player can be made in it",
                 why);
        return;
    }
    game_log(kChannel,
             "Nothing of this run is stored: %s; its players live in memory until the game ends",
             why);
    stored_choice_ = database_->GetInt(kCurrentUserKey, kNoUser, TPrefsDB::kGlobals);
}

bool profiles::run_unsaved() const {
    return database_ && !making_waits() &&
           (!database_->IsOpen() || database_->IsReadOnly() || database_->IsInMemory());
}

void profiles::make_again() {
    profiles& self = get();
    if (!self.database_ || self.database_->IsOpen()) {
        return;
    }
    if (self.database_->MakeAgain()) {
        game_log(kChannel, "The players' file was made");
        self.stored_choice_ = self.database_->GetInt(kCurrentUserKey, kNoUser, TPrefsDB::kGlobals);
    } else if (self.database_->CreationRefused()) {
        self.making_refused();
    }
}

bool profiles::select_user(int index) {
    const int count = database_ ? database_->GetNumUsers() : 0;
    if (index < kNoUser || index >= count) {
        return false;
    }
    const unsigned told = refused_saves_reported();
    // The choice rides the leaving player's save: one write to the disk for the whole change,
    // which a crash keeps or loses whole. A refused save there still lets the change be
    // stored after.
    chosen_ = index;
    leave_user();
    if (database_ && auto_commit_ && !commit_now()) {
        // A refused save of the leaving player is told already, and its Try again stores the
        // choice with it.
        refuse(KS50::Printf("The choice of player %d", index), &profiles::retry_choice,
               refused_saves_reported() == told);
    }
    current_user_ = index;
    enter_user();
    return true;
}

void profiles::retry_choice() {
    commit_or_tell("The choice of player", &profiles::retry_choice);
}

void profiles::put_new_user(int index, const TString& name) {
    database_->SetString(kNameKey, name, index, false);
    new_user_values(index);
    database_->SetInt(kCurrentUserKey, index, TPrefsDB::kGlobals, false);
}

void profiles::write_new(int index, const TString& key, int value) {
    if (database_) {
        database_->SetInt(key, value, index, false);
    }
}

bool profiles::add_user(const TString& name) {
    if (!database_) {
        return false;
    }
    const int index = database_->GetNumUsers();
    const int before = chosen_;
    const unsigned told = refused_saves_reported();
    // The new player, its first values and its choice as the current one are kept in one
    // commit: a player kept but not current would be greeted with no name at the next start,
    // and nothing played would be saved for anyone.
    chosen_ = index;
    put_new_user(index, name);
    leave_user();
    if (database_->GetNumUsers() <= index) {
        put_new_user(index, name);  // the leaving player's refused save rolled it back
    }
    if (auto_commit_ && !commit_now()) {
        // Nobody was added: whoever was current stays, and no later write may speak for a
        // player who does not exist. One notice tells of it: its Try again saves the leaving
        // player again too.
        chosen_ = before;
        refused_saves_withdraw_since(told);
        // Without a player to fall back on nobody could play: the notice's Play on makes this
        // one for the run, in memory.
        std::shared_ptr<int> answered;
        if (!has_current_user()) {
            answered =
                answer_token(first_player_told_, [this, name] { first_player_given_up(name); });
        }
        refuse(KS50::Printf("The new player \"%s\"", name.CStr()), [name, answered] {
            if (!is_name_in_use(name)) {
                get().add_user(name);
            }
        });
        return false;
    }
    current_user_ = index;
    enter_user();
    if (on_new_user_) {
        on_new_user_(name);
    }
    return true;
}

bool profiles::delete_user(int index) {
    if (!database_ || index < 0 || index >= database_->GetNumUsers()) {
        return false;
    }
    const TString name = user_name(index);
    const int before = database_->GetNumUsers();
    const int left = before - 1;
    const int chosen = left == 0 ? kNoUser : (index - 1 >= 0 ? index - 1 : left - 1);
    // The player chosen is named current in the delete's own commit: stored apart, a restart
    // after a kill between the two would find whoever took the deleted player's index current.
    database_->SetInt(kCurrentUserKey, chosen, TPrefsDB::kGlobals, false);
    database_->DeleteUser(index);
    if (database_->GetNumUsers() == before || !commit_now()) {
        // Refused: nobody moved, so the stored current player must not either.
        refuse(KS50::Printf("The delete of player %d", index), [name] {
            const int again = user_index(name);
            if (again != kNoUser) {
                get().delete_user(again);
            }
        });
        return false;
    }
    stored_choice_ = chosen;
    // The files go once the player has: a refused delete keeps both.
    if (on_delete_user_) {
        on_delete_user_(name);
    }
    // Values waiting for the game save follow their players' new indexes.
    std::map<int, std::map<TString, TString>> moved;
    for (auto& [at, values] : with_game_) {
        if (at != index) {
            moved[at > index ? at - 1 : at] = std::move(values);
        }
    }
    with_game_ = std::move(moved);
    // Until the next selection the current index must still name the same player, or nobody
    // when that player is gone: selecting saves what belongs to the previous player.
    if (current_user_ == index) {
        current_user_ = kNoUser;
    } else if (current_user_ > index) {
        --current_user_;
    }
    chosen_ = current_user_;
    select_user(chosen);
    return true;
}

bool profiles::rename_user(int index, const TString& name) {
    // Writing the name of an index past the last player would create players.
    if (!database_ || index < 0 || index >= database_->GetNumUsers()) {
        return false;
    }
    const TString tidy = tidy_name(name);
    const name_verdict verdict = check_name(tidy, index);
    if (verdict == name_verdict::unchanged) {
        return false;
    }
    if (verdict != name_verdict::ok) {
        // The files follow the name: a second player of one name would share them.
        game_log(kChannel, "Player %d keeps its name: \"%s\" %s", index, tidy.CStr(),
                 verdict == name_verdict::taken ? "is another player's"
                                                : "is not a name a player can have");
        return false;
    }
    const TString old_name = user_name(index);
    database_->SetString(kNameKey, tidy, index, false);
    if (auto_commit_ && !commit_now()) {
        refuse(KS50::Printf("The rename of player %d", index), [old_name, tidy] {
            const int again = user_index(old_name);
            if (again != kNoUser) {
                get().rename_user(again, tidy);
            }
        });
        return false;
    }
    // The files follow the stored name, never a name the disk refused.
    if (on_rename_user_) {
        on_rename_user_(old_name, tidy);
    }
    return true;
}

int profiles::num_users() {
    const profiles& self = get();
    return self.database_ ? self.database_->GetNumUsers() : 0;
}

TString profiles::user_name(int index) {
    const profiles& self = get();
    if (!self.database_ || index < 0 || index >= self.database_->GetNumUsers()) {
        return TString();
    }
    return self.database_->GetString(kNameKey, TString(), index);
}

TString profiles::current_user_name() {
    return get_user_str(kNameKey, TString());
}

int profiles::current_user() {
    return get().current_user_;
}

bool profiles::is_name_in_use(const TString& name) {
    return user_index(name) != kNoUser;
}

int profiles::user_index(const TString& name) {
    const int count = num_users();
    for (int i = 0; i < count; ++i) {
        if (user_name(i) == name) {
            return i;
        }
    }
    return kNoUser;
}

bool profiles::as_user(int index, const std::function<void()>& work) {
    profiles& self = get();
    if (!self.database_ || index < 0 || index >= self.database_->GetNumUsers()) {
        return false;
    }
    const int current = self.current_user_;
    self.current_user_ = index;
    work();
    self.current_user_ = current;
    return true;
}

TString profiles::tidy_name(const TString& name) {
    int first = 0;
    int end = name.Length();
    while (first < end && KS50::IsSpaceChar(name.CharAt(first))) {
        ++first;
    }
    while (end > first && KS50::IsSpaceChar(name.CharAt(end - 1))) {
        --end;
    }
    return name.Substring(first, end - first);
}

profiles::name_verdict profiles::check_name(const TString& name, int index) {
    const TString tidy = tidy_name(name);
    if (tidy.IsEmpty()) {
        return name_verdict::empty;
    }
    if (index != kNoUser && user_name(index) == tidy) {
        return name_verdict::unchanged;
    }
    if (tidy.Length() > kMaxNameLength) {
        return name_verdict::too_long;
    }
    const TString key = same_player_key(tidy);
    const int count = num_users();
    for (int i = 0; i < count; ++i) {
        if (i != index && same_player_key(tidy_name(user_name(i))) == key) {
            return name_verdict::taken;
        }
    }
    return name_verdict::ok;
}

bool profiles::has_current_user() const {
    if (!database_) {
        return true;  // the stand-in's one player
    }
    return current_user_ >= 0 && current_user_ < database_->GetNumUsers();
}

int profiles::get_user_int(const TString& key, int fallback) {
    return get().user_int(key, fallback);
}

TString profiles::get_user_str(const TString& key, const TString& fallback) {
    return get().user_str(key, fallback);
}

int profiles::get_user_bytes(const TString& key, void* buffer, int length) {
    return get().user_bytes(key, buffer, length);
}

void profiles::set_user_int(const TString& key, int value, bool commit) {
    get().write_str(key, KS50::Printf("%d", value), commit);
}

void profiles::set_user_str(const TString& key, const TString& value, bool commit) {
    get().write_str(key, value, commit);
}

void profiles::set_user_bytes(const TString& key, const void* bytes, int length, bool commit) {
    if (bytes == nullptr) {
        return;
    }
    get().write_bytes(key, bytes, std::max(length, 0), commit);
}

bool profiles::commit() {
    return get().commit_now();
}

void profiles::rollback() {
    profiles& self = get();
    if (self.database_) {
        self.database_->Rollback();
        self.rolled_back();
    }
}

bool profiles::commit_or_tell(const char* what, std::function<void()> redo) {
    profiles& self = get();
    if (self.commit_now()) {
        return true;
    }
    self.refuse(what, std::move(redo));
    return false;
}

bool profiles::store_for_user(const TString& what, std::function<void()> put) {
    const TString name = current_user_name();
    put();
    const TString told = KS50::Printf("%s of %s", what.CStr(), name.CStr());
    return commit_or_tell(told.CStr(), [what, name, put] {
        // Found by name: a delete moves the indexes of the players after it.
        const int again = user_index(name);
        if (again == kNoUser) {
            game_log(kChannel, "%s of %s not stored: no such player any more", what.CStr(),
                     name.CStr());
            return;
        }
        as_user(again, [&what, &put] { store_for_user(what, put); });
    });
}

void profiles::refuse(const TString& what, std::function<void()> redo, bool tell) {
    const TString reason = database_->LastError();
    database_->Rollback();
    rolled_back();
    game_log(kChannel, "%s could not be stored: %s", what.CStr(), reason.CStr());
    if (tell) {
        refused_save_report(reason, std::move(redo));
    }
}

bool profiles::commit_now() {
    if (!database_) {
        return true;
    }
    // The choice of the current player rides every commit until one stores it: a choice
    // whose own commit was refused is not lost to the next start.
    if (chosen_ != stored_choice_) {
        database_->SetInt(kCurrentUserKey, chosen_, TPrefsDB::kGlobals, false);
    }
    if (!database_->Commit()) {
        return false;
    }
    stored_choice_ = chosen_;
    if (with_game_put_) {
        with_game_.clear();
        with_game_put_ = false;
    }
    return true;
}

void profiles::rolled_back() {
    // What the transaction held of the values waiting for the game save is gone; they wait on.
    with_game_put_ = false;
}

void profiles::set_user_int_with_game(const TString& key, int value) {
    set_user_str_with_game(key, KS50::Printf("%d", value));
}

void profiles::set_user_str_with_game(const TString& key, const TString& value) {
    profiles& self = get();
    if (!self.database_) {
        self.write_str(key, value, false);
        return;
    }
    if (self.has_current_user()) {
        self.with_game_[self.current_user_][key] = value;
    }
}

void profiles::put_with_game() {
    profiles& self = get();
    if (!self.database_ || self.with_game_.empty()) {
        return;
    }
    for (const auto& [index, values] : self.with_game_) {
        for (const auto& [key, value] : values) {
            self.database_->SetString(key, value, index, false);
        }
    }
    self.with_game_put_ = true;
}

void profiles::drop_with_game() {
    profiles& self = get();
    if (!self.with_game_put_) {
        self.with_game_.erase(self.current_user_);
    }
}

TString profiles::storage_error() {
    const profiles& self = get();
    return self.database_ ? self.database_->LastError() : TString();
}

void profiles::clear() {
    get().memory_.clear();
}

int profiles::user_int(const TString& key, int fallback) const {
    if (!has_current_user()) {
        return fallback;
    }
    if (!database_) {
        auto found = memory_.find(key);
        return found != memory_.end() ? TString(found->second.c_str()).ToInt() : fallback;
    }
    return user_str(key, KS50::Printf("%d", fallback)).ToInt();
}

TString profiles::user_str(const TString& key, const TString& fallback) const {
    if (!has_current_user()) {
        return fallback;
    }
    if (!database_) {
        auto found = memory_.find(key);
        return found != memory_.end() ? TString(found->second.c_str()) : fallback;
    }
    auto waiting = with_game_.find(current_user_);
    if (waiting != with_game_.end()) {
        auto found = waiting->second.find(key);
        if (found != waiting->second.end()) {
            return found->second;
        }
    }
    return database_->GetString(key, fallback, current_user_);
}

int profiles::user_bytes(const TString& key, void* buffer, int length) const {
    if (!has_current_user()) {
        return -1;
    }
    if (database_) {
        return database_->GetBinary(key, buffer, length, current_user_);
    }
    auto found = memory_.find(key);
    if (found == memory_.end()) {
        return -1;
    }
    const int size = int(found->second.size());
    if (buffer == nullptr || length < size) {
        return size;
    }
    std::memcpy(buffer, found->second.data(), size_t(size));
    return 0;
}

void profiles::write_bytes(const TString& key, const void* bytes, int length, bool commit) {
    if (!has_current_user()) {
        return;
    }
    if (!database_) {
        memory_[key].assign(static_cast<const char*>(bytes), size_t(length));
        return;
    }
    write_values({{key, std::string(static_cast<const char*>(bytes), size_t(length)), false}},
                 commit);
}

void profiles::write_str(const TString& key, const TString& value, bool commit) {
    if (!has_current_user()) {
        return;
    }
    if (!database_) {
        memory_[key] = value.CStr();
        return;
    }
    write_values({{key, std::string(value.CStr(), size_t(value.ByteLength())), true}}, commit);
}

void profiles::write_values(const std::vector<stored_value>& values, bool commit) {
    if (!commit || !auto_commit_) {
        put_values(values);
        return;
    }
    store_for_user(KS50::Printf("The value %s", values.front().key.CStr()),
                   [values] { get().put_values(values); });
}

void profiles::put_values(const std::vector<stored_value>& values) {
    if (!database_ || !has_current_user()) {
        return;
    }
    auto waiting = with_game_.find(current_user_);
    for (const stored_value& value : values) {
        if (waiting != with_game_.end()) {
            waiting->second.erase(value.key);  // written now, it waits no more
        }
        if (value.text) {
            database_->SetString(value.key, TString(value.bytes.data(), int(value.bytes.size())),
                                 current_user_, false);
        } else {
            database_->SetBinary(value.key, value.bytes.data(), int(value.bytes.size()),
                                 current_user_, false);
        }
    }
}
