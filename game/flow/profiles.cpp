#include "game/flow/profiles.h"

#include <lua.hpp>

#include <algorithm>
#include <cstring>

#include "core/files/file.h"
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
    release_files();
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

void profiles::release_files() {
    if (holds_files_) {
        KS50::HoldStoredFiles(false);
        holds_files_ = false;
    }
}

void profiles::init(int flag, KS50::TScript* script) {
    release_files();
    auto_commit_ = flag != 0;
    database_ = std::make_unique<TPrefsDB>(auto_commit_);
    making_waits_ = false;
    when_stored_.clear();
    file_follow_.clear();
    if (database_->CreationRefused()) {
        making_refused();
    } else if (database_->IsReadOnly()) {
        keep_in_memory("the players' file can only be read");
    } else if (!database_->IsOpen()) {
        keep_in_memory("the players' file could not be opened");
    }
    current_user_ = database_->GetInt(kCurrentUserKey, kNoUser, TPrefsDB::kGlobals);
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
    making_waits_ = true;
    auto play_on = given_up([this] {
        making_waits_ = false;
        if (database_ && !database_->IsOpen()) {
            keep_in_memory("the making of the players' file was given up");
        }
    });
    refused_save_report(reason, &profiles::make_again, std::move(play_on), true);
}

std::function<void()> profiles::given_up(std::function<void()> work) {
    return [this, alive = std::weak_ptr<int>(alive_), work = std::move(work)] {
        if (!alive.expired()) {
            work();
        }
    };
}

void profiles::new_player_given_up(const TString& name) {
    // Stored meanwhile (a Try again of another notice): the player plays as stored.
    if (!database_ || is_name_in_use(name)) {
        return;
    }
    // Made in the players' file, the player would be stored with the next commit beside a
    // refusal the player chose to leave unsaved; made in place of nobody, the newcomer would
    // play another player's game. The run goes on unsaved, the newcomer current.
    keep_in_memory(has_current_user() ? "the refused new player was given up"
                                      : "the refused first player was given up");
    if (database_->IsInMemory()) {
        add_user(name);
    }
}

void profiles::keep_in_memory(const char* why) {
    // One gate for every file of the run, not a check at each writer: the score table, the
    // volumes, a player's saved files and what follows a commit all meet it.
    KS50::HoldStoredFiles(true);
    holds_files_ = true;
    if (!database_->KeepInMemory()) {
        game_log(kChannel, "Nothing of this run is stored (%s), and no player can be made in it",
                 why);
        return;
    }
    game_log(kChannel,
             "Nothing of this run is stored: %s; its players live in memory until the game ends",
             why);
    if (database_->FileWritesWait()) {
        // What waited unstored was written before, and played on at its notice as kept: the
        // players' file still takes it once the disk has room, and what follows its commit (a
        // player's files, a score row, a file's write given up) follows it then.
        game_log(kChannel, "What waited unstored before is still stored once the disk takes it");
        file_follow_ = std::move(when_stored_);
        file_follow_.push_back(refused_saves_take_carried());
    }
    // What follows the run's own writes never reaches the data folder.
    when_stored_.clear();
}

void profiles::file_writes_stored() {
    game_log(kChannel, "What waited unstored before this run went unsaved was stored");
    std::vector<std::function<void()>> follow = std::move(file_follow_);
    file_follow_.clear();
    // The files follow the players' file they belong to, which the run's hold never covered.
    KS50::HoldStoredFiles(false);
    for (const std::function<void()>& work : follow) {
        work();
    }
    KS50::HoldStoredFiles(true);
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
    self.making_waits_ = false;
    if (self.database_->MakeAgain()) {
        game_log(kChannel, "The players' file was made");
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
        refuse(KS50::Printf("The choice of player %d", index), refused_saves_reported() == told);
    }
    current_user_ = index;
    enter_user();
    return true;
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
    const int mark = database_->PendingMark();
    // The new player, its first values and its choice as the current one are kept in one
    // commit: a player kept but not current would be greeted with no name at the next start,
    // and nothing played would be saved for anyone.
    chosen_ = index;
    put_new_user(index, name);
    leave_user();
    // The leaving player's save commits what waits, the new player with it: refused there, the
    // commit here has nothing new to try and answers as done, though the new player waits
    // unstored. Whatever waits after it was not stored.
    if (auto_commit_ && (!commit_now() || database_->HasPending())) {
        // Nobody was added: whoever was current stays, and no later write may speak for a
        // player who does not exist. What waited unstored before waits on. One notice tells
        // of it: its Try again saves the leaving player again too.
        const TString reason = database_->LastError();
        database_->DropSince(mark);
        rolled_back();
        chosen_ = before;
        refused_saves_withdraw_since(told);
        game_log(kChannel, "The new player \"%s\" could not be stored: %s", name.CStr(),
                 reason.CStr());
        refused_save_report(
            reason,
            [name] {
                if (!is_name_in_use(name)) {
                    get().add_user(name);
                }
            },
            given_up([this, name] { new_player_given_up(name); }), true);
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
    const int mark = database_->PendingMark();
    database_->SetInt(kCurrentUserKey, chosen, TPrefsDB::kGlobals, false);
    database_->DeleteUser(index);
    if (database_->GetNumUsers() == before) {
        database_->DropSince(mark);
        rolled_back();
        return false;
    }
    // The commit names the player chosen, as the delete wrote it, not the index the players
    // had before it.
    chosen_ = chosen;
    // Asked again whatever the database's own commit of the delete met: a refusal there is
    // told here.
    if (!commit_now(true)) {
        refuse(KS50::Printf("The delete of player %d", index));
    }
    // The files go once the player has: until a commit stores the delete, they stay.
    when_stored([this, name] {
        if (on_delete_user_ && !is_name_in_use(name)) {
            on_delete_user_(name);
        }
    });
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
        refuse(KS50::Printf("The rename of player %d", index));
    }
    // The files follow the stored name, never a name the disk refused: they move with the
    // commit that stores it.
    when_stored([this, old_name, tidy] {
        if (on_rename_user_ && is_name_in_use(tidy)) {
            on_rename_user_(old_name, tidy);
        }
    });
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

bool profiles::commit(bool again) {
    profiles& self = get();
    return self.commit_now(again) && !(self.database_ && self.database_->FileWritesWait());
}

int profiles::write_mark() {
    profiles& self = get();
    return self.database_ ? self.database_->PendingMark() : 0;
}

void profiles::drop_since(int mark) {
    take_since(mark);
}

KS50::TPendingWrites profiles::take_since(int mark) {
    profiles& self = get();
    if (!self.database_) {
        return {};
    }
    KS50::TPendingWrites taken = self.database_->TakeSince(mark);
    self.rolled_back();
    return taken;
}

void profiles::put_back(KS50::TPendingWrites writes) {
    profiles& self = get();
    if (self.database_ && !writes.empty()) {
        self.database_->PutBack(std::move(writes));
        self.rolled_back();
    }
}

bool profiles::unstored() {
    const profiles& self = get();
    return self.database_ && (self.database_->HasPending() || self.database_->FileWritesWait());
}

bool profiles::commit_or_tell(const char* what, bool again) {
    profiles& self = get();
    if (self.commit_now(again)) {
        return true;
    }
    self.refuse(what);
    return false;
}

bool profiles::store_for_user(const TString& what, const std::function<void()>& put) {
    const TString name = current_user_name();
    put();
    return commit_or_tell(KS50::Printf("%s of %s", what.CStr(), name.CStr()).CStr());
}

void profiles::refuse(const TString& what, bool tell) {
    const TString reason = database_->LastError();
    game_log(kChannel, "%s could not be stored: %s", what.CStr(), reason.CStr());
    if (!tell) {
        return;
    }
    // What the commit held waits in the database, read as written, for the next commit: Try
    // again is that commit at once, Play on leaves it to the game's next one.
    const TString again = what;
    refused_save_report(
        reason, [again] { commit_or_tell(again.CStr(), true); },
        [again] { game_log(kChannel, "%s waits for the next commit", again.CStr()); });
}

void profiles::when_stored(std::function<void()> work) {
    if (database_ && database_->HasPending()) {
        when_stored_.push_back(std::move(work));
        return;
    }
    work();
}

bool profiles::commit_now(bool again) {
    if (!database_) {
        return true;
    }
    // The choice of the current player rides every commit until one stores it: a choice
    // whose own commit was refused is not lost to the next start. Written at every commit, it
    // is the newest write of "curuser" even when it equals what is stored: it takes the place
    // of a choice waiting unstored, and of one a refused save took back to put back later. And
    // every commit leaves the store naming a player it holds, or nobody: a "curuser" past the
    // last player would greet nobody at the next start and play a nameless game there.
    const int count = database_->GetNumUsers();
    const int choice = chosen_ < count ? chosen_ : kNoUser;
    if (database_->IsOpen()) {
        database_->SetInt(kCurrentUserKey, choice, TPrefsDB::kGlobals, false);
    }
    const bool file_waited = database_->FileWritesWait();
    if (!again && !database_->HasNewWrites() && database_->HasPending()) {
        // Nothing changed since the disk refused what waits, and that was told: a commit now
        // could only be refused again, one more notice for the same writes. The next change
        // (or the notice's Try again) commits.
        return true;
    }
    if (!database_->Commit()) {
        return false;
    }
    if (with_game_put_) {
        with_game_.clear();
        with_game_put_ = false;
    }
    // Taken out first: what follows may commit again.
    std::vector<std::function<void()>> follow = std::move(when_stored_);
    when_stored_.clear();
    for (const std::function<void()>& work : follow) {
        work();
    }
    // A file's write given up waits for a disk with room again, which a stored commit shows;
    // a run kept in memory shows nothing of the disk.
    if (!database_->IsInMemory()) {
        refused_saves_carry();
    } else if (file_waited && !database_->FileWritesWait()) {
        file_writes_stored();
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
